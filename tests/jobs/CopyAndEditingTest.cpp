// The copy-streams and editing profiles through quorvia-batch: what comes out
// is judged by ffprobe and by the packets' checksums (ffmpeg's framemd5).
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "jobs/StreamCopy.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

namespace quorvia::test {
namespace {

namespace fs = std::filesystem;

int Batch(const std::string& args, std::string* out)
{
    return RunCommand("true | HOME=" + ShellQuote(fs::temp_directory_path().string()) + " " +
                          ShellQuote(QUORVIA_BATCH_CLI) + " " + args + " 2>&1",
                      out);
}

// 4 s of H.264 (a key frame each second, B-frames) with AAC, a second sound
// track in Vorbis and SubRip subtitles, in Matroska.
std::string MultiTrackSource()
{
    // Written by each test process for itself: tests run side by side.
    const std::string srt =
        (fs::temp_directory_path() / ("quorvia-copy-subtitles-" + std::to_string(getpid()) + ".srt")).string();
    std::ofstream(srt) << "1\n00:00:00,500 --> 00:00:01,500\nOne\n\n2\n00:00:02,000 --> 00:00:03,000\nTwo\n";
    return CachedFixture("copy-source.mkv",
                         "-f lavfi -i testsrc2=size=640x360:rate=25:duration=4 "
                         "-f lavfi -i sine=frequency=440:duration=4 -f lavfi -i sine=frequency=660:duration=4 "
                         "-i " + ShellQuote(srt) + " -map 0 -map 1 -map 2 -map 3 -c:v libx264 -g 25 -bf 2 "
                         "-c:a:0 aac -c:a:1 libvorbis -c:s srt");
}

// The checksums of one stream's packets (copied = true) or of its decoded
// pictures or sound, in order.
std::vector<std::string> Sums(const std::string& file, int stream, bool copied = true)
{
    std::string out;
    RunCommand("ffmpeg -nostdin -v error -i " + ShellQuote(file) + " -map 0:" + std::to_string(stream) +
                   (copied ? " -c copy" : "") + " -f framemd5 -",
               &out);
    std::vector<std::string> sums;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        // stream, dts, pts, duration, size, hash[, side data]
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 6 && std::getline(fields, field, ','); ++i) {
        }
        sums.push_back(field);
    }
    return sums;
}

std::vector<std::string> Kinds(const QJsonObject& probe)
{
    std::vector<std::string> kinds;
    for (const auto& s : probe["streams"].toArray())
        kinds.push_back(s.toObject()["codec_type"].toString().toStdString() + ":" +
                        s.toObject()["codec_name"].toString().toStdString());
    return kinds;
}

TEST(CopyStreams, EveryContainerCopiesWhatItHoldsAndConvertsTheRest)
{
    const struct {
        int Code;
        const char* Ext;
        std::vector<std::string> Streams;  // in the output's order
        const char* Note;
    } cases[] = {
        {2600, "mp4", {"video:h264", "audio:aac", "subtitle:mov_text", "audio:aac"},
         "Streams: 2 copied; subtitle 1 converted: subrip \xE2\x86\x92 mov_text; audio 2 converted: vorbis "
         "\xE2\x86\x92 aac"},
        {2601, "mkv", {"video:h264", "audio:aac", "subtitle:subrip", "audio:vorbis"}, "Streams: all 4 copied"},
        {2602, "mov", {"video:h264", "audio:aac", "subtitle:mov_text", "audio:aac"},
         "Streams: 2 copied; subtitle 1 converted: subrip \xE2\x86\x92 mov_text; audio 2 converted: vorbis "
         "\xE2\x86\x92 aac"},
        {2603, "ts", {"video:h264", "audio:aac", "audio:aac"},
         "Streams: 2 copied; audio 2 converted: vorbis \xE2\x86\x92 aac; subtitle 1 left out: subrip has no place "
         "in this container"},
    };
    const std::string source = MultiTrackSource();
    const std::vector<std::string> video = Sums(source, 0), audio = Sums(source, 1);
    const std::vector<std::string> pictures = Sums(source, 0, false), sound = Sums(source, 1, false);
    ASSERT_EQ(video.size(), 100u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        TempDir dir;
        std::string text;
        ASSERT_EQ(Batch("--profile " + std::to_string(c.Code) + " --out " + ShellQuote(dir.path().string()) + " " +
                            ShellQuote(source),
                        &text),
                  0)
            << text;
        const std::string output = dir.file(std::string("copy-source_(new).") + c.Ext);
        EXPECT_NE(text.find(c.Note), std::string::npos) << text;
        EXPECT_EQ(Kinds(Probe(output)), c.Streams);
        // Bit for bit: the same packets, all of them, in the same order.
        // MPEG-TS frames them in its own way (start codes, ADTS headers):
        // there the decoded pictures and sound are the same.
        if (std::string(c.Ext) == "ts") {
            EXPECT_EQ(Sums(output, 0, false), pictures);
            EXPECT_EQ(Sums(output, 1, false), sound);
        } else {
            EXPECT_EQ(Sums(output, 0), video);
            EXPECT_EQ(Sums(output, 1), audio);
        }
        std::string decoded;
        EXPECT_EQ(RunCommand("ffmpeg -nostdin -v error -i " + ShellQuote(output) + " -map 0:v -map 0:a -f null - 2>&1", &decoded), 0);
        EXPECT_EQ(decoded, "");
    }
}

