/*
 * Parses quorvia-play's command line into TPlayArguments and checks each option's value as it is
 * read. It also holds the usage text and the format of the --stats line. Numbers go through
 * Number, which must use up the whole text. The first bad argument ends the parse, with a message
 * in error.
 */
#include "cli/PlayArguments.h"

#include <charconv>
#include <cstdio>

namespace quorvia::cli {

namespace {

template <typename T>
bool Number(const std::string& text, T& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // The whole text must be a number: "12" passes, but "", "12s", " 12" and "+12" fail, because
    // from_chars accepts neither leading blanks nor a plus sign.
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

bool Size(const std::string& text, int& width, int& height)
{
    // Splits at the first lowercase 'x': "1280x720" gives 1280 and 720, while "1280X720" and
    // "1280x" fail.
    const auto x = text.find('x');
    return x != std::string::npos && Number(text.substr(0, x), width) && Number(text.substr(x + 1), height) &&
           width >= 16 && height >= 16 && width <= 16384 && height <= 16384;
}

}  // namespace

const char* PlayUsage()
{
    return "usage: quorvia-play [options] FILE\n"
           "\n"
           "Plays a media file in a window with sound, as the program's previews do.\n"
           "\n"
           "  --start SEC      start at this position in seconds\n"
           "  --paused         open paused on the first picture\n"
           "  --volume N       volume 0..128 (default 128)\n"
           "  --mute           start muted\n"
           "  --size WxH       window size (default: the video's size, 640x360 for sound only)\n"
           "  --aspect R       display aspect: 0 from the file (default), a ratio such as 1.7778\n"
           "                   to force one, a negative value to fill the window\n"
           "  --no-audio       play the picture only\n"
           "  --no-video       play the sound only (with its waveform)\n"
           "  --exit-at-end    quit when the end of the file is reached\n"
           "  --stats          print at exit: pictures shown, pictures dropped, and the largest\n"
           "                   and mean distance in milliseconds between the video clock and the\n"
           "                   audio clock when a picture was shown\n"
           "  --version        the program's version\n"
           "  --help           this text\n"
           "\n"
           "Keys: Space pause/resume, Left/Right seek -10/+10 s, Up/Down seek +60/-60 s,\n"
           "m mute, q or Escape quit.\n"
           "The sound goes to SDL's default audio driver (SDL_AUDIODRIVER chooses another);\n"
           "when no audio device can be opened the file plays silently.\n"
           "Exit status: 0 after playing, 1 when the file cannot be played, 2 for a bad command line.\n";
}

bool ParsePlayArguments(const std::vector<std::string>& argv, TPlayArguments& args, std::string& error)
{
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        // Takes the next argument as the value whatever it looks like, so "--start --paused" reads
        // "--paused" as the value and fails as a bad number. The ++i keeps the outer loop from
        // reading that argument again.
        auto value = [&](std::string& out) {
            if (i + 1 >= argv.size()) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        // Options may come in any order, and a repeated option keeps its last value. --help and
        // --version do not end the parse, so a bad argument after them still gives an error.
        if (a == "--help" || a == "-h") {
            args.Help = true;
        } else if (a == "--version") {
            args.Version = true;
        } else if (a == "--start") {
            if (!value(v)) return false;
            if (!Number(v, args.Start) || args.Start < 0) {
                error = "--start takes seconds (0 or more): " + v;
                return false;
            }
        } else if (a == "--paused") {
            args.Paused = true;
        } else if (a == "--volume") {
            if (!value(v)) return false;
            if (!Number(v, args.Volume) || args.Volume < 0 || args.Volume > 128) {
                error = "--volume takes 0 to 128: " + v;
                return false;
            }
        } else if (a == "--mute") {
            args.Mute = true;
        } else if (a == "--size") {
            if (!value(v)) return false;
            if (!Size(v, args.Width, args.Height)) {
                error = "--size takes WxH, each 16 to 16384: " + v;
                return false;
            }
        } else if (a == "--aspect") {
            if (!value(v)) return false;
            // Only values above 100 are refused. 0 keeps the file's aspect, and any negative value
            // is accepted.
            if (!Number(v, args.Aspect) || args.Aspect > 100) {
                error = "--aspect takes a ratio: " + v;
                return false;
            }
        } else if (a == "--no-audio") {
            args.NoAudio = true;
        } else if (a == "--no-video") {
            args.NoVideo = true;
        } else if (a == "--exit-at-end") {
            args.ExitAtEnd = true;
        } else if (a == "--stats") {
            args.Stats = true;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            error = "unknown option " + a;
            return false;
        } else if (args.File.empty()) {
            args.File = a;
        } else {
            error = "only one file can be played";
            return false;
        }
    }
    // --help and --version need no file.
    if (!args.Help && !args.Version && args.File.empty()) {
        error = "no file given";
        return false;
    }
    return true;
}

std::string PlayStatsLine(long long shown, long long dropped, double syncMaxMs, double syncMeanMs)
{
    char line[160];
    // Example: "shown 240, dropped 3, video-audio max 12.5 ms, mean 4.2 ms". A longer result is
    // cut to 159 characters by snprintf.
    std::snprintf(line, sizeof line, "shown %lld, dropped %lld, video-audio max %.1f ms, mean %.1f ms", shown,
                  dropped, syncMaxMs, syncMeanMs);
    return line;
}

}  // namespace quorvia::cli
