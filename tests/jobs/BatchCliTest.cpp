// quorvia-batch: conversions, exit statuses, trim, effects, stdin commands.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <string>

#include "profiles/Catalogue.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

namespace quorvia::test {
namespace {

namespace fs = std::filesystem;

// Runs quorvia-batch through the shell with the output of feed piped to its standard input. The
// default feed "true" prints nothing, so stdin ends at once and no command reaches the run. args
// are pasted in unquoted, so callers quote each path themselves and may append shell redirections
// such as 2>/dev/null. out receives whatever RunCommand captures.
int Batch(const std::string& args, std::string* out = nullptr, const std::string& feed = "true")
{
    // HOME is private so nothing reaches the real home.
    return RunCommand("(" + feed + ") | HOME=" + ShellQuote(fs::temp_directory_path().string()) + " " +
                          ShellQuote(QUORVIA_BATCH_CLI) + " " + args,
                      out);
}

double Seconds(const std::string& file)
{
    return Probe(file).value("format").toObject().value("duration").toString().toDouble();
}

// Mean luma of the first frame, 0..255.
double FirstFrameLuma(const std::string& file)
{
    // Decodes only the first frame as raw 8-bit gray, one byte per pixel, so a 320x240 frame gives
    // 76800 bytes.
    std::string gray;
    RunCommand("ffmpeg -nostdin -v error -i " + ShellQuote(file) + " -frames:v 1 -f rawvideo -pix_fmt gray -", &gray);
    // No bytes means no frame could be read; -1 is returned instead of dividing by zero.
    if (gray.empty()) return -1;
    double sum = 0;
    // c is unsigned, so bytes above 127 add as 128..255 rather than as negative values.
    for (unsigned char c : gray) sum += c;
    return sum / static_cast<double>(gray.size());
}

TEST(BatchCli, ConvertsFilesOfTheSameNameInParallelWithTrim)
{
    // Both sources are named clip.mp4 but sit in different folders, while every output goes to one
    // out folder, so the second output must take the _(new_1) name.
    TempDir dir;
    fs::create_directories(dir.file("a"));
    fs::create_directories(dir.file("b"));
    fs::copy_file(FixturePath(Fixture::Mp4), dir.file("a/clip.mp4"));
    fs::copy_file(FixturePath(Fixture::Mp4), dir.file("b/clip.mp4"));
    std::string text;
    // Profile 1: H.264 + AAC in MP4 at its default choices.
    ASSERT_EQ(Batch("--profile 1 --out " + ShellQuote(dir.file("out")) + " --parallel 2 --trim 0.5,1 " +
                        ShellQuote(dir.file("a/clip.mp4")) + " " + ShellQuote(dir.file("b/clip.mp4")),
                    &text),
              0)
        << text;
    // Only checks that both names exist, not which source got which. --trim 0.5,1 keeps 1 s from
    // 0.5 s into the 2-second clip, hence 1.0 within 0.15.
    for (const char* name : {"out/clip_(new).mp4", "out/clip_(new_1).mp4"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(dir.file(name))) << text;
        EXPECT_NEAR(Seconds(dir.file(name)), 1.0, 0.15);
    }
    // The summary must count both conversions and no failures.
    EXPECT_NE(text.find("2 converted, 0 not"), std::string::npos) << text;
}

// The modern formats by their codes, at their default choices.
TEST(BatchCli, ModernFormatProfiles)
{
    // Each row gives a profile code, the expected output name and the codec names the probe must
    // report.
    const struct {
        int Code;
        const char* File;
        const char* Video;  // empty: audio only
        const char* Audio;
    } cases[] = {
        {2500, "clip_(new).mp4", "hevc", "aac"},  {2501, "clip_(new).mkv", "hevc", "aac"},
        {2502, "clip_(new).webm", "vp9", "opus"}, {2503, "clip_(new).mkv", "av1", "opus"},
        {2504, "clip_(new).webm", "av1", "opus"}, {2505, "clip_(new).opus", "", "opus"},
        {2506, "clip_(new).flac", "", "flac"},
    };
    TempDir dir;
    fs::copy_file(FixturePath(Fixture::Mp4), dir.file("clip.mp4"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        // Each code writes to its own folder, since 2501 and 2503 both produce clip_(new).mkv.
        const std::string out = dir.file(std::to_string(c.Code));
        std::string text;
        ASSERT_EQ(Batch("--profile " + std::to_string(c.Code) + " --out " + ShellQuote(out) + " " +
                            ShellQuote(dir.file("clip.mp4")),
                        &text),
                  0)
            << text;
        const std::string file = out + "/" + c.File;
        ASSERT_TRUE(fs::exists(file)) << text;
        std::string video, audio;
        // Any stream that is not video is taken as audio. With no video stream, video stays empty,
        // which matches the audio-only rows.
        for (const auto& stream : Probe(file)["streams"].toArray()) {
            const QJsonObject o = stream.toObject();
            (o["codec_type"].toString() == "video" ? video : audio) = o["codec_name"].toString().toStdString();
        }
        EXPECT_EQ(video, c.Video);
        EXPECT_EQ(audio, c.Audio);
        // No trim is given, so the whole 2-second clip must come out.
        EXPECT_NEAR(Seconds(file), 2.0, 0.15);
    }
}

// The PSP's container needs sound: a source without any gets a silent
// track of the profile's format, trimmed like the pictures.
TEST(BatchCli, SilentSourceToADeviceThatNeedsSound)
{
    TempDir dir;
    // Built once from the testsrc2 generator: 2 s of MPEG-4 video at 25 fps with no audio stream
    // at all.
    const std::string silent = CachedFixture(
        "batch-silent.mkv", "-f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -c:v mpeg4 -q:v 5");
    std::string text;
    // --trim 0.5,1 keeps one second of the 2-second source.
    ASSERT_EQ(Batch("--profile 400 --trim 0.5,1 --out " + ShellQuote(dir.file("out")) + " " + ShellQuote(silent),
                    &text),
              0)
        << text;
    const std::string file = dir.file("out/batch-silent_(new).mp4");
    ASSERT_TRUE(fs::exists(file)) << text;
    const QJsonArray streams = Probe(file)["streams"].toArray();
    // Two streams: the source's pictures plus the added silent track.
    ASSERT_EQ(streams.size(), 2) << text;
    for (const auto& stream : streams) {
        const QJsonObject o = stream.toObject();
        SCOPED_TRACE(o["codec_type"].toString().toStdString());
        // Each stream's own duration is checked, so a silent track left at 2 seconds would fail
        // here.
        EXPECT_NEAR(o["duration"].toString().toDouble(), 1.0, 0.1);
    }
}

// Expected statuses: 0 on success, 2 when arguments or the output folder are rejected before any
// conversion, and 1 when some input cannot be converted.
TEST(BatchCli, ExitStatusAndMessages)
{
    TempDir dir;
    // The out fragment starts and ends with a space, so it can sit between other arguments as is.
    const std::string mp4 = ShellQuote(FixturePath(Fixture::Mp4));
    const std::string out = " --out " + ShellQuote(dir.file("out")) + " ";
    { std::ofstream(dir.file("afile")) << "x"; }
    // afile, written just above, is a plain file. As --out it is rejected as a file, and afile/sub
    // cannot be created under it.
    fs::create_directories(dir.file("readonly"));
    // Read and search without write for the owner gives the not-writable case.
    fs::permissions(dir.file("readonly"), fs::perms::owner_read | fs::perms::owner_exec);
    const std::string videoOnly = dir.file("silent.mp4");
    // -an drops the audio and -c copy keeps the video unchanged, giving a video-only source for
    // audio-only profile 2400.
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -i " + mp4 + " -an -c copy " + ShellQuote(videoOnly)), 0);
    // A one-cue subtitle file with no video or audio stream.
    const std::string subtitles = dir.file("words.srt");
    { std::ofstream(subtitles) << "1\n00:00:00,000 --> 00:00:01,000\nhello\n"; }
    // Text need only appear somewhere in the captured output, so a case may give just the start of
    // a message whose end depends on the system.
    const struct {
        const char* Name;
        std::string Args;
        int Exit;
        std::string Text;
    } cases[] = {
        {"help", "--help", 0, "--parallel N"},
        {"no files", "--profile 1", 2, "no files given"},
        {"bad zoom", "--zoom wide " + mp4, 2, "--zoom: wide is not full, lbox, pan or center"},
        {"bad size", "--size-mb 0 " + mp4, 2, "--size-mb: 0 is not a size in megabytes above 0"},
        {"size of a copy", "--profile 2600 --size-mb 5" + out + mp4, 2, "--size-mb: profile 2600 has no video bit rate"},
        {"bad crop", "--crop 1,2,3 " + mp4, 2, "--crop: 1,2,3 is not TOP,LEFT,BOTTOM,RIGHT"},
        {"brightness out of range", "--brightness 600 " + mp4, 2, "--brightness: 600 is not a whole number"},
        {"unknown profile", "--profile 9999" + out + mp4, 2, "no profile 9999"},
        {"nothing readable", out + ShellQuote(FixturePath(Fixture::TextAsMp4)), 1, "nothing to convert"},
        {"one unreadable", "--profile 1" + out + mp4 + " " + ShellQuote(FixturePath(Fixture::ZeroByte)), 1,
         "1 converted, 1 not"},
        {"version", "--version", 0, "quorvia-batch (Quorvia MP4 Video Converter) "},
        // The libraries' verbose lines, such as the input's description.
        {"verbose", "--verbose --profile 1" + out + mp4, 0, "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from "},
        {"out is a file", "--profile 1 --out " + ShellQuote(dir.file("afile")) + " " + mp4, 2,
         "--out: " + dir.file("afile") + " is a file, not a folder"},
        {"out cannot be created", "--profile 1 --out " + ShellQuote(dir.file("afile/sub")) + " " + mp4, 2,
         "--out: the folder " + dir.file("afile/sub") + " cannot be created: "},
        {"out not writable", "--profile 1 --out " + ShellQuote(dir.file("readonly")) + " " + mp4, 2,
         "--out: the folder " + dir.file("readonly") + " cannot be written to: Permission denied"},
        {"watermark missing", "--profile 1" + out + "--image " + ShellQuote(dir.file("none.bmp")) + " " + mp4, 2,
         "--image: Cannot open watermark picture: " + dir.file("none.bmp")},
        {"watermark not a picture", "--profile 1" + out + "--image " + mp4 + " " + mp4, 2,
         "--image: Watermark picture is not a readable bitmap: "},
        {"audio profile, silent video", "--profile 2400" + out + ShellQuote(videoOnly), 1,
         "Output file #0 does not contain any stream: the profile writes audio only and silent.mp4 has no audio "
         "stream"},
        {"subtitle file", "--profile 1" + out + ShellQuote(subtitles), 1,
         "Output file #0 does not contain any stream: words.srt has no video or audio stream"},
        {"profile name matches several", "--profile ipod" + out + mp4, 2,
         "\"ipod\" is part of several profile names:\n  0  iPod Video MPEG-4 (*.mp4)\n"},
        {"profile name matches none", "--profile nosuchname" + out + mp4, 2,
         "no profile name contains \"nosuchname\" (see --list-profiles)"},
        {"quiet and verbose", "--quiet --verbose " + mp4, 2, "--quiet and --verbose exclude each other"},
        {"bad colour", "--text-color red " + mp4, 2, "--text-color: red is not a colour RRGGBB in hexadecimal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Permissions do not hold back the superuser.
        if (std::string(c.Name) == "out not writable" && geteuid() == 0) continue;
        std::string text;
        // EXPECT rather than ASSERT lets every case run and report after one fails.
        EXPECT_EQ(Batch(c.Args, &text), c.Exit) << text;
        EXPECT_NE(text.find(c.Text), std::string::npos) << text;
    }
}

// Files that cannot be added are converted by nobody: the summary lists
// each with its reason and counts it, and the run fails.
TEST(BatchCli, SkippedFilesAreListedAndCountedAsNotConverted)
{
    TempDir dir;
    fs::create_directories(dir.file("folder"));
    // Despite its name, text holds a path: a copy of the non-media fixture under a .mp4 name.
    const std::string text = dir.file("notes.mp4");
    fs::copy_file(FixturePath(Fixture::TextAsMp4), text);
    std::string out;
    // One good clip, a folder and the unreadable file give one conversion and two skips, so the
    // run exits 1.
    EXPECT_EQ(Batch("--profile 1 --out " + ShellQuote(dir.file("out")) + " " + ShellQuote(FixturePath(Fixture::Mp4)) +
                        " " + ShellQuote(dir.file("folder")) + " " + ShellQuote(text),
                    &out),
              1)
        << out;
    // The table is read from the summary header on; earlier output is ignored.
    const auto summary = out.find("job  result");
    ASSERT_NE(summary, std::string::npos) << out;
    std::vector<std::string> table;
    std::istringstream lines(out.substr(summary));
    for (std::string line; std::getline(lines, line);) table.push_back(line);
    // A row "N    skipped ... name", its reason on the next line.
    auto reasonOf = [&](const std::string& name) -> std::string {
        // k + 1 < size keeps the reason line inside the table. The name is matched after a space,
        // as it follows the row's other columns.
        for (size_t k = 0; k + 1 < table.size(); ++k)
            if (table[k].find("skipped") != std::string::npos && table[k].find(" " + name) != std::string::npos)
                return table[k + 1];
        return "(no row)";
    };
    // Reason lines sit under their row, indented five spaces.
    EXPECT_EQ(reasonOf("folder"), "     a folder") << out;
    // The reason, without the file's name a second time.
    EXPECT_EQ(reasonOf("notes.mp4").rfind("     cannot be read: Invalid data", 0), 0u) << out;
    EXPECT_NE(out.find("1 converted, 2 not"), std::string::npos) << out;

    // Nothing readable at all: still the list, then the failure.
    EXPECT_EQ(Batch("--profile 1 --out " + ShellQuote(dir.file("out")) + " " + ShellQuote(dir.file("folder")), &out), 1)
        << out;
    EXPECT_NE(out.find("nothing to convert"), std::string::npos) << out;
    EXPECT_NE(out.find("0 converted, 1 not"), std::string::npos) << out;
}

// The job's trim through the Matroska profile: the input seek must not put
// the picture a trim start behind the sound, nor the output grow by it.
TEST(BatchCli, TrimIntoMatroskaKeepsPictureAndSoundTogether)
{
    TempDir dir;
    std::string text;
    // --trim 1,1 starts one second in and keeps one second.
    ASSERT_EQ(Batch("--profile 2200 --out " + ShellQuote(dir.file("out")) + " --trim 1,1 " +
                        ShellQuote(FixturePath(Fixture::LongGop)),
                    &text),
              0)
        << text;
    const std::string name = dir.file("out/longgop_(new).mkv");
    const QJsonObject probe = Probe(name);
    // -1 stays if a stream is missing, which fails the checks below.
    double video = -1, audio = -1;
    for (const auto& v : probe.value("streams").toArray()) {
        const QJsonObject s = v.toObject();
        // start_time arrives as a string in the probe's JSON.
        const double start = s.value("start_time").toString().toDouble();
        if (s.value("codec_type").toString() == "video") video = start;
        if (s.value("codec_type").toString() == "audio") audio = start;
    }
    // Within one frame at 25 fps.
    EXPECT_NEAR(video, 0.0, 0.05) << text;
    EXPECT_NEAR(audio, 0.0, 0.05) << text;
    // A duration near 1 s shows the output did not grow by the 1-second trim start.
    EXPECT_NEAR(Seconds(name), 1.0, 0.1);
}

TEST(BatchCli, EffectsReachTheOutput)
{
    // Both runs use the same source; separate folders let both outputs keep the same name.
    TempDir dir;
    std::string text;
    // Brightness 0 darkens every pixel to black.
    ASSERT_EQ(Batch("--profile 1 --out " + ShellQuote(dir.file("dark")) + " --brightness 0 " +
                        ShellQuote(FixturePath(Fixture::Mp4)),
                    &text),
              0)
        << text;
    ASSERT_EQ(Batch("--profile 1 --out " + ShellQuote(dir.file("plain")) + " " + ShellQuote(FixturePath(Fixture::Mp4)),
                    &text),
              0)
        << text;
    // An output's name is its source's stem plus _(new).mp4.
    const std::string name = "/" + fs::path(FixturePath(Fixture::Mp4)).stem().string() + "_(new).mp4";
    // On the 0..255 scale the darkened frame must average below 20 and the untouched run above 40,
    // so the effect is judged against a plain conversion.
    EXPECT_LT(FirstFrameLuma(dir.file("dark") + name), 20.0);
    EXPECT_GT(FirstFrameLuma(dir.file("plain") + name), 40.0);
}

// Characters the chosen font lacks come from another installed font: with
// empty boxes in their place, two different characters would look alike.
TEST(BatchCli, TextWatermarkFallsBackToAFontWithTheCharacters)
{
    TempDir dir;
    std::string frames[2];
    const char* texts[2] = {"\xE6\xBC\xA2", "\xE5\xAD\x97"};  // two CJK characters
    // The two runs differ only in the text; font, size, colour and position stay the same.
    for (int k = 0; k < 2; ++k) {
        const std::string out = dir.file("out" + std::to_string(k));
        std::string text;
        // --trim 0,0.2 keeps each encode short, since only the first frame is compared.
        ASSERT_EQ(Batch("--profile 1 --out " + ShellQuote(out) + " --trim 0,0.2 --text " + ShellQuote(texts[k]) +
                            " --text-font 'DejaVu Sans' --text-size 60 --text-color ffffff --text-pos 10%,10% " +
                            ShellQuote(FixturePath(Fixture::Mp4)),
                        &text),
                  0)
            << text;
        const std::string name = out + "/" + fs::path(FixturePath(Fixture::Mp4)).stem().string() + "_(new).mp4";
        RunCommand("ffmpeg -nostdin -v error -i " + ShellQuote(name) + " -frames:v 1 -f rawvideo -pix_fmt gray -",
                   &frames[k]);
        ASSERT_FALSE(frames[k].empty());
    }
    size_t differing = 0;
    // Compares up to the shorter frame; a pixel counts when its two gray values differ by more
    // than 60.
    for (size_t i = 0; i < std::min(frames[0].size(), frames[1].size()); ++i)
        differing += std::abs(frames[0][i] - frames[1][i]) > 60;
    // More than 200 such pixels means the two characters were drawn differently.
    EXPECT_GT(differing, 200u);
}

TEST(BatchCli, QuitOnStandardInputStopsTheRun)
{
    TempDir dir;
    std::string text;
    // Three copies so the run lasts; "q" arrives during the first.
    std::string files;
    for (const char* n : {"x.mp4", "y.mp4", "z.mp4"}) {
        fs::copy_file(FixturePath(Fixture::Mp4), dir.file(n));
        files += " " + ShellQuote(dir.file(n));
    }
    // The feed "echo q" sends q and a newline to the run's standard input.
    const int rc = Batch("--profile 1 --out " + ShellQuote(dir.file("out")) + files, &text, "echo q");
    // The test expects status 130 from a stopped run.
    EXPECT_EQ(rc, 130) << text;
    EXPECT_NE(text.find("stopped"), std::string::npos) << text;
    // The run must not reach a summary of all three files converted.
    EXPECT_EQ(text.find("3 converted"), std::string::npos) << text;
}

// The profile list shows every profile; a unique part of a name picks it.
TEST(BatchCli, ProfilesByListAndByName)
{
    std::string text;
    // 2>/dev/null is appended to the shell command, so only standard output is parsed.
    ASSERT_EQ(Batch("--list-profiles 2>/dev/null", &text), 0) << text;
    std::istringstream lines(text);
    std::string header;
    std::getline(lines, header);
    EXPECT_EQ(header.rfind("code   category", 0), 0u) << header;
    std::vector<int> listed;
    // atoi reads each line's leading code. The codes must equal AllProfileCodes in order, so no
    // other line may follow the header.
    for (std::string line; std::getline(lines, line);) listed.push_back(std::atoi(line.c_str()));
    EXPECT_EQ(listed, AllProfileCodes());
    // One full row fixes the column layout, here for code 2400 with extension mp3.
    EXPECT_NE(text.find("2400   General Audio formats          MP3 MPEG Layer-3 Audio (*.mp3)        mp3       -  "),
              std::string::npos)
        << text;

    TempDir dir;
    // 'layer-3' is part of one profile name, written there as Layer-3. The run must pick that
    // profile and write an .mp3.
    ASSERT_EQ(Batch("--profile 'layer-3' --out " + ShellQuote(dir.file("out")) + " " +
                        ShellQuote(FixturePath(Fixture::Mp4)),
                    &text),
              0)
        << text;
    const std::string name = dir.file("out/" + fs::path(FixturePath(Fixture::Mp4)).stem().string() + "_(new).mp3");
    EXPECT_NEAR(Seconds(name), 2.0, 0.2) << text;
}

// Under a file-size limit (as on a nearly full disk) the file that does not
// fit fails with its name and the reason, leaves nothing behind, and the
// next file of the batch still converts. prlimit sets the limit for
// quorvia-batch alone, which must not die of SIGXFSZ.
TEST(BatchCli, AFileThatDoesNotFitFailsAndTheNextStillConverts)
{
    TempDir dir;
    // TexturedShort is the source expected to outgrow the limit; Mp4 is expected to fit.
    const std::string big = FixturePath(Fixture::TexturedShort);
    const std::string small = FixturePath(Fixture::Mp4);
    const std::string out = dir.file("out");
    std::string text;
    // Batch is not used because prlimit must wrap the CLI alone. --fsize=300000 caps each file the
    // CLI writes at 300000 bytes, and </dev/null gives it an empty stdin.
    EXPECT_EQ(RunCommand("HOME=" + ShellQuote(dir.path().string()) + " prlimit --fsize=300000 " +
                             ShellQuote(QUORVIA_BATCH_CLI) + " --quiet --profile 1 --out " + ShellQuote(out) + " " +
                             ShellQuote(big) + " " + ShellQuote(small) + " </dev/null",
                         &text),
              1)
        << text;
    const std::string bigOut = out + "/" + fs::path(big).stem().string() + "_(new).mp4";
    const std::string smallOut = out + "/" + fs::path(small).stem().string() + "_(new).mp4";
    // Said once on the job's line and once in the summary, not again by the log.
    size_t said = 0;
    // Searching again from at + 1 counts each occurrence once.
    for (size_t at = text.find(bigOut + ": File too large"); at != std::string::npos;
         at = text.find(bigOut + ": File too large", at + 1))
        ++said;
    // Exactly two: a third would mean the log repeated the message.
    EXPECT_EQ(said, 2u) << text;
    // The partial output of the failed file must be removed.
    EXPECT_FALSE(fs::exists(bigOut));
    // The second file still converts in full after the first one fails.
    EXPECT_NEAR(Seconds(smallOut), 2.0, 0.2) << text;
    EXPECT_NE(text.find("1 converted, 1 not"), std::string::npos) << text;
}

}  // namespace
}  // namespace quorvia::test
