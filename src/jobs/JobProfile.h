#pragma once
// What the option builder reads of one output profile: the container or
// target keyword from the format INI and the user's choices from the program
// INI, each with the default the builder reads it with. Absent keys differ
// from the panel's defaults on purpose (a fresh profile has no video
// encoder, hence no video; its volume is "3", not "256").
#include <optional>
#include <string>

#include "app/IniFile.h"

namespace quorvia {

struct TJobProfile {
    std::string Format = "null";      // format INI "Format"
    std::string VideoTag;             // format INI "VideoTag" (MPEG-4 Part 2 four-character code)
    std::string VideoSize = "null";   // "paraVideoSize"
    std::string VideoEncoder;         // "paraVideoEncoder"; blank = audio only
    std::string VideoBitRate = "512"; // "paraVideoBitRate", kbit/s or "as source"
    std::string FrameRate = "29.97";  // "paraFrameRate"
    // "paraAudioEncoder": absent means "libfaac" for an audio-only job and no
    // audio for a video job.
    std::optional<std::string> AudioEncoder;
    std::string Channel = "2";        // "paraChannel"
    std::string SampleRate = "44100"; // "paraSampleRate"
    std::string AudioBitRate = "128"; // "paraAudioBitRate", kbit/s or "as source"
    std::string Volume = "3";         // "paraVolume", 256 = unchanged
    // H.264 extras ("paraMaxBitrate", "paraBufferSize" in kbit/s, "paraLevel"
    // as level x 10, "paraGop", "paraCoder"): the program INI's copy, else
    // the format INI's.
    int MaxBitrate = 0;
    int BufferSize = 0;
    int Level = 0;
    int Gop = 0;     // "paraGop", frames; 0 none
    int Coder = -1;  // "paraCoder": 0 CAVLC, 1 CABAC; -1 none
    // "paraTargetSize": the file size to fit, megabytes; 0 none (the bit
    // rate then applies).
    double TargetSizeMB = 0;
};

// Section "formatInfo" + code of both files.
TJobProfile ReadJobProfile(const TIniFile& programIni, const TIniFile& formatIni, int profileCode);

}  // namespace quorvia
