/*
 * Turns the quorvia-batch argument list into a TBatchArguments in one left-to-right pass. Each
 * option either sets a flag or takes the next argument as its value, checks it with the local
 * converters and stores it; anything not starting with "-" is collected as a file. The first bad
 * option stops parsing with a message in error. After the pass, --quiet together with --verbose is
 * refused, and at least one file is needed unless help, the version or the profile list was asked
 * for. An option given twice keeps its last value.
 */
#include "cli/BatchArguments.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace quorvia::cli {

namespace {

// Base 10 only, and strtol accepts leading blanks and a sign. errno is cleared first because
// strtol sets it only on overflow. Trailing characters, an overflow or a value outside
// -2147483647..2147483647 fail, and value is left untouched on failure.
bool ToInt(const std::string& text, int& value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno || *end || v < -2147483647L || v > 2147483647L) return false;
    value = static_cast<int>(v);
    return true;
}

bool ToSeconds(const std::string& text, double& value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The whole text must parse: "1.5" gives 1.5, while "1.5s" and negative numbers fail. The two
    // bounds also shut out infinity and NaN.
    return !*end && value >= 0 && value < 1e9;
}

std::vector<std::string> SplitComma(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
    // getline drops a trailing empty field, so it is added back here. "5," yields {"5", ""}, which
    // then fails at the empty part, while "" yields no parts at all.
    if (!text.empty() && text.back() == ',') parts.emplace_back();
    return parts;
}

// "X%,Y%" (the percent signs are optional), each 0..100.
bool ToPosition(const std::string& text, int (&pos)[2])
{
    // Needs exactly two parts: "50%,25" gives {50, 25}, and "50%,25%,0" fails on the count.
    const auto parts = SplitComma(text);
    if (parts.size() != 2) return false;
    for (int i = 0; i < 2; ++i) {
        std::string p = parts[static_cast<size_t>(i)];
        // Only one trailing "%" is removed before the integer check.
        if (!p.empty() && p.back() == '%') p.pop_back();
        if (!ToInt(p, pos[i]) || pos[i] < 0 || pos[i] > 100) return false;
    }
    return true;
}

}  // namespace

const char* BatchUsage()
{
    // Lists every option the parser takes; the short forms -h, -q and -v are accepted but not
    // shown here.
    return "usage: quorvia-batch [options] FILE...\n"
           "\n"
           "Converts the files with an output profile, as the desktop program's Start does.\n"
           "The profile and its parameters come from the program INI (quorviamp4fennrow.ini);\n"
           "a profile never set up there uses the profile's default choices. Nothing given\n"
           "here is written back to the INI.\n"
           "\n"
           "Profile and output:\n"
           "  --profile CODE|NAME     profile code, or a part of one profile's name\n"
           "                          (default: the INI's current profile)\n"
           "  --list-profiles         list every profile and leave\n"
           "  --out DIR               output folder for this run (default: the INI's OutPutDir)\n"
           "  --size-mb N             fit each video to N megabytes (1,000,000 bytes) instead of\n"
           "                          the profile's bit rate; two passes where the encoder can\n"
           "\n"
           "Editing:\n"
           "  --trim START,DURATION   convert only this range, in seconds (DURATION 0 = to the end)\n"
           "  --crop T,L,B,R          pixels cut off the top, left, bottom and right (even numbers)\n"
           "  --zoom MODE             full, lbox, pan or center (default: the profile's)\n"
           "  --brightness N          0..512, 255 = unchanged\n"
           "  --contrast N            -100..100, 0 = unchanged\n"
           "  --saturation N          0..512, 255 = unchanged\n"
           "  --exposure N            -255..512, 0 = unchanged\n"
           "  --text TEXT             text watermark\n"
           "  --text-pos X%,Y%        its position in percent of the frame (default 0%,0%)\n"
           "  --text-font FAMILY      its font (characters the font lacks come from another)\n"
           "  --text-size POINTS      its size, 1..500 (default 8)\n"
           "  --text-color RRGGBB     its colour in hexadecimal (default 000000, black)\n"
           "  --image FILE.bmp        picture watermark\n"
           "  --image-pos X%,Y%       its position in percent of the frame (default 0%,0%)\n"
           "\n"
           "Running:\n"
           "  --parallel N            convert N files at once (default 1)\n"
           "  --quiet                 print only errors and the summary\n"
           "  --verbose               print the libraries' log at verbose level\n"
           "  --version               the program's version\n"
           "  --help                  this text\n"
           "\n"
           "The summary table goes to standard output, progress and messages to standard\n"
           "error (on a terminal each running file keeps one line that is updated in place).\n"
           "While converting, standard input takes p (pause), r (resume) and q (stop every\n"
           "file, as Ctrl-C, SIGTERM and SIGHUP do; outputs stay valid, only shorter).\n"
           "Files that cannot be added (a folder, not a media file, given twice) are listed in\n"
           "the summary with the reason and count as not converted.\n"
           "Exit status: 0 when every file converted, 1 when any failed or was skipped,\n"
           "130 when stopped, 2 for a wrong command line, an output folder that cannot be\n"
           "used or a watermark picture that cannot be read.\n";
}

