// Sources that cannot be read to their end (a network share that goes away
// mid-file) and sources with damaged packets: a failed read fails the task
// with the file, the position and the reason, and the output is kept only
// under its partial name; damaged packets are skipped and told once.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

#include "ComponentTestSupport.h"
#include "TranscodeTestSupport.h"
#include "engine/files/TaskFiles.h"
#include "support/TempDir.h"

namespace quorvia::test {
namespace {

namespace fs = std::filesystem;

// 12 s of MPEG-4 video and AAC sound: "mkv", "mp4" (index first) or
// "late.mkv" (time stamps from 5 s on).
std::string Source(const std::string& kind)
{
    static const std::string kArgs =
        "-f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 -t 12 "
        "-c:v mpeg4 -q:v 5 -g 25 -c:a aac -b:a 96k";
    const std::string extra = kind == "mp4" ? " -movflags +faststart" : kind == "late.mkv" ? " -output_ts_offset 5" : "";
    return CachedFixture("readfailure." + kind, kArgs + extra);
}

struct TPacket {
    int Stream = 0;
    double Time = 0;  // dts (else pts) in seconds
    int64_t Pos = -1;
    int Size = 0;
};

std::vector<TPacket> Packets(const std::string& file)
{
    std::string out;
    RunCommand("ffprobe -v error -show_entries packet=stream_index,dts_time,pts_time,pos,size -of json " +
                   ShellQuote(file),
               &out);
    std::vector<TPacket> packets;
    const auto start = out.find('{');
    if (start == std::string::npos) return packets;
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(out.substr(start))).object();
    for (const auto& v : root["packets"].toArray()) {
        const QJsonObject p = v.toObject();
        const QString time = p.contains("dts_time") ? p["dts_time"].toString() : p["pts_time"].toString();
        packets.push_back({p["stream_index"].toInt(), time.toDouble(), p["pos"].toString().toLongLong(),
                           p["size"].toString().toInt()});
    }
    return packets;
}

// The first byte of the file that holds a packet of `seconds` (from the
// file's start) or later: a read failing there cuts the source off just
// before that time.
int64_t OffsetOf(const std::string& file, double seconds)
{
    const double start = Probe(file)["format"].toObject()["start_time"].toString().toDouble();
    int64_t offset = INT64_MAX;
    for (const TPacket& p : Packets(file))
        if (p.Time - start >= seconds && p.Pos >= 0) offset = std::min(offset, p.Pos);
    EXPECT_NE(offset, INT64_MAX) << file;
    return offset;
}

// The storage fault for the inputs opened while it lives.
class TReadFaultScope {
public:
    explicit TReadFaultScope(int64_t failAt) { SetInputReadFaultForTests(TInputReadFault{failAt, AVERROR(EIO)}); }
    ~TReadFaultScope() { SetInputReadFaultForTests(std::nullopt); }
    TReadFaultScope(const TReadFaultScope&) = delete;
    TReadFaultScope& operator=(const TReadFaultScope&) = delete;
};

// Warning lines that tell skipped damaged packets, with their counts.
std::vector<long> DamagedCounts(const LogCapture& log)
{
    static const std::regex kLine(R"((\d+) damaged packets skipped)");
    std::vector<long> counts;
    for (const std::string& text : log.At(llWarning)) {
        std::smatch m;
        if (std::regex_match(text, m, kLine)) counts.push_back(std::stol(m[1]));
    }
    return counts;
}

// A source cut off mid-file fails its task with the file, the position on
// the input's own timeline and the reason; what was converted is finished
// and kept only under the partial name. A whole source still ends finished,
// also when read through the fault layer with the fault beyond its end.
TEST(ReadFailure, OnlyTheRealEndOfASourceFinishesTheTask)
{
    constexpr double kWhole = 0;        // no fault
    constexpr double kBeyondEnd = -1;   // through the layer, the fault beyond the end
    const struct {
        const char* Kind;       // the source (see Source)
        const char* InputOpts;  // options of the input record
        double CutAt;           // seconds from the source's start, or kWhole / kBeyondEnd
        bool PartialTaken;      // "out.partial.mkv" exists already
    } cases[] = {
        {"mkv", "", kWhole, false},
        {"mkv", "", kBeyondEnd, false},
        {"mkv", "", 8.5, false},
        {"mp4", "", 8.5, false},
        {"late.mkv", "", 8.5, false},  // the position counts from the input's start
        {"mp4", "ss=3", 8.5, false},   // the input's timeline, not the output's
        {"mkv", "", 8.5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Kind) + " " + c.InputOpts + " cut at " + std::to_string(c.CutAt) +
                     (c.PartialTaken ? " taken" : ""));
        const std::string source = Source(c.Kind);
        TempDir dir;
        const std::string out = dir.file("out.mkv");
        if (c.PartialTaken) std::ofstream(dir.file("out.partial.mkv")) << "an older partial";
        const std::string kept = dir.file(c.PartialTaken ? "out.partial-2.mkv" : "out.partial.mkv");

        LogCapture log;
        TJobResult r;
        {
            std::optional<TReadFaultScope> fault;
            if (c.CutAt == kBeyondEnd) fault.emplace(INT64_MAX);
            else if (c.CutAt > 0) fault.emplace(OffsetOf(source, c.CutAt));
            TJob job = Job(source, out, "vcodec=mpeg4\nacodec=aac");
            job.Inputs[0].Options = c.InputOpts;
            r = RunJob(job);
        }
        ASSERT_TRUE(r.Created) << r.CreateError;
        EXPECT_TRUE(DamagedCounts(log).empty());
        const double seek = c.InputOpts[0] ? 3.0 : 0.0;
        if (c.CutAt <= 0) {
            EXPECT_TRUE(r.Finished) << r.ErrorMessage;
            EXPECT_FALSE(r.ErrorOccurred);
            EXPECT_TRUE(DecodesCleanly(out));
            EXPECT_NEAR(DurationOf(Probe(out)), 12.0 - seek, 0.3);
            EXPECT_FALSE(fs::exists(kept));
            continue;
        }
        EXPECT_FALSE(r.Finished);
        EXPECT_TRUE(r.ErrorOccurred);
        EXPECT_EQ(r.ErrorMessage, source + ": Input/output error at 00:00:08");

        // Nothing under the name of a finished conversion; what was converted
        // is a whole file under the partial name.
        EXPECT_FALSE(fs::exists(out));
        ASSERT_TRUE(fs::exists(kept));
        EXPECT_TRUE(log.Has(llInfo, "The incomplete output was kept as " + kept));
        EXPECT_TRUE(DecodesCleanly(kept));
        EXPECT_NEAR(DurationOf(Probe(kept)), c.CutAt - seek, 1.0);
        if (c.PartialTaken) {
            EXPECT_EQ(FileText(dir.file("out.partial.mkv")), "an older partial");
        }
    }
}

