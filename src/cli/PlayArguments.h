#pragma once
// The command line of quorvia-play.
#include <string>
#include <vector>

namespace quorvia::cli {

struct TPlayArguments {
    double Start = -1;      // --start SEC (negative: from the beginning)
    bool Paused = false;    // --paused
    int Volume = 128;       // --volume 0-128
    bool Mute = false;      // --mute
    int Width = 0, Height = 0;  // --size WxH (0: the video's size)
    float Aspect = 0;       // --aspect R (0 from the stream, negative fills the window)
    bool NoAudio = false, NoVideo = false;
    bool ExitAtEnd = false;
    bool Stats = false;
    bool Help = false;
    bool Version = false;   // --version
    std::string File;
};

// Parses argv (without the program name); false with a message in `error`.
bool ParsePlayArguments(const std::vector<std::string>& argv, TPlayArguments& args, std::string& error);

const char* PlayUsage();

// The --stats line.
std::string PlayStatsLine(long long shown, long long dropped, double syncMaxMs, double syncMeanMs);

}  // namespace quorvia::cli
