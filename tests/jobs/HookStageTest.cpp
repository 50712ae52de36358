// The hook stage of the video path: a job's effects run on a thread of their
// own beside the conversion, and what comes out is what came out with the
// hooks on the conversion thread, frame for frame.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/TranscodeTestSupport.h"
#include "engine/VideoTestSupport.h"
#include "engine/transcode/video/VideoOutput.h"
#include "jobs/ConversionHook.h"
#include "media/FastConversion.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

namespace quorvia::test {
namespace {

// Deterministic encoder, so equal pictures give equal files.
const char* kOptions = "vcodec=mpeg4\nqscale=2\nan=1";

struct THookSeen {
    int FrameNumber;
    int64_t Pts;
    bool operator==(const THookSeen&) const = default;
};

struct TRun {
    TJobResult Result;
    std::vector<std::string> Hashes;
    std::vector<THookSeen> Seen;
    bool OnTaskThread = true;  // every hook call ran on the conversion thread
};

// Turns the stage off for a test's life and back on afterwards.
struct TStageSwitch {
    explicit TStageSwitch(bool on) { transcode::SetHookStageEnabled(on); }
    ~TStageSwitch() { transcode::SetHookStageEnabled(true); }
};

// The same for the fast conversions to BGR and back.
struct TFastSwitch {
    explicit TFastSwitch(bool on) { SetFastConversionEnabled(on); }
    ~TFastSwitch() { SetFastConversionEnabled(true); }
};

class HookStageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QImage mark(40, 24, QImage::Format_RGB888);
        mark.fill(QColor(200, 40, 90));
        ASSERT_TRUE(mark.save(QString::fromStdString(dir.file("mark.bmp")), "BMP"));
        fx.Brightness = 300;
        fx.Contrast = 20;
        fx.Saturation = 300;
        fx.Exposure = 20;
        fx.WaterText = "Quorvia";
        fx.WaterTextX = 16;
        fx.WaterTextY = 12;
        fx.WaterImage = dir.file("mark.bmp");
        fx.WaterImageX = 224;
        fx.WaterImageY = 168;
    }

    // Converts the fixture with the job's effects, the stage on or off.
    TRun Convert(bool stage, const std::string& name, const std::string& extra,
                 const std::function<void(TCustomFFmpeg&, THookInfo&)>& also = nullptr,
                 const std::string& source = FixturePath(Fixture::Mp4))
    {
        TStageSwitch stageSwitch(stage);
        TJobEffectsTable table({fx});
        TConversionHook hook(table);
        TRun run;
        const std::thread::id caller = std::this_thread::get_id();
        const std::string out = dir.file(name + ".mp4");
        run.Result = RunJob(Job(source, out, std::string(kOptions) + "\n" + extra,
                                [&](TCustomFFmpeg& t) {
                                    t.Control().OnHook = [&](TCustomFFmpeg& self, THookInfo& info) {
                                        run.Seen.push_back({info.FrameNumber, info.PTS});
                                        if (std::this_thread::get_id() != caller) run.OnTaskThread = false;
                                        hook.Process(info);
                                        if (also) also(self, info);
                                    };
                                }));
        run.Hashes = FrameHashes(out);
        return run;
    }

    TempDir dir;
    TJobEffects fx;
};

TEST_F(HookStageTest, EffectsComeOutAsOnTheConversionThread)
{
    const struct {
        const char* Name;
        const char* Extra;
    } cases[] = {{"plain", ""}, {"deinterlaced", "deinterlace=1"}, {"resized", "s=160x120"}};
    for (const auto& c : cases) {
        const TRun inline_ = Convert(false, std::string(c.Name) + "-inline", c.Extra);
        const TRun staged = Convert(true, std::string(c.Name) + "-staged", c.Extra);
        ASSERT_TRUE(inline_.Result.Finished) << c.Name << ": " << inline_.Result.ErrorMessage;
        ASSERT_TRUE(staged.Result.Finished) << c.Name << ": " << staged.Result.ErrorMessage;
        EXPECT_TRUE(inline_.OnTaskThread) << c.Name;
        EXPECT_FALSE(staged.OnTaskThread) << c.Name << ": the hooks did not run on the stage";
        ASSERT_EQ(inline_.Hashes.size(), 50u) << c.Name;
        EXPECT_EQ(staged.Hashes, inline_.Hashes) << c.Name;
        EXPECT_EQ(staged.Seen, inline_.Seen) << c.Name;
        for (size_t i = 0; i < staged.Seen.size(); ++i)
            EXPECT_EQ(staged.Seen[i].FrameNumber, static_cast<int>(i) + 1) << c.Name;
    }
}

