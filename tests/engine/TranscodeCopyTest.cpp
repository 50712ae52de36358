// Stream copy: remuxing keeps every packet; copy refusals; subtitles; a
// bitstream filter on copied packets.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <numeric>

#include "TranscodeTestSupport.h"
#include "support/TempDir.h"

namespace quorvia::test {
namespace {

namespace fs = std::filesystem;

// The list of packet sizes of each stream is compared between source and output, so a dropped,
// merged or altered packet fails the test.
TEST(TranscodeCopy, RemuxMp4ToMkvKeepsEveryPacket)
{
    TempDir dir;
    const std::string in = FixturePath(Fixture::Mp4);
    const std::string out = dir.file("copy.mkv");
    const TJobResult r = RunJob(Job(in, out, "vcodec=copy\nacodec=copy"));
    ASSERT_TRUE(r.Created) << r.CreateError;
    EXPECT_TRUE(r.Finished) << r.ErrorMessage;

    const auto source = ProbePackets(in);
    const auto copied = ProbePackets(out);
    // The fixture holds exactly two streams, and the remux must keep both under the same indices.
    ASSERT_EQ(source.size(), 2u);
    ASSERT_EQ(copied.size(), 2u);
    for (const auto& [stream, sizes] : source) {
        ASSERT_TRUE(copied.count(stream)) << "stream " << stream;
        EXPECT_EQ(copied.at(stream), sizes) << "stream " << stream;
    }
    EXPECT_TRUE(DecodesCleanly(out));
    ASSERT_FALSE(r.Progress.empty());
    // The last progress report has FileIndex -1, unlike the reports during the run. A copy job
    // reports quality -1. TotalSize equals the finished file's size, and Time (in microseconds) is
    // the 2 s clip length.
    const TProgressInfo& last = r.Progress.back();
    EXPECT_EQ(last.FileIndex, -1);
    EXPECT_EQ(last.FrameNumber, 50);
    EXPECT_FLOAT_EQ(last.Quality, -1.0f);
    EXPECT_EQ(last.TotalSize, static_cast<int64_t>(fs::file_size(out)));
    EXPECT_NEAR(static_cast<double>(last.Time) / 1e6, 2.0, 0.1);
}

// Prepare is optional. It runs after the files are opened and before the run, here to install a
// hook or set preview flags. Message is the exact error text expected.
struct TRefusal {
    const char* Name;
    const char* Options;
    std::function<void(TCustomFFmpeg&)> Prepare;
    const char* Message;
};

TEST(TranscodeCopy, RefusesCopyWhenFramesWouldBeNeeded)
{
    // Copy passes packets on without decoding them, so a hook, preview events or a volume change
    // make the run fail. The job is still Created, because the refusal comes only at run time.
    const TRefusal cases[] = {
        {"hook", "vcodec=copy\nan=1",
         [](TCustomFFmpeg& t) { t.Control().OnHook = [](TCustomFFmpeg&, THookInfo&) {}; }, "-vcodec copy and CustomHook are incompatible (frames are not decoded)"},
        {"preview", "vcodec=copy\nan=1", [](TCustomFFmpeg& t) { t.Control().PreviewFlags = pfPreviewEvent; },
         "-vcodec copy and PostHooks are incompatible (frames are not decoded)"},
        {"volume", "acodec=copy\nvol=512\nvn=1", nullptr, "-acodec copy and -vol are incompatible (frames are not decoded)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh TempDir for each case, so the existence check sees only that case's output.
        TempDir dir;
        const std::string out = dir.file("refused.mkv");
        const TJobResult r = RunJob(Job(FixturePath(Fixture::Mp4), out, c.Options, c.Prepare));
        ASSERT_TRUE(r.Created) << r.CreateError;
        EXPECT_FALSE(r.Finished);
        EXPECT_TRUE(r.ErrorOccurred);
        EXPECT_EQ(r.ErrorMessage, c.Message);
        // Nothing was written: the empty output is removed.
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST(TranscodeCopy, AudioCopyWithUnchangedVolumeIsAccepted)
{
    TempDir dir;
    const std::string out = dir.file("audio.mkv");
    // vol=256 is accepted with acodec=copy where vol=512 is refused. The only output stream (vn=1)
    // must equal source stream 1, the audio, packet for packet.
    const TJobResult r = RunJob(Job(FixturePath(Fixture::Mp4), out, "acodec=copy\nvol=256\nvn=1"));
    ASSERT_TRUE(r.Created) << r.CreateError;
    EXPECT_TRUE(r.Finished) << r.ErrorMessage;
    EXPECT_EQ(ProbePackets(out).at(0), ProbePackets(FixturePath(Fixture::Mp4)).at(1));
}

TEST(TranscodeCopy, SubtitlesAreCopiedMkvToMkv)
{
    TempDir dir;
    const std::string in = FixturePath(Fixture::MkvMulti);
    const std::string out = dir.file("subs.mkv");
    const TJobResult r = RunJob(Job(in, out, "vcodec=copy\nacodec=copy\nscodec=copy"));
    ASSERT_TRUE(r.Created) << r.CreateError;
    ASSERT_TRUE(r.Finished) << r.ErrorMessage;
    const auto subs = StreamsOf(Probe(out), "subtitle");
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0]["codec_name"].toString(), "subrip");
    const int subIndex = subs[0]["index"].toInt();
    // The output's own subtitle index is used, and stream 3 of the MkvMulti source is its subtitle
    // stream. This compares the same track even if the muxer numbers streams differently.
    EXPECT_EQ(ProbePackets(out).at(subIndex), ProbePackets(in).at(3));

    std::string text;
    // Decodes the subtitle track to SRT text on standard output, to read the cue timings.
    RunCommand("ffmpeg -nostdin -v error -i " + ShellQuote(out) + " -map 0:s -f srt -", &text);
    EXPECT_NE(text.find("Hello"), std::string::npos) << text;
    EXPECT_NE(text.find("World"), std::string::npos) << text;
    // Each cue still lasts one second and the second starts one second after
    // the first (the whole file may be shifted by the source's start time).
    int h[4], m[4], sec[4], ms[4];
    // "\n2\n" finds the number line of the second cue; the leading space in the second format
    // skips that newline.
    const auto second = text.find("\n2\n");
    ASSERT_NE(second, std::string::npos) << text;
    ASSERT_EQ(std::sscanf(text.c_str(), "1 %d:%d:%d,%d --> %d:%d:%d,%d", &h[0], &m[0], &sec[0], &ms[0], &h[1], &m[1],
                          &sec[1], &ms[1]), 8) << text;
    ASSERT_EQ(std::sscanf(text.c_str() + second, " 2 %d:%d:%d,%d --> %d:%d:%d,%d", &h[2], &m[2], &sec[2], &ms[2],
                          &h[3], &m[3], &sec[3], &ms[3]), 8) << text;
    int t[4];
    // Converts h:m:s,ms to milliseconds; for example, 0:00:01,000 gives ((0*60+0)*60+1)*1000+0 =
    // 1000.
    for (int i = 0; i < 4; ++i) t[i] = ((h[i] * 60 + m[i]) * 60 + sec[i]) * 1000 + ms[i];
    EXPECT_EQ(t[1] - t[0], 1000);
    EXPECT_EQ(t[2] - t[0], 1000);
    EXPECT_EQ(t[3] - t[2], 1000);
    // The first cue must start within 100 ms of zero.
    EXPECT_LT(t[0], 100);
}

TEST(TranscodeCopy, BitstreamFilterRewritesCopiedPackets)
{
    // dump_extra puts the stream header in front of every key frame.
    TempDir dir;
    const std::string in = FixturePath(Fixture::Mp4);
    const std::string out = dir.file("extra.mkv");
    const TJobResult r = RunJob(Job(in, out, "vcodec=copy\nan=1\nvbsf=dump_extra"));
    ASSERT_TRUE(r.Created) << r.CreateError;
    ASSERT_TRUE(r.Finished) << r.ErrorMessage;
    // ffprobe's extradata_size of the source video is the number of bytes dump_extra adds to a key
    // frame.
    const int extradata = StreamsOf(Probe(in), "video")[0]["extradata_size"].toInt();
    ASSERT_GT(extradata, 0);
    const auto before = ProbePackets(in).at(0);
    const auto after = ProbePackets(out).at(0);
    ASSERT_EQ(before.size(), after.size());
    // The first packet is a key frame, so it must grow by exactly the header's size.
    EXPECT_EQ(after[0], before[0] + extradata);
    int grown = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_TRUE(after[i] == before[i] || after[i] == before[i] + extradata) << "packet " << i;
        grown += after[i] != before[i];
    }
    // At least two grown packets shows the header went in front of later key frames as well; fewer
    // than all packets shows other frames were left alone.
    EXPECT_GE(grown, 2);  // every key frame, not only the first
    EXPECT_LT(grown, static_cast<int>(before.size()));
}

}  // namespace
}  // namespace quorvia::test
