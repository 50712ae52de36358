// quorvia-engine: exit codes, messages, --info, --hook and Ctrl-C.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>

#include "TranscodeTestSupport.h"
#include "support/TempDir.h"

namespace quorvia::test {
namespace {

namespace fs = std::filesystem;

// Runs the engine binary through the shell with args appended as they are, so callers must
// ShellQuote every path and option text themselves. Returns RunCommand's status, and fills out
// when it is given.
int Engine(const std::string& args, std::string* out = nullptr)
{
    return RunCommand(ShellQuote(QUORVIA_ENGINE_CLI) + " " + args, out);
}

// Each case gives the arguments, the exit status expected (0 for success, 1 for a failed job, 2
// for a usage error) and a substring that must appear somewhere in the output.
TEST(TranscodeCli, ExitCodesAndMessages)
{
    TempDir dir;
    const std::string mp4 = ShellQuote(FixturePath(Fixture::Mp4));
    // A directory carrying an output file's name, so the "output is a folder" case fails on
    // opening it rather than on choosing a format.
    fs::create_directories(dir.file("folder.mp4"));
    const struct {
        const char* Name;
        std::string Args;
        int Exit;
        std::string Text;  // expected in the output
    } cases[] = {
        {"copy", mp4 + " -O " + ShellQuote("vcodec=copy\nacodec=copy") + " " + ShellQuote(dir.file("ok.mkv")), 0, "muxing overhead"},
        {"missing input", ShellQuote(dir.file("nothing.mp4")) + " " + ShellQuote(dir.file("a.mkv")), 1,
         "No such file or directory"},
        {"bad output format", mp4 + " " + ShellQuote(dir.file("out.qqq")), 1,
         "Unable to find a suitable output format for"},
        {"refused at run time", mp4 + " -O " + ShellQuote("acodec=copy\nvol=512\nvn=1") + " " + ShellQuote(dir.file("v.mkv")), 1,
         "-acodec copy and -vol are incompatible (frames are not decoded)"},
        {"no output", mp4, 2, "usage"},
        {"output is a folder", mp4 + " -O " + ShellQuote("vcodec=mpeg4\nacodec=aac") + " " + ShellQuote(dir.file("folder.mp4")),
         1, dir.file("folder.mp4") + ": Is a directory"},
        {"disk full", mp4 + " -O " + ShellQuote("f=mpegts\nvcodec=mpeg4\nacodec=aac") + " /dev/full", 1,
         "No space left on device"},
        {"version", "--version", 0, "quorvia-engine (Quorvia MP4 Video Converter) "},
        {"json without info", "--json " + mp4, 2, "usage"},
    };
    // SCOPED_TRACE names the failing case, and each expectation streams the whole output so a
    // wrong status or message can be read from the failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string out;
        EXPECT_EQ(Engine(c.Args, &out), c.Exit) << out;
        // find is a plain substring search, so the version case checks only the text up to the
        // version number.
        EXPECT_NE(out.find(c.Text), std::string::npos) << out;
    }
    // Checked after the loop: the copy case must leave a file ffmpeg decodes without errors.
    EXPECT_TRUE(DecodesCleanly(dir.file("ok.mkv")));
    // The run-time refusal wrote nothing, so the empty output is removed again.
    EXPECT_FALSE(fs::exists(dir.file("v.mkv")));
}

// A readable MP4 gives status 0 and a description with its duration and format name. A text file
// named .mp4 gives a non-zero status and some message from the prober, but no "Duration:" line.
TEST(TranscodeCli, InfoPrintsTheDescriptionOrTheProbersMessage)
{
    std::string out;
    EXPECT_EQ(Engine("--info " + ShellQuote(FixturePath(Fixture::Mp4)), &out), 0) << out;
    EXPECT_NE(out.find("Duration:"), std::string::npos) << out;
    EXPECT_NE(out.find("Format Name: mov,mp4"), std::string::npos) << out;

    EXPECT_NE(Engine("--info " + ShellQuote(FixturePath(Fixture::TextAsMp4)), &out), 0) << out;
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(out.find("Duration:"), std::string::npos) << out;
}

// Help names every group of the option vocabulary, one option per line.
TEST(TranscodeCli, HelpListsTheOptionVocabularyByGroup)
{
    std::string out;
    // ASSERT stops the test here, because searching the output of a failed help run would only add
    // noise.
    ASSERT_EQ(Engine("--help", &out), 0) << out;
    // Each expected string is wrapped in newlines, so it must match a whole line; the option lines
    // also fix the column at which descriptions start.
    for (const char* line : {"\nMain options (input and output):\n", "\nTiming and sync:\n", "\nVideo:\n",
                             "\nAudio:\n", "\nSubtitles:\n", "\nPresets and bitstream filters:\n",
                             "\n  vcodec=NAME        video encoder, or copy\n",
                             "\n  acodec=NAME        audio encoder, or copy\n",
                             "\n  --json             with --info: print what the prober reports as JSON\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
}

TEST(TranscodeCli, InfoOfSeveralFilesAsJson)
{
    const std::string mp4 = FixturePath(Fixture::Mp4), wav = FixturePath(Fixture::Wav);
    std::string out;
    // Without --json, the description of each file is introduced by a "==> path <==" header line.
    EXPECT_EQ(Engine("--info " + ShellQuote(mp4) + " " + ShellQuote(wav), &out), 0) << out;
    EXPECT_NE(out.find("==> " + mp4 + " <=="), std::string::npos) << out;
    EXPECT_NE(out.find("==> " + wav + " <=="), std::string::npos) << out;

    // A file the prober cannot read: the run exits 1, yet the JSON array still holds an entry for
    // it.
    const std::string bad = FixturePath(Fixture::TextAsMp4);
    // Standard output only: the prober's complaints go to standard error.
    EXPECT_EQ(RunCommand("(" + ShellQuote(QUORVIA_ENGINE_CLI) + " --info --json " + ShellQuote(mp4) + " " +
                             ShellQuote(wav) + " " + ShellQuote(bad) + " 2>/dev/null)",
                         &out),
              1);
    QJsonParseError error{};
    // Standard output is parsed as one JSON array, with one object per file in argument order.
    const QJsonArray files = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << out;
    ASSERT_EQ(files.size(), 3) << out;
    const QJsonObject video = files[0].toObject();
    EXPECT_EQ(video.value("file").toString().toStdString(), mp4);
    // duration_us is in microseconds, so dividing by 1e6 gives seconds to compare with ffprobe's
    // duration within 0.05 s.
    EXPECT_NEAR(video.value("duration_us").toDouble() / 1e6, DurationOf(Probe(mp4)), 0.05);
    const QJsonArray streams = video.value("streams").toArray();
    ASSERT_EQ(streams.size(), 2) << out;
    // The MP4 fixture's layout: 320x240 video first, then 44100 Hz two-channel audio.
    EXPECT_EQ(streams[0].toObject().value("type").toString(), "video");
    EXPECT_EQ(streams[0].toObject().value("width").toInt(), 320);
    EXPECT_EQ(streams[0].toObject().value("height").toInt(), 240);
    EXPECT_EQ(streams[1].toObject().value("type").toString(), "audio");
    EXPECT_EQ(streams[1].toObject().value("sample_rate").toInt(), 44100);
    EXPECT_EQ(streams[1].toObject().value("channels").toInt(), 2);
    const QJsonArray audioOnly = files[1].toObject().value("streams").toArray();
    ASSERT_EQ(audioOnly.size(), 1);
    // rfind with position 0 is a prefix test: the codec name must start with pcm_s16le.
    EXPECT_EQ(audioOnly[0].toObject().value("codec").toString().toStdString().rfind("pcm_s16le", 0), 0u);
    // The unreadable file gets a non-empty "error" string in place of its streams.
    EXPECT_FALSE(files[2].toObject().value("error").toString().isEmpty()) << out;
}

TEST(TranscodeCli, HookPassesEveryFrame)
{
    TempDir dir;
    const std::string out = dir.file("hooked.mp4");
    std::string text;
    // --hook passes decoded video through the hook. With the video re-encoded and audio dropped
    // (an=1), all 50 frames of the fixture must reach the output.
    EXPECT_EQ(Engine("--hook " + ShellQuote(FixturePath(Fixture::Mp4)) + " -O " + ShellQuote("vcodec=mpeg4\nan=1") + " " +
                         ShellQuote(out),
                     &text),
              0)
        << text;
    EXPECT_EQ(CountVideoFrames(out), 50);
}

TEST(TranscodeCli, InterruptStopsWithAValidShorterFile)
{
    // Rate emulation makes the 2 s clip take 2 s; Ctrl-C arrives once the
    // progress line says half a second is through, however slow the start.
    TempDir dir;
    const std::string out = dir.file("stopped.mkv");
    const std::string progress = dir.file("progress.txt");
    std::string text;
    // The engine runs in the background with standard error, which carries the progress line, sent
    // to a file. The loop polls every 0.05 s, at most 1200 times. It turns carriage returns into
    // newlines so grep sees each progress update, and it stops once time= reads 0.5 s or more.
    // Then it sends SIGINT, waits, prints the progress file and exits with the engine's status.
    const int rc = RunCommand(
        ShellQuote(QUORVIA_ENGINE_CLI) + " -I re=1 " + ShellQuote(FixturePath(Fixture::Mp4)) + " -O " +
        ShellQuote("vcodec=copy\nacodec=copy") + " " + ShellQuote(out) + " 2>" + ShellQuote(progress) +
        " & p=$!; n=0; while [ $n -lt 1200 ] && ! tr '\\r' '\\n' <" + ShellQuote(progress) +
        " | grep -Eq 'time=([1-9]|0\\.[5-9])'; do sleep 0.05; n=$((n+1)); done; kill -INT $p; wait $p; rc=$?; cat " +
        ShellQuote(progress) + "; exit $rc",
        &text);
    // 130 is 128 plus SIGINT's number 2; the q command below expects the same status.
    EXPECT_EQ(rc, 130) << text;
    EXPECT_TRUE(DecodesCleanly(out));
    const double duration = DurationOf(Probe(out));
    // More than 0.3 s must be kept, and less than 1.8 s shows the 2 s clip was cut short.
    EXPECT_GT(duration, 0.3);
    EXPECT_LT(duration, 1.8);
}

TEST(TranscodeCli, CommandsOnStandardInput)
{
    // The clip plays for 2 s under rate emulation; commands arrive meanwhile.
    TempDir dir;
    // Feed runs in a subshell whose output is piped into the engine's standard input. Shorter
    // means the run must end before the clip does.
    const struct {
        const char* Name;
        const char* Feed;  // shell commands writing to the engine's input
        int Exit;
        bool Shorter;
    } cases[] = {
        {"pause and resume", "echo p; sleep 0.6; echo r", 0, false},
        {"quit", "sleep 0.5; echo q", 130, true},
        {"end of input", "true", 0, false},
        {"unknown command", "echo x; echo", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string out = dir.file(std::string(c.Name) + ".mkv");
        std::string text;
        // The parentheses make the whole feed one stage of the pipeline, so every echo reaches the
        // engine.
        const int rc = RunCommand(std::string("(") + c.Feed + ") | " + ShellQuote(QUORVIA_ENGINE_CLI) + " -I re=1 " +
                                      ShellQuote(FixturePath(Fixture::Mp4)) + " -O " +
                                      ShellQuote("vcodec=copy\nacodec=copy") + " " + ShellQuote(out),
                                  &text);
        EXPECT_EQ(rc, c.Exit) << text;
        // ASSERT, because probing the duration of a file that does not decode gives nothing to
        // compare.
        ASSERT_TRUE(DecodesCleanly(out)) << text;
        const double duration = DurationOf(Probe(out));
        // A stopped run stays under 1.8 s, and a full run must exceed 1.9 s of the 2 s clip.
        // Pausing, closing the input at once, or sending an unknown command all have to reach the
        // end.
        if (c.Shorter) EXPECT_LT(duration, 1.8);
        else EXPECT_GT(duration, 1.9);
    }
}

}  // namespace
}  // namespace quorvia::test