// The fast conversions of the picture to BGR for the effects and back give
// the scaler's bytes for every colour set-up a source brings.
TEST_F(HookStageTest, TheFastConversionsGiveTheScalersBytes)
{
    const std::string lavfi = "-f lavfi -i testsrc2=size=320x240:rate=25:duration=1 ";
    const struct {
        const char* Name;
        std::string Source;
    } cases[] = {
        {"untagged", FixturePath(Fixture::Mp4)},
        {"bt709", CachedFixture("hook-bt709.mkv", lavfi + "-c:v mpeg4 -q:v 2 -pix_fmt yuv420p -colorspace bt709 "
                                                          "-color_primaries bt709 -color_trc bt709")},
        {"full-range", CachedFixture("hook-full-range.mkv", lavfi + "-c:v mjpeg -q:v 2 -pix_fmt yuvj420p")},
        {"bt2020", CachedFixture("hook-bt2020.mkv", lavfi + "-c:v mpeg4 -q:v 2 -pix_fmt yuv420p -colorspace "
                                                            "bt2020nc -color_primaries bt2020 -color_trc bt709")},
    };
    for (const auto& c : cases) {
        TRun scaler, fast;
        {
            TFastSwitch off(false);
            scaler = Convert(true, std::string(c.Name) + "-scaler", "", nullptr, c.Source);
        }
        fast = Convert(true, std::string(c.Name) + "-fast", "", nullptr, c.Source);
        ASSERT_TRUE(scaler.Result.Finished) << c.Name << ": " << scaler.Result.ErrorMessage;
        ASSERT_TRUE(fast.Result.Finished) << c.Name << ": " << fast.Result.ErrorMessage;
        ASSERT_FALSE(scaler.Hashes.empty()) << c.Name;
        EXPECT_EQ(fast.Hashes, scaler.Hashes) << c.Name;
    }
}

// A hook that stops the task (with or without waiting for it) while its
// picture is on the stage: nothing from that picture on is encoded, as on
// the conversion thread, and the output decodes cleanly.
TEST_F(HookStageTest, AStopFromTheHookEndsTheRunAsOnTheConversionThread)
{
    for (const bool wait : {false, true}) {
        const auto stopAtTen = [wait](TCustomFFmpeg& self, THookInfo& info) {
            if (info.FrameNumber == 10) self.Stop(wait);
        };
        const std::string name = wait ? "stop-wait" : "stop";
        const TRun inline_ = Convert(false, name + "-inline", "", stopAtTen);
        const TRun staged = Convert(true, name + "-staged", "", stopAtTen);
        EXPECT_FALSE(inline_.Result.Finished) << wait;
        EXPECT_FALSE(staged.Result.Finished) << wait;
        EXPECT_EQ(inline_.Hashes.size(), 9u) << wait;
        EXPECT_EQ(staged.Hashes, inline_.Hashes) << wait;
        EXPECT_TRUE(DecodesCleanly(dir.file(name + "-staged.mp4"))) << wait;
    }
}

}  // namespace
}  // namespace quorvia::test

namespace quorvia::test {
namespace {

// An output that cannot be written ends the task while a picture is still on
// the hook stage: the task's state outlives the stage's work.
TEST_F(HookStageTest, AWriteFailureWhileAPictureIsOnTheStageEndsTheTaskCleanly)
{
    const std::string source = FixturePath(Fixture::Mp4);
    TFileSizeLimit limit(16 * 1024);
    const auto slow = [](TCustomFFmpeg&, THookInfo&) { std::this_thread::sleep_for(std::chrono::milliseconds(15)); };
    const TRun run = Convert(true, "too-large", "", slow, source);
    EXPECT_FALSE(run.Result.Finished);
    EXPECT_NE(run.Result.ErrorMessage.find("File too large"), std::string::npos) << run.Result.ErrorMessage;
    EXPECT_LT(run.Seen.size(), 50u);
}

}  // namespace
}  // namespace quorvia::test
