// What the output holds is what was asked: bit rates measured from the
// written packets, H.264 profile, level and B-frames of the built-in presets,
// frame sizes the encoders take, a start past the end, metadata keys per
// muxer and the rate-control properties the MPEG muxers announce.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <numeric>

#include "TranscodeTestSupport.h"
#include "support/TempDir.h"

namespace quorvia::test {
namespace {

namespace fs = std::filesystem;

// Bits per second of every stream (by index), from the packet sizes over the
// file's duration.
std::map<int, double> MeasuredRates(const std::string& file)
{
    const double seconds = DurationOf(Probe(file));
    std::map<int, double> rates;
    for (const auto& [index, sizes] : ProbePackets(file))
        rates[index] = seconds > 0 ? std::accumulate(sizes.begin(), sizes.end(), 0.0) * 8 / seconds : 0;
    return rates;
}

// Rate of the first stream of a kind, measured.
double MeasuredRate(const std::string& file, const QString& type)
{
    const QJsonObject probe = Probe(file);
    const auto streams = StreamsOf(probe, type);
    if (streams.empty()) return -1;
    return MeasuredRates(file)[streams[0]["index"].toInt()];
}

struct TRateCase {
    const char* Video;
    const char* Audio;  // nullptr: no sound
    const char* Extension;
    int VideoRate;      // asked, bits/s
    int AudioRate;      // asked, bits/s (0: the codec's own, not checked)
    const char* Extra;  // further option lines
    int ExpectedVideoRate;  // 0: the asked one; a fixed-rate format's own otherwise
};

// The video encoders of the profiles, each with an audio encoder a profile
// pairs it with. The clip is 10 s: the encoders' rate control needs a few
// seconds to settle (the reference tool lands at the same figures).
const TRateCase kRates[] = {
    {"mpeg4", "mp2", "avi", 1000000, 128000, "", 0},
    {"libx264", "aac", "mp4", 1000000, 128000, "", 0},
    {"wmv1", "wmav1", "wmv", 1000000, 128000, "", 0},
    {"wmv2", "wmav2", "wmv", 1000000, 128000, "", 0},
    {"flv", "libmp3lame", "flv", 1000000, 128000, "", 0},
    {"h263", "aac", "3gp", 1000000, 64000, "", 0},
    {"msmpeg4", "libmp3lame", "avi", 1000000, 128000, "", 0},
    {"mpeg1video", "mp2", "mpg", 1000000, 192000, "", 0},
    {"mpeg2video", "ac3", "vob", 2000000, 192000, "", 0},
    {"mjpeg", "pcm_s16le", "avi", 4000000, 0, "", 0},
    // DV has one rate: 25 Mbit/s of picture in 28.8 Mbit/s of DIF blocks.
    {"dvvideo", nullptr, "dv", 25000000, 0, "target=pal-dv\n", 28800000},
};

TEST(EncodingFidelity, VideoAndAudioGetTheirOwnAskedRates)
{
    TempDir dir;
    const std::string in = FixturePath(Fixture::Textured);
    for (const TRateCase& c : kRates) {
        SCOPED_TRACE(c.Video);
        const std::string out = dir.file(std::string("rate-") + c.Video + "." + c.Extension);
        std::string options = std::string(c.Extra) + "vcodec=" + c.Video + "\nb=" + std::to_string(c.VideoRate);
        options += c.Audio ? std::string("\nacodec=") + c.Audio : std::string("\nan=1");
        if (c.AudioRate > 0) options += "\nab=" + std::to_string(c.AudioRate);
        const TJobResult r = RunJob(Job(in, out, options));
        ASSERT_TRUE(r.Created) << r.CreateError;
        ASSERT_TRUE(r.Finished) << r.ErrorMessage;
        const double expected = c.ExpectedVideoRate ? c.ExpectedVideoRate : c.VideoRate;
        const double video = MeasuredRate(out, "video");
        EXPECT_NEAR(video, expected, expected * 0.15);
        double audio = -1;
        if (c.Audio) {
            audio = MeasuredRate(out, "audio");
            if (c.AudioRate > 0) {
                EXPECT_NEAR(audio, c.AudioRate, c.AudioRate * 0.15);
            }
        }
        std::printf("rate: %-10s asked %6d kbit/s measured %6.0f | %-10s asked %4d measured %5.0f\n", c.Video,
                    c.VideoRate / 1000, video / 1000, c.Audio ? c.Audio : "-", c.AudioRate / 1000,
                    audio > 0 ? audio / 1000 : 0.0);
    }
}

// A video bit rate never reaches the audio encoder: MP2 opens, AAC keeps its
// own rate, and a DVD target's rate change leaves its AC-3 at 448 kbit/s.
TEST(EncodingFidelity, VideoRateOptionsLeaveTheAudioAlone)
{
    TempDir dir;
    const std::string in = FixturePath(Fixture::Mp4);
    struct {
        const char* Options;
        const char* File;
        double AudioRate;
    } cases[] = {
        {"vcodec=mpeg4\nb=800000\nmaxrate=900000\nbufsize=1000000\nacodec=mp2\nab=128000", "mp2.avi", 128000},
        {"vcodec=mpeg4\nb=800000\nacodec=aac\nab=96000", "aac.mp4", 96000},
        {"target=pal-dvd\nb=5000000", "dvd.vob", 448000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options);
        const std::string out = dir.file(c.File);
        const TJobResult r = RunJob(Job(in, out, c.Options));
        ASSERT_TRUE(r.Created) << r.CreateError;
        ASSERT_TRUE(r.Finished) << r.ErrorMessage;
        const auto audio = StreamsOf(Probe(out), "audio");
        ASSERT_EQ(audio.size(), 1u);
        EXPECT_NEAR(MeasuredRate(out, "audio"), c.AudioRate, c.AudioRate * 0.15);
    }
}

struct TH264Case {
    const char* Options;
    const char* Profile;  // as ffprobe names it
    int Level;            // -1: not checked
    bool BFrames;
};

// The presets give the encoding profile they are named for; without "bf"
// there are no B-frames, as with the old libraries.
TEST(EncodingFidelity, H264PresetsGiveTheirProfiles)
{
    TempDir dir;
    const std::string in = FixturePath(Fixture::Mp4);
    const TH264Case cases[] = {
        {"vpre=libx264-baseline", "Constrained Baseline", -1, false},
        {"vpre=libx264-main", "Main", -1, false},
        {"vpre=libx264-ipod", "Constrained Baseline", 30, false},
        {"vpre=libx264-ipod320", "Constrained Baseline", 13, false},
        {"vpre=libx264-psp", "Main", 30, true},
        {"vpre=libx264-mp4", "Main", 30, true},
        {"vpre=libx264-ps3", "Main", 30, true},
        {"vpre=libx264-lossless_medium", "High 4:4:4 Predictive", -1, false},
        {"crf=23", "High", -1, false},
        {"crf=23\nbf=2", "High", -1, true},
    };
    for (const TH264Case& c : cases) {
        SCOPED_TRACE(c.Options);
        LogCapture log;
        const std::string out = dir.file("h264.mp4");
        const TJobResult r = RunJob(Job(in, out, std::string("vcodec=libx264\n") + c.Options + "\nt=1\nan=1"));
        ASSERT_TRUE(r.Created) << r.CreateError;
        ASSERT_TRUE(r.Finished) << r.ErrorMessage;
        EXPECT_FALSE(log.Contains("line skipped")) << "a preset line has an equivalent";
        const auto video = StreamsOf(Probe(out), "video");
        ASSERT_EQ(video.size(), 1u);
        EXPECT_EQ(video[0]["profile"].toString().toStdString(), c.Profile);
        if (c.Level >= 0) {
            EXPECT_EQ(video[0]["level"].toInt(), c.Level);
        }
        EXPECT_EQ(video[0]["has_b_frames"].toInt() > 0, c.BFrames);
        std::printf("h264: %-34s profile %-22s level %d B-frames %d\n", c.Options,
                    video[0]["profile"].toString().toStdString().c_str(), video[0]["level"].toInt(),
                    video[0]["has_b_frames"].toInt());
    }
}

// The Xvid encoder writes Simple Profile level 3 of its own; an asked level
// (and the Advanced Simple profile) reaches its stream, in band in AVI and
// in the global header of MP4. Nothing asked leaves its byte alone.
TEST(EncodingFidelity, XvidStreamsSignalTheAskedLevel)
{
    TempDir dir;
    const std::string in = FixturePath(Fixture::Mp4);
    const struct {
        const char* Options;
        const char* File;
        const char* Profile;
        int Level;
    } cases[] = {
        {"level=5", "xvid.avi", "Simple Profile", 5},
        {"profile=15\nlevel=5", "xvid.mp4", "Advanced Simple Profile", 5},
        {"", "plain.avi", "Simple Profile", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options);
        const std::string out = dir.file(c.File);
        const TJobResult r = RunJob(Job(in, out, std::string("vcodec=libxvid\nt=1\nan=1\n") + c.Options));
        ASSERT_TRUE(r.Created) << r.CreateError;
        ASSERT_TRUE(r.Finished) << r.ErrorMessage;
        const auto video = StreamsOf(Probe(out), "video");
        ASSERT_EQ(video.size(), 1u);
        EXPECT_EQ(video[0]["profile"].toString().toStdString(), c.Profile);
        EXPECT_EQ(video[0]["level"].toInt(), c.Level);
        // Every picture still decodes.
        std::string errors;
        EXPECT_EQ(RunCommand("ffmpeg -nostdin -v error -i " + ShellQuote(out) + " -f null - 2>&1", &errors), 0);
        EXPECT_TRUE(errors.empty()) << errors;
    }
}

// A 720x405 source: the 4:2:0 encoders get 720x404, with a log line, whether
// the size comes from the source, from a typed size or from a pad filter.
TEST(EncodingFidelity, OddFrameSizesAreCutToWholeChromaSamples)
{
    TempDir dir;
    const std::string in = FixturePath(Fixture::OddSize);
    struct {
        const char* Options;
        int Width, Height;
    } cases[] = {
        {"vcodec=libx264\nvpre=libx264-mp4", 720, 404},
        {"vcodec=mpeg4\ns=321x241", 320, 240},
        {"vcodec=libx264\nvpre=libx264-ipod\nvf=pad=720:405:0:0", 720, 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options);
        LogCapture log;
        const std::string out = dir.file("odd.mp4");
        const TJobResult r = RunJob(Job(in, out, std::string(c.Options) + "\nacodec=aac"));
        ASSERT_TRUE(r.Created) << r.CreateError;
        ASSERT_TRUE(r.Finished) << r.ErrorMessage;
        const auto video = StreamsOf(Probe(out), "video");
        ASSERT_EQ(video.size(), 1u);
        EXPECT_EQ(video[0]["width"].toInt(), c.Width);
        EXPECT_EQ(video[0]["height"].toInt(), c.Height);
        EXPECT_TRUE(log.Contains("rounded to " + std::to_string(c.Width) + "x" + std::to_string(c.Height) +
                                 " for pixel format yuv420p"));
        EXPECT_GT(CountVideoFrames(out), 20);
    }
}

// A start past the end fails with a clear message and leaves no file: found
// when the input is opened (input start) or after the run (output start).
TEST(EncodingFidelity, StartPastTheEndFailsAndLeavesNoOutput)
{
    TempDir dir;
    const std::string in = FixturePath(Fixture::Mp4);  // 2 s

    const std::string early = dir.file("early.mp4");
    TJob job = Job(in, early, "vcodec=mpeg4\nacodec=aac");
    job.Inputs[0].Options = "ss=5";
    const TJobResult opened = RunJob(job);
    EXPECT_FALSE(opened.Created);
    EXPECT_EQ(opened.CreateError, in + ": start time 5.000 s is beyond the end of the input (2.000 s)");
    EXPECT_FALSE(fs::exists(early));

    const std::string late = dir.file("late.mp4");
    const TJobResult ran = RunJob(Job(in, late, "vcodec=mpeg4\nacodec=aac\nss=5"));
    ASSERT_TRUE(ran.Created) << ran.CreateError;
    EXPECT_FALSE(ran.Finished);
    EXPECT_TRUE(ran.ErrorOccurred);
    EXPECT_EQ(ran.ErrorMessage, "No video frame was written (is the start time beyond the end of the input?)");
    EXPECT_FALSE(fs::exists(late));

    const std::string sound = dir.file("late.m4a");
    const TJobResult audioOnly = RunJob(Job(in, sound, "vn=1\nacodec=aac\nss=5"));
    ASSERT_TRUE(audioOnly.Created) << audioOnly.CreateError;
    EXPECT_EQ(audioOnly.ErrorMessage, "No audio frame was written (is the start time beyond the end of the input?)");
    EXPECT_FALSE(fs::exists(sound));
}

// "author" and "year" reach the files under the keys their muxers write.
TEST(EncodingFidelity, MetadataKeysFollowTheMuxer)
{
    TempDir dir;
    const std::string in = FixturePath(Fixture::Mp4);
    struct {
        const char* File;
        const char* Artist;  // key ffprobe shows for "author"
        const char* Date;    // key ffprobe shows for "year"
    } cases[] = {
        {"meta.mp4", "artist", "date"},
        {"meta.avi", "artist", "date"},
        {"meta.mkv", "AUTHOR", "YEAR"},  // Matroska keeps any key
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string out = dir.file(c.File);
        const TJobResult r =
            RunJob(Job(in, out, "vcodec=mpeg4\nacodec=aac\nmetadata=author=Ann Lee\nmetadata=year=2021\nt=0.5"));
        ASSERT_TRUE(r.Created) << r.CreateError;
        ASSERT_TRUE(r.Finished) << r.ErrorMessage;
        const QJsonObject tags = Probe(out)["format"].toObject()["tags"].toObject();
        EXPECT_EQ(tags[c.Artist].toString(), "Ann Lee");
        EXPECT_EQ(tags[c.Date].toString(), "2021");
    }

    // A key already given under the muxer's name is not overwritten.
    const std::string out = dir.file("both.mp4");
    const TJobResult r =
        RunJob(Job(in, out, "vcodec=mpeg4\nan=1\nmetadata=author=Ann\nmetadata=artist=Bob\nt=0.5"));
    ASSERT_TRUE(r.Finished) << r.ErrorMessage;
    EXPECT_EQ(Probe(out)["format"].toObject()["tags"].toObject()["artist"].toString(), "Bob");
}

// The targets' buffer sizes reach the MPEG muxer with the encoder's
// rate-control properties.
TEST(EncodingFidelity, TargetBufferSizesReachTheMuxer)
{
    TempDir dir;
    const std::string in = FixturePath(Fixture::Mp4);
    for (const char* target : {"pal-vcd", "pal-svcd", "pal-dvd"}) {
        SCOPED_TRACE(target);
        LogCapture log;
        const std::string out = dir.file("target.mpg");
        const TJobResult r = RunJob(Job(in, out, std::string("target=") + target + "\nt=0.5"));
        ASSERT_TRUE(r.Created) << r.CreateError;
        ASSERT_TRUE(r.Finished) << r.ErrorMessage;
        EXPECT_FALSE(log.Contains("VBV buffer size not set"));
    }
}

}  // namespace
}  // namespace quorvia::test