// A copy of an MP4 source whose audio packets 100 to 109 are overwritten
// with noise (the container itself stays intact: MP4 positions are those of
// the packets' data).
std::string DamagedCopy(const TempDir& dir, const std::string& source, int* overwritten)
{
    const std::string target = dir.file("damaged" + fs::path(source).extension().string());
    fs::copy_file(source, target);
    std::fstream file(target, std::ios::in | std::ios::out | std::ios::binary);
    std::mt19937 noise(11);
    int audio = 0;
    *overwritten = 0;
    for (const TPacket& p : Packets(source)) {
        if (p.Stream != 1 || audio++ < 100 || *overwritten >= 10) continue;
        file.seekp(p.Pos);
        for (int k = 0; k < p.Size; ++k) file.put(static_cast<char>(noise() & 0xff));
        ++*overwritten;
    }
    return target;
}

TEST(ReadFailure, DamagedPacketsAreSkippedAndToldOnceAtTheEnd)
{
    TempDir dir;
    int overwritten = 0;
    const std::string source = DamagedCopy(dir, Source("mp4"), &overwritten);
    ASSERT_EQ(overwritten, 10);
    const std::string out = dir.file("out.mkv");
    LogCapture log;
    const TJobResult r = RunJob(Job(source, out, "vcodec=mpeg4\nacodec=aac"));
    ASSERT_TRUE(r.Created) << r.CreateError;
    EXPECT_TRUE(r.Finished) << r.ErrorMessage;
    EXPECT_FALSE(r.ErrorOccurred);
    const std::vector<long> counts = DamagedCounts(log);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_GT(counts[0], 0);
    EXPECT_LE(counts[0], overwritten);
    EXPECT_TRUE(DecodesCleanly(out));
}

// Through the component: the task's terminate record tells the failure.
TEST(ReadFailure, TheComponentReportsTheFailedReadInTheTerminateRecord)
{
    LoadEngine();
    const std::string source = Source("mkv");
    TempDir dir;
    const std::string out = dir.file("out.mp4");
    TRecordingComponent c;
    {
        TReadFaultScope fault(OffsetOf(source, 8.5));
        AddCheapTask(c, source, out);
    }
    c.StartTask(1);
    ASSERT_TRUE(c.WaitFinal());
    const TTerminateInfo info = c.TerminateOf(0);
    EXPECT_FALSE(info.Finished);
    EXPECT_TRUE(info.Exception);
    EXPECT_EQ(info.ExceptionMsg, source + ": Input/output error at 00:00:08");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(fs::exists(dir.file("out.partial.mp4")));
}

}  // namespace
}  // namespace quorvia::test