bool ParseBatchArguments(const std::vector<std::string>& argv, TBatchArguments& args, std::string& error)
{
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        // Takes the following argument as the value whatever it looks like, so "--out --quiet"
        // makes "--quiet" the folder. Advancing i here keeps the loop from reading the value again
        // as an option or a file.
        auto value = [&](std::string& into) {
            if (i + 1 >= argv.size()) {
                error = a + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        // For range-checked integer options: "--brightness 600" fails, and the message names the
        // range 0 to 512.
        auto integer = [&](std::optional<int>& into, int low, int high) {
            std::string v;
            int n = 0;
            if (!value(v)) return false;
            if (!ToInt(v, n) || n < low || n > high) {
                error = a + ": " + v + " is not a whole number from " + std::to_string(low) + " to " +
                        std::to_string(high);
                return false;
            }
            into = n;
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            args.Help = true;
        } else if (a == "--profile") {
            if (!value(v)) return false;
            int code = 0;
            // A non-negative whole number is a profile code; anything else that is non-empty, a
            // negative number included, is kept as part of a name.
            if (ToInt(v, code) && code >= 0) args.Profile = code;
            else if (!v.empty()) args.ProfileName = v;
            else {
                error = "--profile: give a profile code or a part of its name";
                return false;
            }
        } else if (a == "--version") {
            args.Version = true;
        } else if (a == "--list-profiles") {
            args.ListProfiles = true;
        } else if (a == "--quiet" || a == "-q") {
            args.Quiet = true;
        } else if (a == "--verbose" || a == "-v") {
            args.Verbose = true;
        } else if (a == "--text-font") {
            if (!value(args.TextFont)) return false;
        } else if (a == "--text-size") {
            if (!integer(args.TextSize, 1, 500)) return false;
        } else if (a == "--text-color") {
            if (!value(v)) return false;
            std::string hex = v;
            // A leading "#" is allowed, so "#FF8800" and "FF8800" both give 0xFF8800.
            if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
            char* end = nullptr;
            const unsigned long rgb = std::strtoul(hex.c_str(), &end, 16);
            // Needs exactly six characters, all consumed by strtoul: "FFF" fails on its length and
            // "GG0000" on the leftover characters.
            if (hex.size() != 6 || *end) {
                error = "--text-color: " + v + " is not a colour RRGGBB in hexadecimal";
                return false;
            }
            args.TextColor = static_cast<uint32_t>(rgb);
        } else if (a == "--out") {
            if (!value(args.OutputFolder)) return false;
        } else if (a == "--trim") {
            if (!value(v)) return false;
            const auto parts = SplitComma(v);
            // Both parts must be non-negative seconds below 1e9; "10,0" converts from 10 s to the
            // end, as the help text says.
            if (parts.size() != 2 || !ToSeconds(parts[0], args.TrimStart) || !ToSeconds(parts[1], args.TrimDuration)) {
                error = "--trim: " + v + " is not START,DURATION in seconds";
                return false;
            }
        } else if (a == "--crop") {
            if (!value(v)) return false;
            const auto parts = SplitComma(v);
            bool ok = parts.size() == 4;
            // Stops at the first bad part; evenness is not checked here, so the numbers are kept
            // as given.
            for (size_t k = 0; ok && k < 4; ++k) ok = ToInt(parts[k], args.Crop[k]) && args.Crop[k] >= 0;
            if (!ok) {
                error = "--crop: " + v + " is not TOP,LEFT,BOTTOM,RIGHT in pixels";
                return false;
            }
        } else if (a == "--size-mb") {
            if (!value(v)) return false;
            char* end = nullptr;
            args.SizeMB = std::strtod(v.c_str(), &end);
            // strtod stores the value before these checks run. !(SizeMB > 0) also refuses NaN, and
            // the upper bound is 1e6 megabytes.
            if (v.empty() || *end != '\0' || !(args.SizeMB > 0) || args.SizeMB > 1e6) {
                error = "--size-mb: " + v + " is not a size in megabytes above 0";
                return false;
            }
        } else if (a == "--zoom") {
            if (!value(args.Zoom)) return false;
            // Only these four lower-case words are accepted.
            if (args.Zoom != "full" && args.Zoom != "lbox" && args.Zoom != "pan" && args.Zoom != "center") {
                error = "--zoom: " + args.Zoom + " is not full, lbox, pan or center";
                return false;
            }
        } else if (a == "--brightness") {
            if (!integer(args.Brightness, 0, 512)) return false;
        } else if (a == "--contrast") {
            if (!integer(args.Contrast, -100, 100)) return false;
        } else if (a == "--saturation") {
            if (!integer(args.Saturation, 0, 512)) return false;
        } else if (a == "--exposure") {
            if (!integer(args.Exposure, -255, 512)) return false;
        } else if (a == "--text") {
            if (!value(args.Text)) return false;
        } else if (a == "--text-pos" || a == "--image-pos") {
            if (!value(v)) return false;
            // One branch serves both options, choosing the target array by the option's name.
            if (!ToPosition(v, a == "--text-pos" ? args.TextPos : args.ImagePos)) {
                error = a + ": " + v + " is not X%,Y% with both from 0 to 100";
                return false;
            }
        } else if (a == "--image") {
            if (!value(args.Image)) return false;
        } else if (a == "--parallel") {
            std::optional<int> n;
            // Goes through a temporary optional because Parallel is a plain int with a default of
            // 1.
            if (!integer(n, 1, 64)) return false;
            args.Parallel = *n;
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else {
            args.Files.push_back(a);
        }
    }
    // Checked after the loop, so the order of the two options does not matter.
    if (args.Quiet && args.Verbose) {
        error = "--quiet and --verbose exclude each other";
        return false;
    }
    // Help, the version and the profile list need no files; anything else without a file is
    // refused.
    if (!args.Help && !args.Version && !args.ListProfiles && args.Files.empty()) {
        error = "no files given";
        return false;
    }
    return true;
}

}  // namespace quorvia::cli