// A trim starts at the key frame at or before its start and ends where it
// ends; no picture after the cut refers to one left out.
TEST(CopyStreams, TrimStartsAtTheKeyFrameBefore)
{
    const std::string source = MultiTrackSource();
    const std::vector<std::string> video = Sums(source, 0);
    TempDir dir;
    std::string text;
    ASSERT_EQ(Batch("--profile 2601 --trim 1.4,1.2 --out " + ShellQuote(dir.path().string()) + " " + ShellQuote(source), &text), 0)
        << text;
    const std::string output = dir.file("copy-source_(new).mkv");
    const std::vector<std::string> cut = Sums(output, 0);
    ASSERT_FALSE(cut.empty());
    // Frame 25 (1 s) is the key frame before 1.4 s; the cut ends at 2.6 s.
    ASSERT_GE(video.size(), 25u + cut.size());
    EXPECT_EQ(std::vector<std::string>(video.begin() + 25, video.begin() + 25 + static_cast<long>(cut.size())), cut);
    EXPECT_NEAR(static_cast<double>(cut.size()), 40, 2);  // 1.6 s at 25 frames/s
    std::string decoded;
    EXPECT_EQ(RunCommand("ffmpeg -nostdin -v error -i " + ShellQuote(output) + " -f null - 2>&1", &decoded), 0);
    EXPECT_EQ(decoded, "");
}

TEST(CopyStreams, PlanKeepsTheOrderOfEachKind)
{
    using K = TStreamKind;
    const std::vector<TSourceStream> streams = {
        {0, K::Audio, "mp3"}, {1, K::Video, "mpeg4"}, {2, K::Subtitle, "hdmv_pgs_subtitle", true},
        {3, K::Audio, "flac"}, {4, K::Other, "ttf"}, {5, K::Video, "wmv3"}};
    const TCopyPlan mp4 = PlanStreamCopy("mp4", streams);
    std::vector<std::string> got;
    for (const TCopyStream& s : mp4.Streams) got.push_back(std::to_string(s.Source.Index) + ":" + s.Encoder);
    EXPECT_EQ(got, (std::vector<std::string>{"1:copy", "0:copy", "5:libx264", "3:copy"}));
    ASSERT_EQ(mp4.LeftOut.size(), 2u);
    EXPECT_EQ(mp4.LeftOut[0].Index, 2);  // pictures cannot become text
    EXPECT_EQ(mp4.LeftOut[1].Index, 4);

    TOutputOptions O;
    InitOutputOptions(O);
    ApplyCopyPlan(mp4, "mp4", 1500000, O);
    EXPECT_EQ(O.VideoCodec, "copy");
    EXPECT_EQ(O.AudioCodec, "copy");
    EXPECT_TRUE(O.DisableSubtitle);
    EXPECT_EQ(O.VideoBitrate, 1500000);  // the converted picture keeps the source's rate
    EXPECT_EQ(O.ExtOptions, "map=0:1\nmap=0:0\nmap=0:5\nmap=0:3\nvcodec=libx264\nnewvideo=1\nacodec=copy\nnewaudio=1");

    // MPEG-TS holds picture subtitles of its own kind only, and no text.
    const TCopyPlan ts = PlanStreamCopy("mpegts", {{0, K::Video, "h264"}, {1, K::Subtitle, "dvb_subtitle", true},
                                                   {2, K::Subtitle, "ass"}});
    ASSERT_EQ(ts.Streams.size(), 2u);
    EXPECT_EQ(ts.Streams[1].Encoder, "copy");
    ASSERT_EQ(ts.LeftOut.size(), 1u);
    EXPECT_EQ(ts.LeftOut[0].Index, 2);
}

