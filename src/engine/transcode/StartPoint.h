#pragma once
// Where the output starts on an input file's time line.
//
// The output's StartTime ("ss") holds for everything. An input seek lands
// on a key frame before the asked position and demuxes from there; what
// lies before the position is only the decoder's run-up and reaches no
// encoder (an audio frame across the position loses the samples before it).
// Copied video has to begin at a key frame, so it keeps its run-up: after a
// seek (either side) every other stream of the file, copied or re-encoded,
// then starts with the copied video's first key frame, so that all begin
// together.
#include <cstdint>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
}

#include "engine/transcode/TranscodeState.h"

namespace quorvia::transcode {

// The current decoded frame of ist (ist.Pts) goes to the outputs.
bool DecodedStartReached(const TTranscoder& tr, const TInputStream& ist);

// A decoded audio frame at ist.Pts that begins before the start loses the
// samples before it, and ist.Pts moves to its new first sample. False when
// no sample of the frame goes to the outputs.
bool TrimAudioToStart(const TTranscoder& tr, TInputStream& ist, AVFrame* frame);

// Stream copy: the packet (its pts, else ist.Pts) is at or after the
// output's StartTime.
bool CopyStartReached(const TTranscoder& tr, const TInputStream& ist, const AVPacket* pkt);

// Stream copy after a seek: true when pkt (timestamps offset already) may
// be copied. The copied video's first key frame sets the file's start.
bool CopyStartsWith(TTranscoder& tr, const TInputStream& ist, const AVPacket* pkt);

// Moves a file's time line by `by` microseconds (join segments, overlaps):
// its offset and the starts kept on it.
void MoveFileTime(TInputFile& in, int64_t by);

}  // namespace quorvia::transcode
