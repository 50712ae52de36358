// Writes the seed corpus of the text and picture harnesses into
// OUT/<harness>/: option text of every shipped profile and of the target
// presets, the shipped format INI and program INI files with profile
// choices, the built-in preset texts and bitmaps of our own writer. (The media seeds come from the ffmpeg tool: make-seeds.)
//   fuzz_seed_maker FORMAT_INI OUT
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

#include "app/BgrPicture.h"
#include "app/IniFile.h"
#include "engine/OptionRecords.h"
#include "engine/options/OptionPresetTable.h"
#include "jobs/JobProfile.h"
#include "jobs/OptionBuilder.h"
#include "jobs/SnapshotWriter.h"
#include "profiles/FormatProfile.h"
#include "profiles/ProfileDefaults.h"

using namespace quorvia;
namespace fs = std::filesystem;

namespace {

// Lets BuildJobOptions run with nobody to ask: warnings are dropped and every question is answered
// yes.
class TNoPrompts : public IJobPrompts {
public:
    void Warning(const std::string&, const std::string&) override {}
    bool Question(const std::string&, const std::string&) override { return true; }
};

// Creates the harness folder on each call; a seed of the same name is replaced.
void WriteSeed(const fs::path& folder, const std::string& name, const std::string& bytes)
{
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << bytes;
}

// The whole file as bytes; a path that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The record as the option text the engine would be handed for it.
std::string OptionTextOf(const TOutputOptions& O)
{
    // Each line ends in CRLF, so ExtOptions appended at the end begins on a line of its own.
    std::string text;
    auto line = [&](const char* name, const std::string& value) {
        if (!value.empty()) text += std::string(name) + "=" + value + "\r\n";
    };
    auto number = [&](const char* name, int value) {
        // Negative values are left out: a VideoBitrate of -1 gives no "b" line, while 0 gives
        // "b=0".
        if (value >= 0) line(name, std::to_string(value));
    };
    line("f", O.FileFormat);
    line("vcodec", O.VideoCodec);
    line("vpre", O.VideoPreset);
    line("s", O.FrameSize);
    line("r", O.FrameRate);
    line("aspect", O.FrameAspectRatio);
    line("vf", O.VideoFilters);
    number("b", O.VideoBitrate);
    number("maxrate", O.VideoMaxRate);
    number("bufsize", O.VideoBufferSize);
    number("g", O.GOPSize);
    line("acodec", O.AudioCodec);
    number("ab", O.AudioBitrate);
    number("ar", O.AudioSampleRate);
    number("ac", O.AudioChannels);
    number("vol", O.AudioVolume);
    if (O.DisableVideo) line("vn", "1");
    if (O.DisableAudio) line("an", "1");
    return text + O.ExtOptions;
}

// Every profile with its default choices stored, as quorvia-batch runs a
// profile never set up: its option text, and for a few its program INI.
void ProfileSeeds(const std::string& formatIniPath, const fs::path& out)
{
    const std::string formatText = ReadAll(formatIniPath);
    // The INI store syncs every write: a scratch file on tmpfs when possible.
    const fs::path scratch = fs::path(fs::exists("/dev/shm") ? "/dev/shm" : fs::temp_directory_path()) /
                             ("quorvia-seeds-" + std::to_string(::getpid()) + ".ini");
    // Each [formatInfoN] header found in the format INI gives one profile code, its digits.
    const std::regex section(R"(\[formatInfo(\d+)\])");
    // The same 640x360, 25 fps, 1 Mb/s video source goes to every profile, so their seeds differ
    // only by profile.
    TSourceVideo source;
    source.HasVideo = true;
    source.Width = 640;
    source.Height = 360;
    source.BitRate = 1000000;
    source.FrameRate = 25;
    for (std::sregex_iterator it(formatText.begin(), formatText.end(), section), end; it != end; ++it) {
        const int code = std::stoi((*it)[1]);
        // A fresh scratch file for each code keeps the stored choices of one profile out of the
        // next.
        fs::remove(scratch);
        TFormatProfileStore store(formatIniPath, scratch.string());
        StoreDefaultChoices(store, code);
        // Only codes divisible by 100 (100, 200, …) also give an INI seed, laid out as FuzzIni
        // reads it: section line, key line, then the file.
        if (code % 100 == 0)
            WriteSeed(out / "ini", "program-" + std::to_string(code),
                      "formatInfo" + std::to_string(code) + "\nparaVideoSize\n" + ReadAll(scratch.string()));
        TlvFilesRecord job;
        TOutputOptions O;
        InitOutputOptions(O);
        TInputOptions I;
        InitInputOptions(I);
        TNoPrompts prompts;
        // A profile whose options cannot be built gives no option text; its INI seed, if any, is
        // already written.
        try {
            BuildJobOptions(job, ReadJobProfile(store.SettingsIni(), store.FormatIni(), code), source, O, I, prompts);
        } catch (const std::exception&) {
            continue;
        }
        WriteSeed(out / "option_text", "profile-" + std::to_string(code), OptionTextOf(O));
        // An input seed is written only when building left text in the input record.
        if (!I.ExtOptions.empty()) WriteSeed(out / "option_text", "input-" + std::to_string(code), I.ExtOptions);
    }
    // Removes the scratch file of the last profile.
    fs::remove(scratch);
}

void OptionTextSeeds(const fs::path& out)
{
    // Four norms times five targets give 20 seeds, named like "target-pal-dvd".
    for (const char* norm : {"", "pal-", "ntsc-", "film-"})
        for (const char* target : {"vcd", "svcd", "dvd", "dv", "dv50"})
            WriteSeed(out / "option_text", std::string("target-") + norm + target,
                      std::string("target=") + norm + target + "<CRLF>b=1200000<CRLF>map=0:0");
    // One option per line, ending in LF, mixing times, stream maps, metadata and matrix values.
    WriteSeed(out / "option_text", "mixed",
              "ss=00:00:01.5\nt=2\nitsscale=0:1.25\nmetadata=title=a\nmap_meta_data=0:0\nintra_matrix=8,16,"
              "16\nstreamid=0:33\nvtag=xvid\nvbsf=h264_mp4toannexb\nloglevel=quiet\ntimestamp=now\n");
}

void IniSeeds(const std::string& formatIniPath, const fs::path& out)
{
    // Section formatInfo1 and key VideoSize, then the shipped format INI unchanged.
    WriteSeed(out / "ini", "format", "formatInfo1\nVideoSize\n" + ReadAll(formatIniPath));
    // Section settings and key SnapOutPutDir, then a small file with CRLF line ends, a comment
    // line, a hex value and a negative one.
    WriteSeed(out / "ini", "program",
              "settings\nSnapOutPutDir\n\xEF\xBB\xBF[settings]\r\nSnapOutPutDir=/home/u/fennrow\r\njpgCmp=0x1e\r\n"
              "snapBmp=-1\r\n; comment\r\n[formatInfo1]\r\niVideoSize=$2\r\n");
}

void PresetSeeds(const fs::path& out)
{
    // One seed per built-in preset, named after the preset.
    for (const TOptionsPreset& preset : BuiltinOptionPresets()) WriteSeed(out / "preset_file", preset.Name, preset.Text);
}

void BmpSeeds(const fs::path& out)
{
    fs::create_directories(out / "bmp");
    // Widths of 1, 3 and 17 give rows of 3, 9 and 51 bytes, none a multiple of four; 64 gives 192.
    const int sizes[][2] = {{1, 1}, {3, 2}, {17, 9}, {64, 33}};
    for (const auto& size : sizes) {
        BgrPicture picture(size[0], size[1]);
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width() * 3; ++x) picture.ScanLine(y)[x] = static_cast<uint8_t>(x * 7 + y * 13);
        WriteBmpFile((out / "bmp" / (std::to_string(size[0]) + "x" + std::to_string(size[1]) + ".bmp")).string(),
                     picture);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Exactly two arguments: the format INI and the output folder.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FORMAT_INI OUT\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[2];
    fs::create_directories(out);
    // The steps write into the subfolders option_text, ini, preset_file and bmp of OUT.
    ProfileSeeds(argv[1], out);
    OptionTextSeeds(out);
    IniSeeds(argv[1], out);
    PresetSeeds(out);
    BmpSeeds(out);
    return 0;
}
