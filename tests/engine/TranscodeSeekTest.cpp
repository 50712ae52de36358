// Trimming with "ss" and "t" into every container the profiles write, both
// as an input seek (the job's trim start) and as the output's start time,
// re-encoded and stream-copied. Checked with ffprobe: both streams begin
// together at the container's origin, and the output lasts what was asked.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "TranscodeTestSupport.h"
#include "support/TempDir.h"

namespace quorvia::test {
namespace {

// One video frame at 25 fps, or one audio frame of the codecs used (2048
// WMA samples at 44.1 kHz last 46 ms; encoders' priming moves a start by that).
constexpr double kTolerance = 0.05;
constexpr double kLength = 1.0;        // "t"
constexpr double kKeyInterval = 0.5;   // key frames of the stream-copy sources

struct TContainer {
    const char* Name;
    const char* Format;       // muxer
    const char* Ext;
    const char* Video;        // encoder; nullptr: audio only
    const char* Audio;
    const char* EngineExtra;  // further output options of the engine job
    const char* ToolExtra;    // the same for the ffmpeg tool making the copy source
    double Origin;            // where the muxer lets the file begin (the MPEG muxers delay it)
    bool Indexed;             // the demuxer seeks to a key frame; without an index it lands near the position
};

const TContainer kContainers[] = {
    {"Mp4", "mp4", "mp4", "libx264", "aac", "", "", 0, true},
    {"Mov", "mov", "mov", "mpeg4", "aac", "", "", 0, true},
    {"ThreeGp", "3gp", "3gp", "h263", "aac", "", "", 0, true},
    {"ThreeG2", "3g2", "3g2", "mpeg4", "aac", "", "", 0, true},
    {"Psp", "psp", "mp4", "mpeg4", "aac", "", "", 0, true},
    {"Matroska", "matroska", "mkv", "libx264", "aac", "", "", 0, true},
    {"WebM", "webm", "webm", "libvpx", "libvorbis", "", "", 0, true},
    {"Avi", "avi", "avi", "mpeg4", "libmp3lame", "", "", 0, true},
    {"Wmv", "asf", "wmv", "wmv2", "wmav2", "", "", 0, true},
    {"Flv", "flv", "flv", "flv", "libmp3lame", "", "", 0, true},
    {"Mpeg", "mpeg", "mpg", "mpeg1video", "mp2", "", "", 0.5, false},
    {"MpegTs", "mpegts", "ts", "mpeg2video", "mp2", "", "", 1.4, false},
    {"Dv", "dv", "dv", "dvvideo", "pcm_s16le", "s=720x576\nar=48000", "-s 720x576 -ar 48000", 0, true},
    {"M4a", "ipod", "m4a", nullptr, "aac", "", "", 0, true},
    {"Adts", "adts", "aac", nullptr, "aac", "", "", 0, true},
    {"Mp3", "mp3", "mp3", nullptr, "libmp3lame", "", "", 0, true},
    {"Wav", "wav", "wav", nullptr, "pcm_s16le", "", "", 0, true},
    {"Ogg", "ogg", "ogg", nullptr, "libvorbis", "", "", 0, true},
    {"Ac3", "ac3", "ac3", nullptr, "ac3", "", "", 0, true},
    {"Wma", "asf", "wma", nullptr, "wmav2", "", "", 0, true},
};

// Test names and failure messages show the container's name.
void PrintTo(const TContainer& c, std::ostream* os) { *os << c.Name; }

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

struct TTimes {
    double Video = kNone;  // first timestamp of the stream, seconds
    double Audio = kNone;
    double Duration = 0;
    double Earliest() const { return std::fmin(Video, Audio); }
};

double StartOf(const std::vector<QJsonObject>& streams)
{
    if (streams.empty()) return kNone;
    bool ok = false;
    const double t = streams.front()["start_time"].toString().toDouble(&ok);
    return ok ? t : kNone;  // raw streams have none ("N/A")
}

TTimes Measure(const std::string& file)
{
    const QJsonObject probe = Probe(file);
    TTimes t;
    t.Video = StartOf(StreamsOf(probe, "video"));
    t.Audio = StartOf(StreamsOf(probe, "audio"));
    t.Duration = DurationOf(probe);
    return t;
}

std::string Describe(const TTimes& t)
{
    return "video starts " + std::to_string(t.Video) + ", audio starts " + std::to_string(t.Audio) + ", lasts " +
           std::to_string(t.Duration);
}

std::string Codecs(const TContainer& c, bool copy)
{
    std::string text = std::string("f=") + c.Format + "\n";
    if (!c.Video) {
        text += "vn=1\n";
    } else {
        text += copy ? "vcodec=copy\n" : std::string("vcodec=") + c.Video + "\n";
    }
    text += copy ? "acodec=copy\n" : std::string("acodec=") + c.Audio + "\n";
    if (!copy && *c.EngineExtra) text += std::string(c.EngineExtra) + "\n";
    return text;
}

// The copy source: the long-GOP clip in this container, a key frame every
// half second.
std::string CopySource(const TContainer& c, const TempDir& dir)
{
    const std::string out = dir.file(std::string("source.") + c.Ext);
    std::string cmd = "ffmpeg -nostdin -y -v error -i " + ShellQuote(FixturePath(Fixture::LongGop)) + " -f " +
                      c.Format + " -c:a " + c.Audio + " ";
    if (c.Video) {
        cmd += std::string("-c:v ") + c.Video + " -force_key_frames 'expr:gte(t,n_forced*0.5)' ";
    } else {
        cmd += "-vn ";
    }
    cmd += std::string(c.ToolExtra) + " " + ShellQuote(out);
    EXPECT_EQ(RunCommand(cmd), 0) << cmd;
    return out;
}

TTimes Convert(const std::string& source, const std::string& inputOptions, const std::string& outputOptions,
               const std::string& out)
{
    TJob job;
    job.Inputs.push_back({source, inputOptions});
    job.Output = out;
    job.OutputOptions = outputOptions;
    const TJobResult r = RunJob(job);
    EXPECT_TRUE(r.Created) << r.CreateError;
    EXPECT_TRUE(r.Finished) << r.ErrorMessage;
    return Measure(out);
}

void ExpectTogether(const TTimes& t)
{
    if (!std::isnan(t.Video) && !std::isnan(t.Audio)) {
        EXPECT_NEAR(t.Video, t.Audio, kTolerance) << Describe(t);
    }
}

class TranscodeSeek : public ::testing::TestWithParam<TContainer> {};

TEST_P(TranscodeSeek, ReencodedTrimStartsTogetherAndLastsTheAskedTime)
{
    const TContainer& c = GetParam();
    TempDir dir;
    const std::string source = FixturePath(Fixture::LongGop);
    const struct {
        const char* Name;
        std::string Input, Output;
    } ways[] = {
        {"input seek", "ss=1", Codecs(c, false) + "t=1"},
        {"output start", "", Codecs(c, false) + "ss=1\nt=1"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Name);
        const std::string out = dir.file(std::string(way.Name[0] == 'i' ? "in." : "out.") + c.Ext);
        const TTimes t = Convert(source, way.Input, way.Output, out);
        ExpectTogether(t);
        if (!std::isnan(t.Earliest())) {
            EXPECT_NEAR(t.Earliest(), c.Origin, kTolerance) << Describe(t);
        }
        EXPECT_NEAR(t.Duration, kLength, 0.1) << Describe(t);
        EXPECT_TRUE(DecodesCleanly(out));
    }
}

// Copy begins at a key frame: after an input seek at the one the demuxer
// landed on before the position (the run-up is kept; demuxers without an
// index land near the position instead, and copy then begins at the next
// key frame), after an output start at the first one from the start on.
// The other stream begins with it.
TEST_P(TranscodeSeek, CopiedTrimStartsTogetherAtAKeyFrame)
{
    const TContainer& c = GetParam();
    TempDir dir;
    const std::string source = CopySource(c, dir);
    {
        SCOPED_TRACE("input seek");
        const TTimes t = Convert(source, "ss=1.2", Codecs(c, true) + "t=1", dir.file(std::string("in.") + c.Ext));
        ExpectTogether(t);
        if (!std::isnan(t.Earliest())) {
            EXPECT_GE(t.Earliest(), c.Origin - kTolerance) << Describe(t);
            EXPECT_LE(t.Earliest(), c.Origin + (c.Indexed ? 0 : kKeyInterval) + kTolerance) << Describe(t);
        }
        EXPECT_GE(t.Duration, kLength - (c.Indexed ? 0 : kKeyInterval) - kTolerance) << Describe(t);
        EXPECT_LE(t.Duration, kLength + 2 * kKeyInterval + kTolerance) << Describe(t);
    }
    {
        // The start falls on a key frame of the source (shown at 1 s, decoded
        // before it when the video is reordered).
        SCOPED_TRACE("output start");
        const TTimes t = Convert(source, "", Codecs(c, true) + "ss=1\nt=1", dir.file(std::string("out.") + c.Ext));
        ExpectTogether(t);
        if (!std::isnan(t.Earliest())) {
            EXPECT_NEAR(t.Earliest(), c.Origin, kTolerance) << Describe(t);
        }
        EXPECT_GE(t.Duration, kLength - kTolerance) << Describe(t);
        EXPECT_LE(t.Duration, kLength + 0.1) << Describe(t);
    }
}

// One stream copied, the other re-encoded: the re-encoded one follows the
// copy's start (after the copied video's key frame, or at the seek position
// when only the audio is copied).
TEST(TranscodeSeekMixed, CopiedAndReencodedStreamsStartTogether)
{
    const TContainer& mkv = kContainers[5];
    ASSERT_STREQ(mkv.Format, "matroska");
    TempDir dir;
    const std::string source = CopySource(mkv, dir);
    for (const char* codecs : {"vcodec=copy\nacodec=aac", "vcodec=mpeg4\nacodec=copy"}) {
        SCOPED_TRACE(codecs);
        const TTimes t = Convert(source, "ss=1.2", std::string(codecs) + "\nt=1", dir.file("mixed.mkv"));
        ExpectTogether(t);
        EXPECT_NEAR(t.Earliest(), 0, kTolerance) << Describe(t);
        EXPECT_GE(t.Duration, kLength - kTolerance) << Describe(t);
        EXPECT_LE(t.Duration, kLength + 2 * kKeyInterval + kTolerance) << Describe(t);
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, TranscodeSeek, ::testing::ValuesIn(kContainers),
                         [](const ::testing::TestParamInfo<TContainer>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace quorvia::test
