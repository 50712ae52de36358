#pragma once
// Where the output starts on an input stream's time line.
//
// The output's StartTime ("ss") holds for everything. An input seek lands
// on the key frame before the asked position and demuxes from there, so
// decoded frames before the seek position are only the decoder's run-up:
// they reach no encoder, and an audio frame across the position loses the
// samples before it. Stream copy keeps that run-up (copied video has to
// begin at a key frame) and starts by StartTime alone.
#include <cstdint>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
}

#include "engine/TranscodeState.h"

namespace quorvia::transcode {

// Earliest time (microseconds, as ist.Pts) of a decoded frame that is
// handed to the outputs; INT64_MIN when the output takes everything.
int64_t DecodedStart(const TTranscoder& tr, const TInputStream& ist);

// The current decoded frame of ist (ist.Pts) is at or after the start.
bool DecodedStartReached(const TTranscoder& tr, const TInputStream& ist);

// Stream copy: the packet at ist.Pts is at or after the output's StartTime.
bool CopyStartReached(const TTranscoder& tr, const TInputStream& ist);

// Stream copy after a seek (either side): the copied streams of a file
// start together with its copied video's first key frame. Until that frame
// the other streams' packets are left out, and after it those before its
// time. True when pkt (timestamps offset already) may be copied.
bool CopyStartsWith(TTranscoder& tr, const TInputStream& ist, const AVPacket* pkt);

// A decoded audio frame at ist.Pts that begins before the start loses the
// samples before it and ist.Pts moves to its new first sample. False when
// no sample of the frame is left.
bool TrimAudioToStart(const TTranscoder& tr, TInputStream& ist, AVFrame* frame);

// Moves a file's time line by `by` microseconds (join segments, overlaps):
// its offset and, after a seek, its start with it.
void MoveFileTime(TInputFile& in, int64_t by);

}  // namespace quorvia::transcode
