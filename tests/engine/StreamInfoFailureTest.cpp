// An input whose stream parameters cannot be found is refused whatever the
// verbosity; only the log line depends on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "FileTestSupport.h"
#include "engine/task/CustomFFmpeg.h"
#include "media/Loader.h"

namespace quorvia::test {
namespace {

namespace fs = std::filesystem;

// An MPEG-TS file with one H.264 stream whose payloads are all 0xff: the
// demuxer opens it, but no picture size or format can be found.
std::string UndecodableTs(const TempDir& dir)
{
    const std::string clean =
        CachedFixture("streaminfo-h264.ts", "-f lavfi -i testsrc=size=64x64:rate=25 -t 2 -c:v libx264 -f mpegts");
    std::string data = ReadFile(clean);
    constexpr size_t kPacket = 188;
    constexpr int kVideoPid = 0x100;
    for (size_t i = 0; i + kPacket <= data.size(); i += kPacket) {
        auto byte = [&](size_t k) { return static_cast<unsigned char>(data[i + k]); };
        if ((((byte(1) & 0x1f) << 8) | byte(2)) != kVideoPid) continue;
        const int control = (byte(3) >> 4) & 3;
        if (!(control & 1)) continue;  // no payload
        size_t payload = 4;
        if (control & 2) payload += 1 + byte(4);
        if (byte(1) & 0x40) payload += 9 + byte(payload + 8);  // the PES header stays
        for (size_t k = payload; k < kPacket; ++k) data[i + k] = static_cast<char>(0xff);
    }
    const std::string target = dir.file("undecodable.ts");
    std::ofstream(target, std::ios::binary) << data;
    return target;
}

TEST(StreamInfoFailure, RefusedAtEveryVerbosity)
{
    ASSERT_TRUE(FFLoader().Load(EngineLibraries())) << FFLoader().LastError();
    TempDir dir;
    const std::string input = UndecodableTs(dir);
    const std::string expected = input + ": could not find codec parameters";
    const struct {
        int Verbose;
        bool Logged;
    } cases[] = {{-1, false}, {0, true}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Verbose);
        FileLogCapture log;
        TCustomFFmpeg task;
        task.Options().Verbose = c.Verbose;
        EXPECT_FALSE(task.OpenInput(input));
        EXPECT_EQ(task.LastError(), expected);
        EXPECT_EQ(task.InputFileCount(), 0);
        EXPECT_EQ(log.Has(llVerbose, expected), c.Logged);
    }
}

}  // namespace
}  // namespace quorvia::test
