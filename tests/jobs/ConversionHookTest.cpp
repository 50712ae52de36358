// The conversion hook: job lookup by task index, untouched frames, and
// failures that leave a frame untreated while the run goes on.
#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "effects/EffectsTestSupport.h"
#include "jobs/ConversionHook.h"
#include "effects/JobEffects.h"
#include "support/TempDir.h"

namespace quorvia::test {
namespace {

// One error as passed to the hook's report callback: the engine task index it came from and the
// message text.
struct TError {
    int32_t task;
    std::string text;
};

class ConversionHookTest : public ::testing::Test {
protected:
    // The frame gets a fixed pattern and `original` keeps a copy of it, so every run and every
    // expected picture starts from the same pixels.
    void SetUp() override
    {
        frame.SetSize(64, 48);
        FillPattern(frame, 12);
        original.SetSize(64, 48);
        original.CopyFrom(frame);
    }

    // Runs the hook on a copy of the original frame for one task.
    THookInfo Run(TConversionHook& hook, int32_t task)
    {
        // The hook changes `frame` in place, so it is reset first; otherwise a second run would
        // stack the effects on the first run's result.
        frame.CopyFrom(original);
        THookInfo info;
        info.TaskIndex = task;
        info.Bitmap = &frame;
        // Each run gets the next frame number, starting at 1 for the first run in a test.
        info.FrameNumber = ++frames;
        // Every run, failing ones included, must not throw and must not set StopHook: a bad frame
        // is reported through the callback while the run goes on.
        EXPECT_NO_THROW(hook.Process(info));
        EXPECT_FALSE(info.StopHook);
        return info;
    }

    void SaveBmp(const std::string& path, QColor colour)
    {
        QImage image(16, 16, QImage::Format_RGB888);
        image.fill(colour);
        // ASSERT_TRUE inside this void helper only leaves the helper, so the calling test carries
        // on even if the save failed.
        ASSERT_TRUE(image.save(QString::fromStdString(path), "BMP"));
    }

    TConversionHook MakeHook(const IJobEffectsSource& jobs)
    {
        // The callback captures `this` and appends to `errors`, so the hook must not outlive the
        // fixture.
        return TConversionHook(jobs, [this](int32_t task, const std::string& text) { errors.push_back({task, text}); });
    }

    BgrPicture frame, original;
    std::vector<TError> errors;
    int frames = 0;
    TempDir dir;
};

TEST_F(ConversionHookTest, NoChangeLeavesFrameAndAsksForNoCopy)
{
    TJobEffects initial;
    initial.ProcessText = true;
    // The job has ProcessText set but no effect values: the hook leaves the pixels alone and
    // reports Update false, so nothing is copied back.
    const TJobEffectsTable jobs({initial});
    TConversionHook hook = MakeHook(jobs);
    const THookInfo info = Run(hook, 0);
    EXPECT_FALSE(info.Update);
    EXPECT_TRUE(SameBytes(frame, original));
    EXPECT_TRUE(errors.empty());
}

// Job map [row 0, row 2] of three rows: engine task 1 is list row 2.
TEST_F(ConversionHookTest, EachTaskGetsItsOwnJob)
{
    TJobEffects first, third;
    first.Exposure = 80;
    third.Saturation = 0;
    third.Brightness = 256;
    const TJobEffectsTable jobs({first, third});
    TConversionHook hook = MakeHook(jobs);

    // Going back to task 0 after task 1 checks that each frame uses its own task's job, with no
    // settings left over from the frame before.
    for (int32_t task : {0, 1, 0}) {
        const THookInfo info = Run(hook, task);
        EXPECT_TRUE(info.Update);
        BgrPicture want(64, 48);
        want.CopyFrom(original);
        // The expected picture comes from applying the same job's effects directly to a fresh copy
        // of the original.
        ApplyJobEffects(want, task == 0 ? first : third, nullptr);
        EXPECT_TRUE(SameBytes(frame, want)) << task;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(ConversionHookTest, UnknownTaskUntreatedAndReported)
{
    TJobEffects fx;
    fx.Contrast = 50;
    const TJobEffectsTable jobs({fx});
    TConversionHook hook = MakeHook(jobs);
    // Task 1 lies past the one-entry table and -1 is negative: both are reported, and only the
    // first message is checked word for word.
    for (int32_t task : {1, -1}) {
        const THookInfo info = Run(hook, task);
        EXPECT_FALSE(info.Update);
        EXPECT_TRUE(SameBytes(frame, original));
    }
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].text, "No job for task 1");
}

TEST_F(ConversionHookTest, MissingPictureLeavesFrameUntreatedAndRunGoesOn)
{
    TJobEffects fx;
    fx.WaterText = "text too";
    fx.WaterFont.Size = 20;
    fx.Brightness = 400;
    // The path is in the temporary directory, and no file exists there yet.
    fx.WaterImage = dir.file("mark.bmp");
    fx.WaterImageAlpha = 256;
    const TJobEffectsTable jobs({fx});
    TConversionHook hook = MakeHook(jobs);

    // Missing: no colour pass, no text either, nothing copied back.
    THookInfo info = Run(hook, 0);
    EXPECT_FALSE(info.Update);
    EXPECT_TRUE(SameBytes(frame, original));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].task, 0);
    EXPECT_EQ(errors[0].text, "Cannot open watermark picture: " + fx.WaterImage);

