// Applying option presets to a task: lookup order, preset files, failures,
// and built-in lines that the installed libraries refuse.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "PresetTestSupport.h"
#include "media/FFmpegException.h"
#include "engine/options/OptionPresetTable.h"
#include "support/TempDir.h"

namespace quorvia {
namespace {

using test::Accepted;
using test::LogCapture;

std::string Failure(const std::function<void()>& action)
{
    try {
        action();
    } catch (const FFmpegException& e) {
        return e.what();
    }
    return "(no failure)";
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Lines of a built-in preset skipped with a warning, in order.
std::vector<std::string> SkippedLines(const std::string& preset)
{
    TCustomFFmpeg task;
    LogCapture log(llDebug);
    task.ApplyPreset("vpre", preset);
    std::vector<std::string> skipped;
    const std::string prefix = preset + ": Option not supported by the installed libraries, line skipped: \"";
    for (const std::string& line : log.At(llWarning))
        if (line.rfind(prefix, 0) == 0) skipped.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 1));
    return skipped;
}

TEST(PresetApply, FindsBuiltinByCodecPrefixOrFullNameInAnyCase)
{
    const struct {
        const char* option;
        const char* preset;
        const char* videoCodec;
        const char* audioCodec;
        const char* subtitleCodec;
    } cases[] = {
        {"vpre", "mp4", "libx264", nullptr, nullptr},
        {"vpre", "LIBX264-MP4", nullptr, nullptr, nullptr},
        {"vpre", "libx264-mp4", "mpeg4", nullptr, nullptr},
        {"apre", "mp4", nullptr, "libx264", nullptr},
        {"spre", "mp4", "mpeg4", "mp2", "libx264"},
        // Neither a "v" option with a video codec nor an "a" option with an
        // audio codec: the subtitle codec names the preset.
        {"vpre", "mp4", nullptr, "mp2", "libx264"},
        {"apre", "mp4", "mpeg4", nullptr, "libx264"},
    };
    for (const auto& c : cases) {
        TCustomFFmpeg task;
        if (c.videoCodec) task.SetOption("vcodec", c.videoCodec);
        if (c.audioCodec) task.SetOption("acodec", c.audioCodec);
        if (c.subtitleCodec) task.SetOption("scodec", c.subtitleCodec);
        task.ApplyPreset(c.option, c.preset);
        EXPECT_EQ(Accepted(task, gtVideo, "maxrate"), "1500000") << c.option << "=" << c.preset;
        EXPECT_EQ(Accepted(task, gtVideo, "bufsize"), "4000000") << c.option << "=" << c.preset;
    }
}

TEST(PresetApply, UnknownOrFileOnlyNamesFailWhenNoFileExists)
{
    const struct {
        const char* option;
        const char* preset;
        const char* videoCodec;
        const char* message;
    } cases[] = {
        {"fpre", "libx264-mp4", nullptr, "Preset \"libx264-mp4\" not found"},
        {"vpre", "mp4", nullptr, "Preset \"mp4\" not found"},          // no codec: label stays "mp4"
        {"vpre", "mp4", "mpeg4", "Preset \"mp4\" not found"},          // "mpeg4-mp4" is no preset
        {"apre", "mp4", "libx264", "Preset \"mp4\" not found"},        // video codec ignored for "apre"
        {"spre", "mp4", "libx264", "Preset \"mp4\" not found"},        // and for "spre"
        {"vpre", "/nonexistent/dir", nullptr, "Preset \"/nonexistent/dir\" not found"},
        {"vpre", "/tmp", nullptr, "Preset \"/tmp\" not found"},        // a folder is no preset file
    };
    for (const auto& c : cases) {
        TCustomFFmpeg task;
        if (c.videoCodec) task.SetOption("vcodec", c.videoCodec);
        EXPECT_EQ(Failure([&] { task.ApplyPreset(c.option, c.preset); }), c.message)
            << c.option << "=" << c.preset;
    }
}

TEST(PresetApply, EmptyOptionOrPresetNameDoesNothing)
{
    TCustomFFmpeg task;
    task.ApplyPreset("", "libx264-mp4");
    task.ApplyPreset("vpre", "");
    EXPECT_TRUE(task.Options().GenericOptionNames.empty());
}

TEST(PresetApply, PresetFileAppliesEveryLineAroundEmptyOnes)
{
    test::TempDir dir;
    const std::string file = dir.file("my.ffpreset");
    WriteFile(file, "\r\n  b=300000 \r\n\r\n   \r\nmaxrate=400000\r\nVCODEC=mpeg4\nacodec=copy\n");
    TCustomFFmpeg task;
    task.ApplyPreset("fpre", file);
    EXPECT_EQ(Accepted(task, gtVideo, "b"), "300000");
    EXPECT_EQ(Accepted(task, gtVideo, "maxrate"), "400000");
    EXPECT_EQ(task.Options().VideoCodecName, "mpeg4");
    EXPECT_TRUE(task.Options().AudioStreamCopy);
}

TEST(PresetApply, EmptyPresetFileAppliesNothing)
{
    test::TempDir dir;
    WriteFile(dir.file("empty"), "");
    TCustomFFmpeg task;
    task.ApplyPreset("vpre", dir.file("empty"));
    EXPECT_TRUE(task.Options().GenericOptionNames.empty());
}

TEST(PresetApply, PresetFileFailuresNameLabelAndLineAndKeepEarlierLines)
{
    test::TempDir dir;
    const struct {
        const char* text;
        const char* videoCodec;
        std::string message;  // %s = file name label
    } cases[] = {
        {"b=300000\nnosuchoption=1\nmaxrate=400000", nullptr,
         "%s: Invalid option or argument: \"nosuchoption=1\", parsed as \"nosuchoption\" = \"1\""},
        // Preset files stay strict about lines the installed libraries refuse.
        {"b=300000\nflags2=-wpred-dct8x8", nullptr,
         "%s: Invalid option or argument: \"flags2=-wpred-dct8x8\", parsed as \"flags2\" = \"-wpred-dct8x8\""},
        {"b=300000\n=1", nullptr, "%s: Invalid syntax: \"=1\""},
        // A codec name makes the label "codec-file" although the file itself is read.
        {"b=300000\nmaxrate", "mpeg4", "mpeg4-%s: Invalid syntax: \"maxrate\""},
    };
    for (const auto& c : cases) {
        const std::string file = dir.file("p.txt");
        WriteFile(file, c.text);
        TCustomFFmpeg task;
        if (c.videoCodec) task.SetOption("vcodec", c.videoCodec);
        std::string expected = c.message;
        expected.replace(expected.find("%s"), 2, file);
        EXPECT_EQ(Failure([&] { task.ApplyPreset("vpre", file); }), expected);
        EXPECT_EQ(Accepted(task, gtVideo, "b"), "300000") << c.text;  // lines before it stay applied
        EXPECT_EQ(Accepted(task, gtVideo, "maxrate"), std::nullopt) << c.text;
    }
}

// The presets the program selects itself apply whole: the old switch names
// reach their libx264 equivalents, after the old codec defaults the presets
// were written against.
TEST(PresetApply, SelectedBuiltinPresetsApplyWhole)
{
    const struct {
        const char* name;
        const char* maxrate;
    } cases[] = {
        {"libx264-mp4", "1500000"},
        {"libx264-psp", "1500000"},
        {"libx264-ps3", "3500000"},
        {"libx264-ipod", "1250000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SkippedLines(c.name), std::vector<std::string>{}) << c.name;
        TCustomFFmpeg task;
        ASSERT_NO_THROW(task.ApplyPreset("vpre", c.name)) << c.name;
        EXPECT_EQ(Accepted(task, gtVideo, "maxrate"), c.maxrate) << c.name;
        EXPECT_EQ(Accepted(task, gtVideo, "bt"), "256000") << c.name;
        EXPECT_EQ(Accepted(task, gtVideo, "qmax"), "51") << c.name;
        EXPECT_EQ(Accepted(task, gtVideo, "direct-pred"), "1") << c.name;  // "directpred=1"
        EXPECT_EQ(Accepted(task, gtVideo, "8x8dct"), "0") << c.name;       // old default
        EXPECT_EQ(Accepted(task, gtVideo, "wpredp"), "0") << c.name;
        EXPECT_FALSE(Accepted(task, gtAudio, "maxrate")) << c.name;
    }
}

// Old switch names as the libx264 options nearest to them; the last value of
// an option wins.
TEST(PresetApply, OldSwitchesMapToLibx264Options)
{
    const struct {
        const char* preset;
        std::vector<std::pair<const char*, const char*>> options;
    } cases[] = {
        {"libx264-baseline", {{"8x8dct", "0"}, {"weightb", "0"}, {"wpredp", "0"}, {"bf", "0"}, {"coder", "0"}}},
        {"libx264-main", {{"8x8dct", "0"}}},
        {"libx264-hq",
         {{"weightb", "1"}, {"mixed-refs", "1"}, {"8x8dct", "1"}, {"fast-pskip", "1"}, {"direct-pred", "3"},
          {"partitions", "i8x8,i4x4,p8x8,b8x8"}}},
        {"libx264-fast", {{"b-pyramid", "normal"}}},
        {"libx264-ultrafast", {{"b-pyramid", "none"}, {"mbtree", "0"}, {"partitions", "none"}}},
        {"libx264-lossless_medium", {{"qp", "0"}, {"partitions", "i4x4,p8x8,p4x4"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        TCustomFFmpeg task;
        ASSERT_NO_THROW(task.ApplyPreset("vpre", c.preset));
        EXPECT_EQ(SkippedLines(c.preset), std::vector<std::string>{});
        for (const auto& [name, value] : c.options) EXPECT_EQ(Accepted(task, gtVideo, name), value) << name;
    }
}

// Every built-in preset applies without a skipped line: each old switch has
// an equivalent in the installed libraries.
TEST(PresetApply, EveryBuiltinPresetAppliesWhole)
{
    for (const TOptionsPreset& preset : BuiltinOptionPresets()) {
        TCustomFFmpeg task;
        ASSERT_NO_THROW(task.ApplyPreset("vpre", preset.Name)) << preset.Name;
        EXPECT_EQ(SkippedLines(preset.Name), std::vector<std::string>{}) << preset.Name;
    }
}

}  // namespace
}  // namespace quorvia
