#pragma once
// The profile and level byte of an MPEG-4 Part 2 stream. The Xvid encoder
// writes Simple Profile level 3 whatever it codes and takes no level from
// its context; the byte after the stream's first start code says what the
// context asks instead.
#include <cstdint>

struct AVCodecContext;

namespace quorvia::transcode {

// The byte to write for an opened encoder, or -1 to leave its stream as it
// is (another encoder, or no level asked).
int Mpeg4IndicationFor(const AVCodecContext* enc);

// Writes indication after the visual object sequence start code found near
// the start of data (headers lead a key picture and the codec's global
// header); false when none is there.
bool WriteMpeg4Indication(uint8_t* data, int size, int indication);

}  // namespace quorvia::transcode