    // The file appears: the next frame is treated from scratch.
    SaveBmp(fx.WaterImage, Qt::red);
    info = Run(hook, 0);
    EXPECT_TRUE(info.Update);
    // Pixels are in BGR order, so {0, 0, 255} is pure red. At alpha 256 the picture's pixel
    // replaces the frame's pixel at (1, 1).
    EXPECT_EQ(PixelAt(frame, 1, 1), (TBgr{0, 0, 255}));
    // The far corner (60, 45) still differs from the original because the brightness pass has run.
    EXPECT_NE(PixelAt(frame, 60, 45), PixelAt(original, 60, 45));

    // Deleted during the run: the following frames come out untreated again.
    std::filesystem::remove(fx.WaterImage);
    info = Run(hook, 0);
    EXPECT_FALSE(info.Update);
    EXPECT_TRUE(SameBytes(frame, original));
    // The deletion adds exactly one report to the earlier missing-file error.
    EXPECT_EQ(errors.size(), 2u);

    // Not a bitmap at all.
    std::ofstream(fx.WaterImage) << "not a picture";
    info = Run(hook, 0);
    EXPECT_FALSE(info.Update);
    EXPECT_TRUE(SameBytes(frame, original));
    EXPECT_EQ(errors.back().text, "Watermark picture is not a readable bitmap: " + fx.WaterImage);
}

TEST_F(ConversionHookTest, ReplacedPictureShowsOnNextFrame)
{
    TJobEffects fx;
    fx.WaterImage = dir.file("mark.bmp");
    fx.WaterImageAlpha = 256;
    const TJobEffectsTable jobs({fx});
    TConversionHook hook = MakeHook(jobs);

    SaveBmp(fx.WaterImage, Qt::red);
    Run(hook, 0);
    EXPECT_EQ(PixelAt(frame, 1, 1), (TBgr{0, 0, 255}));
    Run(hook, 0);  // from the cache
    EXPECT_EQ(PixelAt(frame, 1, 1), (TBgr{0, 0, 255}));

    // Another picture under the same name (new time stamp or size).
    const auto stamp = std::filesystem::last_write_time(fx.WaterImage);
    SaveBmp(fx.WaterImage, Qt::blue);
    // Both pictures are 16x16 RGB888, so they have the same size. Moving the time stamp one second
    // ahead makes the replacement visible even if the file system keeps the same stamp for both
    // saves.
    std::filesystem::last_write_time(fx.WaterImage, stamp + std::chrono::seconds(1));
    Run(hook, 0);
    // {255, 0, 0} is blue in BGR order, so the new picture was read instead of the cached red one.
    EXPECT_EQ(PixelAt(frame, 1, 1), (TBgr{255, 0, 0}));
}

TEST_F(ConversionHookTest, NoBitmapNothingToDo)
{
    const TJobEffectsTable jobs({TJobEffects{}});
    TConversionHook hook = MakeHook(jobs);
    // The info is left at its defaults, with no bitmap set.
    THookInfo info;
    EXPECT_NO_THROW(hook.Process(info));
    EXPECT_FALSE(info.Update);
}

// Several conversion threads at once (a parallel batch) share one hook.
TEST_F(ConversionHookTest, ThreadsShareTheHook)
{
    TJobEffects fx;
    fx.Exposure = 30;
    fx.WaterImage = dir.file("mark.bmp");
    SaveBmp(fx.WaterImage, Qt::white);
    fx.WaterImageStyle = 2;
    // Two identical jobs let both threads be checked against the single expected picture `want`.
    const TJobEffectsTable jobs({fx, fx});
    TConversionHook hook = MakeHook(jobs);
    BgrPicture want(64, 48);
    want.CopyFrom(original);
    ApplyJobEffects(want, fx);

    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int32_t task : {0, 1}) {
        // Each thread has its own picture and shares only the hook, the counter and the error
        // list.
        threads.emplace_back([&, task] {
            BgrPicture mine(64, 48);
            for (int n = 0; n < 50; ++n) {
                mine.CopyFrom(original);
                THookInfo info;
                info.TaskIndex = task;
                info.Bitmap = &mine;
                hook.Process(info);
                if (!info.Update || !SameBytes(mine, want)) ++wrong;
            }
        });
    }
    for (auto& t : threads) t.join();
    // Zero means all 100 frames, 50 per thread, came out updated and matching `want`.
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace quorvia::test
