#pragma once
// Jobs of the "copy streams" profiles: the source's streams go into the new
// container as they are. A stream the container cannot hold (or holds only
// in a form few players read) is converted with the container's usual codec
// instead; a stream that has no form there at all (a picture subtitle in
// MP4, any text subtitle in MPEG-TS) is left out. The job's row tells which.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/OptionRecords.h"

struct AVFormatContext;

namespace quorvia {

enum class TStreamKind { Video, Audio, Subtitle, Other };

// One stream of the source as the plan needs it.
struct TSourceStream {
    int Index = 0;
    TStreamKind Kind = TStreamKind::Other;
    std::string Codec;            // libavcodec's name ("h264", "vorbis", "subrip")
    bool PictureSubtitle = false;  // a bitmap subtitle (DVD, Blu-ray, DVB)
};

// The streams of an opened file in their order. Cover pictures count as
// "other": they are no part of the film.
std::vector<TSourceStream> SourceStreamsOf(const AVFormatContext* context);

// What becomes of one source stream.
struct TCopyStream {
    TSourceStream Source;
    std::string Encoder;  // "copy", or the encoder that converts it
    std::string Result;   // codec name of the output stream
};

struct TCopyPlan {
    std::vector<TCopyStream> Streams;     // in the order the output gets them
    std::vector<TSourceStream> LeftOut;  // no form in this container
};

// True for the video encoder word of the copy profiles.
bool IsStreamCopy(const std::string& videoEncoder);

// The plan for the container keyword of the profile ("mp4", "mov",
// "matroska", "mpegts").
TCopyPlan PlanStreamCopy(const std::string& format, const std::vector<TSourceStream>& streams);

// Sets the output record: every planned stream mapped in the output's order
// (the first of each kind through the record's codec fields, the others as
// added streams), the kinds without a stream disabled. sourceBitRate
// (bits/s, <= 0 unknown) is the rate a converted picture keeps. format is
// the container keyword the plan was made for.
void ApplyCopyPlan(const TCopyPlan& plan, const std::string& format, int64_t sourceBitRate, TOutputOptions& O);

// The row's account of the plan: "all 3 streams copied" or, when something
// is converted or left out, which ("audio 2: vorbis → aac").
std::string CopyPlanNote(const TCopyPlan& plan);

// Where a copy of the source starting at startUs really starts: the video
// key frame at or before it (microseconds from the file's start). startUs
// when the file has no video or the position cannot be found.
int64_t KeyFrameAtOrBefore(AVFormatContext* context, int64_t startUs);

}  // namespace quorvia
