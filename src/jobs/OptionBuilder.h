#pragma once
#include <optional>
// The job option builder: turns one job of the batch and the current output
// profile into the engine's output options record, and completes the input
// options record of an audio-only job. It combines
//   - the profile (container keyword from the format INI, the user's choices
//     from the program INI: TJobProfile),
//   - the job record (zoom mode and crop),
//   - what the probe says about the source's first video stream
//     (TSourceVideo).
// It only assigns record fields; what the engine cannot do (a codec it lacks,
// an impossible size or filter) the engine reports when the output is set or
// the task runs.
//
// Threads: the user-interface thread (it may show the frame size question).
#include <cstdint>

#include "app/IniFile.h"
#include "engine/OptionRecords.h"
#include "jobs/JobProfile.h"
#include "jobs/JobPrompts.h"
#include "jobs/JobRecord.h"
#include "jobs/StreamCopy.h"

namespace quorvia {

class TCustomAVProbe;

// The facts of the source the builder needs.
struct TSourceVideo {
    bool HasVideo = false;  // at least one video stream
    int Width = 0;          // sw, sh: the first video stream
    int Height = 0;
    int64_t BitRate = -1;   // bits/s of the first video stream, -1 unknown
    double FrameRate = 0;   // frames/s of the first video stream, 0 unknown
    bool HasAudio = true;   // at least one audio stream
    double Duration = 0;    // seconds, 0 unknown
    std::vector<TSourceStream> Streams{};  // every stream, for the copy profiles
};

// From an opened probe; nothing loaded gives a source without video.
TSourceVideo SourceVideoOf(TCustomAVProbe& probe);

// Fills O (already reset and carrying its file name) and, for an audio-only
// profile, the ExtOptions of I. May ask the frame size question once through
// prompts. Throws EConvertError when "paraVolume" is not an integer; the
// fields set before that stay set.
// Returns a further input the task opens after I, when there is one: the
// silent track a device container that refuses pictures without sound (the
// PSP's) gets for a source without sound; the output then ends with the
// pictures.
// A copy-streams profile copies the source's streams (see StreamCopy.h).
// A profile with a target size gets the video rate that fits it.
// What the caller needs beyond the records lands in *built when given.
struct TJobBuildInfo {
    std::string StreamNote;   // the row's account of a copy job's streams; "" for other jobs
    bool TwoPass = false;     // fits a size with an encoder that takes two passes
    double BitsPerPixel = 0;  // of a size-fitted picture; 0 when no size is fitted
    std::string WatchableSize;  // when BitsPerPixel is too low: a frame size that would do
};
std::optional<TInputOptions> BuildJobOptions(const TlvFilesRecord& job, const TJobProfile& profile, const TSourceVideo& source,
                     TOutputOptions& O, TInputOptions& I, IJobPrompts& prompts,
                     TJobBuildInfo* built = nullptr);

// The same with the profile read from both INI files (section "formatInfo" +
// profileCode) and the source read from the probe (nullptr: no video).
std::optional<TInputOptions> BuildJobOptions(const TlvFilesRecord& job, int profileCode, TOutputOptions& O, TCustomAVProbe* probe,
                     TInputOptions& I, const TIniFile& programIni, const TIniFile& formatIni, IJobPrompts& prompts,
                     TJobBuildInfo* built = nullptr);

}  // namespace quorvia