// What editing programs look for: the codec and its profile, 4:2:2, a key
// frame for every picture, 24-bit PCM, and every source picture.
TEST(EditingProfiles, IntraFramesInTheirProfileWithPcm)
{
    const struct {
        int Code;
        const char* Codec;
        const char* Profile;
        const char* PixelFormat;
    } cases[] = {
        {2700, "prores", "Standard", "yuv422p10le"},
        {2701, "prores", "HQ", "yuv422p10le"},
        {2702, "dnxhd", "DNXHR SQ", "yuv422p"},
        {2703, "dnxhd", "DNXHR HQ", "yuv422p"},
    };
    // 29.97 frames/s, as a camera gives, and an odd frame count.
    const std::string source = CachedFixture("editing-source.mp4",
                                             "-f lavfi -i testsrc2=size=640x360:rate=30000/1001:duration=1.5 "
                                             "-f lavfi -i sine=duration=1.5:sample_rate=48000 -c:v libx264 -c:a aac");
    const int sourceFrames =
        Probe(source, "-count_frames")["streams"].toArray()[0].toObject()["nb_read_frames"].toString().toInt();
    ASSERT_GT(sourceFrames, 40);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        TempDir dir;
        std::string text;
        ASSERT_EQ(Batch("--profile " + std::to_string(c.Code) + " --out " + ShellQuote(dir.path().string()) + " " +
                            ShellQuote(source),
                        &text),
                  0)
            << text;
        const std::string output = dir.file("editing-source_(new).mov");
        const QJsonObject probe = Probe(output, "-count_frames");
        EXPECT_EQ(probe["format"].toObject()["format_name"].toString(), "mov,mp4,m4a,3gp,3g2,mj2");
        QJsonObject v, a;
        for (const auto& s : probe["streams"].toArray())
            (s.toObject()["codec_type"].toString() == "video" ? v : a) = s.toObject();
        EXPECT_EQ(v["codec_name"].toString().toStdString(), c.Codec);
        EXPECT_EQ(v["profile"].toString().toStdString(), c.Profile);
        EXPECT_EQ(v["pix_fmt"].toString().toStdString(), c.PixelFormat);
        EXPECT_EQ(v["width"].toInt(), 640);
        EXPECT_EQ(v["r_frame_rate"].toString(), "30000/1001");
        EXPECT_EQ(v["nb_read_frames"].toString().toInt(), sourceFrames);
        EXPECT_EQ(a["codec_name"].toString(), "pcm_s24le");
        EXPECT_EQ(a["sample_rate"].toString(), "48000");
        std::string flags;
        RunCommand("ffprobe -v error -select_streams v -show_entries packet=flags -of csv=p=0 " + ShellQuote(output),
                   &flags);
        EXPECT_EQ(std::count(flags.begin(), flags.end(), 'K'), sourceFrames);
    }
}

}  // namespace
}  // namespace quorvia::test

namespace quorvia::test {
namespace {

// Fitting a size: what ffprobe reads of the file against the target, from
// -8 % to +2 % (a file over an upload limit is a failed job).
TEST(TargetSize, FilesLandJustUnderTheirTarget)
{
    // Pictures with grain, sound with noise: content the encoders must
    // spend their bits on, as a film does.
    const auto source = [](int seconds) {
        return CachedFixture("size-source-" + std::to_string(seconds) + "s.mp4",
                             "-f lavfi -i testsrc2=size=480x270:rate=25:duration=" + std::to_string(seconds) +
                                 ",noise=alls=12:allf=t -f lavfi -i anoisesrc=color=pink:amplitude=0.1:duration=" +
                                 std::to_string(seconds) + " -c:v libx264 -crf 16 -c:a aac -b:a 192k -ac 2");
    };
    const struct {
        int Code;
        int Seconds;
        double Megabytes;
        const char* Ext;
        const char* Codec;
        const char* Trim;  // "" for the whole file
    } cases[] = {
        {2200, 10, 1.5, "mkv", "h264", ""},   // x264, two passes
        {2302, 10, 1.5, "mp4", "mpeg4", ""},  // MPEG-4 Part 2, two passes
        {2500, 10, 1.5, "mp4", "hevc", ""},   // x265, one pass
        {2502, 10, 1.0, "webm", "vp9", ""},   // VP9, two passes
        {2200, 30, 2.5, "mkv", "h264", ""},
        {2200, 30, 1.0, "mkv", "h264", " --trim 12.5,10"},  // the trimmed length counts
    };
    const auto passLogs = [] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
            n += e.path().filename().string().rfind("quorvia-pass-", 0) == 0;
        return n;
    };
    const int logsBefore = passLogs();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Code) + " " + std::to_string(c.Seconds) + " s " + std::to_string(c.Megabytes) +
                     " MB" + c.Trim);
        TempDir dir;
        std::string text;
        ASSERT_EQ(Batch("--profile " + std::to_string(c.Code) + " --size-mb " + std::to_string(c.Megabytes) + c.Trim +
                            " --out " + ShellQuote(dir.path().string()) + " " + ShellQuote(source(c.Seconds)),
                        &text),
                  0)
            << text;
        const std::string output =
            dir.file("size-source-" + std::to_string(c.Seconds) + "s_(new)." + std::string(c.Ext));
        const QJsonObject probe = Probe(output);
        EXPECT_EQ(probe["streams"].toArray()[0].toObject()["codec_name"].toString().toStdString(), c.Codec);
        const double size = probe["format"].toObject()["size"].toString().toDouble();
        const double error = size / (c.Megabytes * 1e6) - 1;
        std::printf("size: profile %d  %2d s%s  target %.1f MB  result %.3f MB  error %+.1f %%\n", c.Code, c.Seconds,
                    c.Trim, c.Megabytes, size / 1e6, error * 100);
        EXPECT_GE(error, -0.08);
        EXPECT_LE(error, 0.02);
    }
    EXPECT_EQ(passLogs(), logsBefore) << "the two passes' statistics are removed";
}

}  // namespace
}  // namespace quorvia::test
