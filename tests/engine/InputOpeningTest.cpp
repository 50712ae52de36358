/*
 * Opens media through TCustomFFmpeg::OpenInput and checks what the opening leaves behind: the
 * option state from Options(), the opened files and streams under Files, and the failure text from
 * LastError. Expected values come from test::Probe's JSON for the fixtures or, for the generated
 * transport stream, straight from libavformat, so the checks follow the installed libraries rather
 * than fixed numbers. Each test builds its own task, sets options through SetOption or the setters
 * before opening, and reads the results afterwards. Several checks show that options the opening
 * consumes are cleared again, and that a failed open adds no input file. InputPrograms makes one
 * transport stream per suite in SetUpTestSuite and shares it through static members until
 * TearDownTestSuite.
 */
#include <cmath>
#include <filesystem>
#include <string>

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

#include "FileTestSupport.h"
#include "OptionTestSupport.h"
#include "engine/task/CustomFFmpeg.h"
#include "media/FFmpegException.h"

namespace quorvia {
namespace {

using test::FailureOf;
using test::Fixture;
using test::FixturePath;
using test::FileLogCapture;

// The last stream of a kind in ffprobe's view (opening copies the last one's values).
QJsonObject LastStream(const QJsonObject& probe, const char* kind)
{
    // Starts empty and is overwritten by each match, so the last stream of the kind wins; with no
    // such stream the empty object is returned, and callers test it with isEmpty.
    QJsonObject found;
    for (const auto& s : probe["streams"].toArray())
        if (s.toObject()["codec_type"].toString() == kind) found = s.toObject();
    return found;
}

AVRational Rational(const QString& text)
{
    // Splits ffprobe's "num/den" text, so "25/1" gives {25, 1}.
    const auto parts = text.split('/');
    // A text without a slash gets denominator 1, so "30" gives {30, 1}.
    return AVRational{parts[0].toInt(), parts.size() > 1 ? parts[1].toInt() : 1};
}

class InputOpening : public ::testing::Test {
protected:
    FileLogCapture log;
};

TEST_F(InputOpening, FixturesFillTheOptionStateFromTheirStreams)
{
    // Each of these fixtures must hold an audio stream, which is asserted below; the video checks
    // run only where the probe shows video.
    for (Fixture f : {Fixture::Mp4, Fixture::MkvMulti, Fixture::Avi, Fixture::SixChannel, Fixture::Mp3}) {
        const std::string path = FixturePath(f);
        SCOPED_TRACE(path);
        const QJsonObject probe = test::Probe(path);
        TCustomFFmpeg task;
        // The check at the end of the loop expects VideoCodecName to be unset again after a
        // successful open.
        task.SetOption("vcodec", "mpeg4");  // a forced decoder, consumed by the opening
        ASSERT_TRUE(task.OpenInput(path)) << task.LastError();
        const TOptionState& s = task.Options();

        ASSERT_EQ(task.InputFileCount(), 1);
        const TInputFile& in = task.Files.Input(0);
        // One TInputStream for each stream the probe lists, of any kind.
        ASSERT_EQ(in.Streams.size(), static_cast<size_t>(probe["streams"].toArray().size()));
        for (const TInputStream& st : in.Streams) {
            // Every stream gets a decoder context with a codec installed, but only video streams
            // get a Decoder object.
            EXPECT_NE(st.DecoderContext, nullptr);
            EXPECT_NE(st.DecoderContext->codec, nullptr) << "a decoder is installed for every fixture stream";
            EXPECT_EQ(st.Decoder != nullptr, st.Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO);
        }

        const QJsonObject video = LastStream(probe, "video");
        if (!video.isEmpty()) {
            EXPECT_EQ(s.FrameWidth, video["width"].toInt());
            EXPECT_EQ(s.FrameHeight, video["height"].toInt());
            // Compared with av_cmp_q, so equal fractions written differently still match.
            EXPECT_EQ(av_cmp_q(s.FrameRate, Rational(video["r_frame_rate"].toString())), 0);
            EXPECT_STREQ(av_get_pix_fmt_name(static_cast<AVPixelFormat>(s.FramePixFmt)),
                         video["pix_fmt"].toString().toStdString().c_str());
            // Every video fixture is expected at a 4:3 frame aspect, 320/240 = 1.3333.
            EXPECT_NEAR(s.FrameAspectRatio, 320.0 / 240.0, 1e-4);
        }
        const QJsonObject audio = LastStream(probe, "audio");
        ASSERT_FALSE(audio.isEmpty());
        // ffprobe writes sample_rate as a string, hence toString before toInt, while channels is a
        // plain number.
        EXPECT_EQ(s.AudioSampleRate, audio["sample_rate"].toString().toInt());
        EXPECT_EQ(s.AudioChannels, audio["channels"].toInt());
        EXPECT_STREQ(av_get_sample_fmt_name(static_cast<AVSampleFormat>(s.AudioSampleFmt)),
                     audio["sample_fmt"].toString().toStdString().c_str());
        // Only a non-zero layout is required here; the six-channel test checks an exact mask.
        EXPECT_NE(s.AudioChannelLayout, 0);

        const double duration = probe["format"].toObject()["duration"].toString().toDouble();
        // TotalDuration is in AV_TIME_BASE units (microseconds), so a 2.0 s file gives 2000000;
        // the check allows 1 ms of difference.
        EXPECT_NEAR(static_cast<double>(s.TotalDuration) / AV_TIME_BASE, duration, 0.001);
        const double start = probe["format"].toObject()["start_time"].toString().toDouble();
        // The file offset is the negated start time, so a start of 1.4 s gives -1400000.
        EXPECT_NEAR(static_cast<double>(in.FileTsOffset) / AV_TIME_BASE, -start, 1e-6);
        EXPECT_FALSE(s.VideoCodecName.has_value());
    }
}

TEST_F(InputOpening, SixChannelSourceGivesItsLayout)
{
    TCustomFFmpeg task;
    ASSERT_TRUE(task.OpenInput(FixturePath(Fixture::SixChannel))) << task.LastError();
    EXPECT_EQ(task.Options().AudioChannels, 6);
    EXPECT_EQ(task.Options().AudioSampleRate, 48000);
    // The AAC decoder reports the back-speaker 5.1 layout.
    EXPECT_EQ(task.Options().AudioChannelLayout, static_cast<int64_t>(AV_CH_LAYOUT_5POINT1_BACK));
}

TEST_F(InputOpening, UnopenableFilesReportTheLibraryText)
{
    // A name in the temp folder that is expected not to exist.
    const std::string missing = (std::filesystem::temp_directory_path() / "no-such-quorvia-file.mp4").string();
    const struct {
        std::string Path;
        std::string Expected;
    } cases[] = {
        {missing, missing + ": No such file or directory"},
        {"unicode:utf8:" + missing, missing + ": No such file or directory"},
        {FixturePath(Fixture::ZeroByte), FixturePath(Fixture::ZeroByte) + ": Invalid data found when processing input"},
        {FixturePath(Fixture::TextAsMp4),
         FixturePath(Fixture::TextAsMp4) + ": Invalid data found when processing input"},
    };
    // The "unicode:utf8:" prefix is not part of the reported name: both missing-file cases expect
    // the bare path followed by the library's text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        TCustomFFmpeg task;
        // Options set before a failed open must still be cleared: AudioCodecName ends unset and
        // VideoChannel returns to 0.
        task.SetOption("acodec", "aac");
        task.SetOption("vc", "3");
        EXPECT_FALSE(task.OpenInput(c.Path));
        EXPECT_EQ(task.LastError(), c.Expected);
        EXPECT_EQ(task.InputFileCount(), 0);
        EXPECT_FALSE(task.Options().AudioCodecName.has_value());
        EXPECT_EQ(task.Options().VideoChannel, 0);
    }
}

TEST_F(InputOpening, TruncatedFileOpensOrFailsAsTheLibrarySays)
{
    const std::string path = FixturePath(Fixture::Truncated);
    // ffprobe's result decides the expectation, because the libraries decide whether the cut file
    // opens at all.
    const bool toolOpens = !test::Probe(path).isEmpty();
    TCustomFFmpeg task;
    EXPECT_EQ(task.OpenInput(path), toolOpens) << task.LastError();
    // When it opens, both streams of the fixture must still be found; otherwise LastError must
    // start with the path and ": " (rfind at position 0 tests for a prefix).
    if (toolOpens)
        EXPECT_EQ(task.Files.Input(0).Streams.size(), 2u);
    else
        EXPECT_EQ(task.LastError().rfind(path + ": ", 0), 0u) << task.LastError();
}

TEST_F(InputOpening, UnicodePrefixNameOpensThroughOwnIO)
{
    TCustomFFmpeg task;
    // The prefixed name opens like the plain path (width 320), and FileName keeps the prefix as it
    // was given.
    ASSERT_TRUE(task.OpenInput("unicode:utf8:" + FixturePath(Fixture::Mp4))) << task.LastError();
    EXPECT_EQ(task.Options().FrameWidth, 320);
    EXPECT_EQ(task.Files.Input(0).FileName(), "unicode:utf8:" + FixturePath(Fixture::Mp4));
}

TEST_F(InputOpening, ForcedDemuxer)
{
    const std::string mp4 = FixturePath(Fixture::Mp4);
    {
        TCustomFFmpeg task;
        task.SetOption("f", "nosuchdemuxer");
        // An unknown demuxer name is reported through FailureOf, not as a false return with
        // LastError.
        EXPECT_EQ(FailureOf([&] { task.OpenInput(mp4); }), "Unknown input format: \"nosuchdemuxer\"");
    }
    {
        TCustomFFmpeg task;
        task.SetOption("f", "mov");
        ASSERT_TRUE(task.OpenInput(mp4)) << task.LastError();
        // Forcing "mov" selects the demuxer whose full name lists all its extensions;
        // PendingFormat is emptied once the open has consumed it.
        EXPECT_STREQ(task.Files.Input(0).Context()->iformat->name, "mov,mp4,m4a,3gp,3g2,mj2");
        EXPECT_TRUE(task.Options().PendingFormat.empty());
    }
    {
        // The transport-stream demuxer on an MP4 file: the open fails with the library's text.
        TCustomFFmpeg task;
        task.SetOption("f", "mpegts");
        EXPECT_FALSE(task.OpenInput(mp4));
        EXPECT_EQ(task.LastError().rfind(mp4 + ": ", 0), 0u) << task.LastError();
    }
}

TEST_F(InputOpening, ForcedDecodersAreCheckedAndTheFirstFailureWins)
{
    // Video is checked before audio, so an invalid video name hides an invalid audio one. "aac" is
    // a known decoder but not a video one. After any of these failures both codec names are
    // cleared.
    const struct {
        const char* Video;
        const char* Audio;
        std::string Expected;
    } cases[] = {
        {"nosuchdec", nullptr, "Unknown decoder 'nosuchdec'"},
        {"aac", nullptr, "Invalid decoder type 'aac'"},
        {"nosuchdec", "alsonot", "Unknown decoder 'nosuchdec'"},
        {"mpeg4", "alsonot", "Unknown decoder 'alsonot'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expected);
        TCustomFFmpeg task;
        task.SetOption("vcodec", c.Video);
        if (c.Audio) task.SetOption("acodec", c.Audio);
        EXPECT_FALSE(task.OpenInput(FixturePath(Fixture::Mp4)));
        EXPECT_EQ(task.LastError(), c.Expected);
        EXPECT_FALSE(task.Options().VideoCodecName.has_value());
        EXPECT_FALSE(task.Options().AudioCodecName.has_value());
    }
}

TEST_F(InputOpening, DisableFlagsDiscardStreamsAndStaySet)
{
    TCustomFFmpeg task;
    // Two options in one text, one per line.
    task.ParseOptionText("vn=1\nsn=1", true);
    ASSERT_TRUE(task.OpenInput(FixturePath(Fixture::MkvMulti))) << task.LastError();
    for (const TInputStream& st : task.Files.Input(0).Streams) {
        const AVMediaType type = st.Stream->codecpar->codec_type;
        // Audio keeps the default discard, while video and subtitle streams are discarded
        // completely.
        EXPECT_EQ(st.Stream->discard, type == AVMEDIA_TYPE_AUDIO ? AVDISCARD_DEFAULT : AVDISCARD_ALL) << type;
    }
    // The disable flags survive the open, unlike the codec names.
    EXPECT_TRUE(task.Options().VideoDisable);
    EXPECT_TRUE(task.Options().SubtitleDisable);

    TCustomFFmpeg nokey;
    // vdt takes the numeric AVDiscard level and applies it to video streams only.
    nokey.SetOption("vdt", std::to_string(AVDISCARD_NONKEY));
    ASSERT_TRUE(nokey.OpenInput(FixturePath(Fixture::Mp4)));
    for (const TInputStream& st : nokey.Files.Input(0).Streams)
        if (st.Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            EXPECT_EQ(st.Stream->discard, AVDISCARD_NONKEY);
        }
}

TEST_F(InputOpening, AspectRatioFollowsSizeAndSampleAspect)
{
    test::TempDir dir;
    const struct {
        const char* Sar;
        double Expected;
    } cases[] = {{"0", 1.25}, {"16/15", 720.0 * 16 / 15 / 576}, {"1", 1.25}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sar);
        // Each case writes its own file so no clip overwrites another; the y4m output carries the
        // sample aspect through.
        const std::string clip = test::MakeClip(
            dir, "a" + std::to_string(n++) + ".y4m",
            std::string("-f lavfi -i testsrc2=size=720x576:rate=25:duration=0.04,setsar=") + c.Sar +
                " -f yuv4mpegpipe");
        TCustomFFmpeg task;
        ASSERT_TRUE(task.OpenInput(clip)) << task.LastError();
        EXPECT_NEAR(task.Options().FrameAspectRatio, c.Expected, 1e-4);
    }
}

class InputPrograms : public InputOpening {
protected:
    static void SetUpTestSuite()
    {
        // Held on the heap because the members are static; TearDownTestSuite deletes it after the
        // suite's last test.
        dir_ = new test::TempDir;
        // Keyframes every 5 frames; the transport stream starts at 1.4 s.
        ts_ = test::MakeClip(*dir_, "prog.ts",
                             "-f lavfi -i testsrc2=size=160x120:rate=25:duration=4 -c:v mpeg2video -g 5 "
                             "-mpegts_service_id 7 -f mpegts");
    }
    static void TearDownTestSuite() { delete dir_; }
    static inline test::TempDir* dir_ = nullptr;
    static inline std::string ts_;
};

TEST_F(InputPrograms, ProgramSelection)
{
    {
        TCustomFFmpeg task;
        // Program 7 is the service id given to the muxer above. It opens, ProgramID is cleared to
        // 0, and the first stream is left undiscarded.
        task.SetProgramID(7);
        ASSERT_TRUE(task.OpenInput(ts_)) << task.LastError();
        EXPECT_EQ(task.Options().ProgramID, 0);
        EXPECT_EQ(task.Files.Input(0).Streams[0].Stream->discard, AVDISCARD_DEFAULT);
    }
    // Program 8 exists in neither the transport stream nor the MP4; both fail with the same text
    // and open no input file.
    for (const std::string& file : {ts_, FixturePath(Fixture::Mp4)}) {
        TCustomFFmpeg task;
        task.SetProgramID(8);
        EXPECT_FALSE(task.OpenInput(file));
        EXPECT_EQ(task.LastError(), "Specified program id not found");
        EXPECT_EQ(task.InputFileCount(), 0);
    }
}

TEST_F(InputPrograms, StartTimeSeeksPastTheFileStart)
{
    AVFormatContext* probe = nullptr;
    // The file's own start time is read straight from libavformat, so the expected offsets do not
    // depend on the task.
    ASSERT_EQ(avformat_open_input(&probe, ts_.c_str(), nullptr, nullptr), 0);
    avformat_find_stream_info(probe, nullptr);
    const int64_t fileStart = probe->start_time;
    avformat_close_input(&probe);
    ASSERT_GT(fileStart, 0);

    for (bool copyts : {false, true}) {
        SCOPED_TRACE(copyts);
        TCustomFFmpeg task;
        task.SetOption("ss", "2");
        task.SetOption("itsoffset", "0.5");
        if (copyts) task.SetOption("copyts", "");
        ASSERT_TRUE(task.OpenInput(ts_)) << task.LastError();
        // The start time is consumed by the open and reset to 0.
        EXPECT_EQ(task.Options().StartTime, 0);
        const TInputFile& in = task.Files.Input(0);
        // Without copyts the offset also removes the seek point and the file start: with a 1.4 s
        // start, 500000 - (2000000 + 1400000) = -2900000. With copyts only the itsoffset remains.
        EXPECT_EQ(in.FileTsOffset, copyts ? 500000 : 500000 - (2000000 + fileStart));

        // The next packet is the keyframe at or before 2 s into the file.
        AVPacket* pkt = av_packet_alloc();
        ASSERT_GE(av_read_frame(in.Context(), pkt), 0);
        const AVStream* st = in.Context()->streams[pkt->stream_index];
        const int64_t at = av_rescale_q(pkt->dts, st->time_base, AVRational{1, AV_TIME_BASE}) - fileStart;
        // A keyframe every 5 frames at 25 fps lands every 0.2 s; the window allows a packet up to
        // 0.4 s before the 2 s target.
        EXPECT_GE(at, 2000000 - 400000);
        EXPECT_LE(at, 2000000);
        av_packet_free(&pkt);
    }
}

TEST_F(InputOpening, TotalDurationIsTheLongestKnown)
{
    TCustomFFmpeg task;
    // A recording time longer than the file becomes the total duration.
    task.SetRecordingTime(10 * AV_TIME_BASE);
    ASSERT_TRUE(task.OpenInput(FixturePath(Fixture::Mp4)));
    EXPECT_EQ(task.Options().TotalDuration, 10 * AV_TIME_BASE);

    TCustomFFmpeg shorter;
    // Half a second is shorter than the fixture, so the file's own length of about 2 s is kept
    // instead.
    shorter.SetRecordingTime(AV_TIME_BASE / 2);
    ASSERT_TRUE(shorter.OpenInput(FixturePath(Fixture::Mp4)));
    EXPECT_NEAR(static_cast<double>(shorter.Options().TotalDuration), 2.0 * AV_TIME_BASE, 0.05 * AV_TIME_BASE);
}

TEST_F(InputOpening, InputsAddUpAndResetClosesThem)
{
    TCustomFFmpeg task;
    ASSERT_TRUE(task.OpenInput(FixturePath(Fixture::Mp4)));
    ASSERT_TRUE(task.OpenInput(FixturePath(Fixture::Avi)));
    EXPECT_EQ(task.InputFileCount(), 2);
    // Streams of the second input carry file index 1.
    EXPECT_EQ(task.Files.Input(1).Streams[0].FileIndex, 1);
    // One rate for each opened file; both fixtures run at 25 fps.
    const auto rates = task.InputVideoFrameRates();
    ASSERT_EQ(rates.size(), 2u);
    for (AVRational r : rates) EXPECT_EQ(av_cmp_q(r, AVRational{25, 1}), 0);
    // Reset closes every input, so the count drops back to zero.
    task.Reset();
    EXPECT_EQ(task.InputFileCount(), 0);
}

}  // namespace
}  // namespace quorvia
