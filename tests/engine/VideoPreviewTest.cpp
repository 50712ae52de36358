// Preview delivery: at most once per PreviewInterval, with the encoded
// picture; the previewer bit is cleared when its window is gone.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "TranscodeTestSupport.h"
#include "app/BgrPicture.h"
#include "support/TempDir.h"

namespace quorvia::test {
namespace {

using Clock = std::chrono::steady_clock;

// Records one preview delivery: when it arrived, plus the frame number, PTS, picture size and task
// index it carried. The loop below compares consecutive records.
struct TPreview {
    Clock::time_point At;
    int FrameNumber;
    int64_t Pts;
    int Width, Height;
    int TaskIndex;
};

// A hook that takes 10 ms per frame stretches the 50-frame run to about half a second.
void SlowHook(TCustomFFmpeg&, THookInfo& info)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // With Update false the hook reports the picture as unchanged, so the hook only adds delay and
    // leaves the encoded frames alone.
    info.Update = false;
}

TEST(VideoPreview, EventAtMostEveryInterval)
{
    TempDir dir;
    std::vector<TPreview> previews;
    int flagsAfter = -1;
    // s=160x120 makes the encoded picture smaller than the 320x240 source. The width and height
    // checks below therefore show that the preview carries the encoder's picture, not the decoded
    // one.
    const TJobResult r = RunJob(Job(FixturePath(Fixture::Mp4), dir.file("out.mp4"), "an=1\nvcodec=mpeg4\ns=160x120",
                                    [&](TCustomFFmpeg& t) {
                                        TRunControl& c = t.Control();
                                        // A nonzero TaskIndex is set here so each preview can be
                                        // checked to hand the same value back.
                                        c.TaskIndex = 3;
                                        c.OnHook = SlowHook;
                                        c.PreviewFlags = pfPreviewEvent;
                                        c.OnPreview = [&](TCustomFFmpeg& sender, const TPreviewInfo& info) {
                                            previews.push_back({Clock::now(), info.FrameNumber, info.PTS,
                                                                info.Bitmap->Width(), info.Bitmap->Height(),
                                                                info.TaskIndex});
                                            // Keeps the flags as the last callback saw them; the
                                            // final check expects pfPreviewEvent to still be set
                                            // after every delivery.
                                            flagsAfter = sender.Control().PreviewFlags;
                                        };
                                    }));
    ASSERT_TRUE(r.Finished) << r.ErrorMessage;
    // At least 0.5 s of frames: a first preview and a few more, each more
    // than the interval after the one before (checked below).
    ASSERT_GE(previews.size(), 3u);
    EXPECT_EQ(previews.front().FrameNumber, 1);
    EXPECT_EQ(previews.front().Pts, 0);
    for (size_t i = 0; i < previews.size(); ++i) {
        EXPECT_EQ(previews[i].Width, 160);  // the picture handed to the encoder
        EXPECT_EQ(previews[i].Height, 120);
        EXPECT_EQ(previews[i].TaskIndex, 3);
        if (i == 0) continue;
        EXPECT_GT(previews[i].FrameNumber, previews[i - 1].FrameNumber);
        // Each preview's PTS must match its frame number at 40000 per frame, within 1000. For
        // example, frame 6 is expected near 200000.
        EXPECT_NEAR(static_cast<double>(previews[i].Pts), (previews[i].FrameNumber - 1) * 40000.0, 1000.0);
        // Consecutive previews must be at least 95 ms apart by the steady clock, which is the
        // lower bound this test holds the preview interval to.
        EXPECT_GE(previews[i].At - previews[i - 1].At, std::chrono::milliseconds(95));
    }
    EXPECT_EQ(flagsAfter, pfPreviewEvent);
}

TEST(VideoPreview, PreviewerBitClearedWhenTheWindowIsGone)
{
    struct TCase {
        const char* Name;
        bool WithWindow;
        bool WindowOpen;
        int ExpectedShows;
    };
    // In the first case ShowPreviewer exists but reports the window closed on its only call. In
    // the second there is no ShowPreviewer at all, so nothing is ever shown.
    const TCase cases[] = {
        {"window closed by the user", true, false, 1},
        {"no previewer available", false, false, 0},
    };
    for (const TCase& c : cases) {
        TempDir dir;
        int shows = 0;
        int flags = -1;
        const TJobResult r = RunJob(Job(FixturePath(Fixture::Mp4), dir.file("out.mp4"), "an=1\nvcodec=mpeg4",
                                        [&](TCustomFFmpeg& t) {
                                            TRunControl& control = t.Control();
                                            // The hook copies PreviewFlags under PreviewLock on
                                            // every frame, so after the run flags holds the value
                                            // the last frame saw.
                                            control.OnHook = [&flags](TCustomFFmpeg& sender, THookInfo& info) {
                                                {
                                                    TRunControl& run = sender.Control();
                                                    std::lock_guard<std::mutex> lock(run.PreviewLock);
                                                    flags = run.PreviewFlags;
                                                }
                                                SlowHook(sender, info);
                                            };
                                            // Only the previewer bit is requested, so the check
                                            // that flags ends at 0 shows that this bit alone was
                                            // cleared.
                                            control.PreviewFlags = pfPreviewer;
                                            if (c.WithWindow) {
                                                control.ShowPreviewer = [&](TCustomFFmpeg&, const BgrPicture& p, int32_t,
                                                                            int64_t) {
                                                    EXPECT_EQ(p.Width(), 320);
                                                    ++shows;
                                                    // The return value tells the engine whether the
                                                    // window is still open; returning false after the
                                                    // first show is why ExpectedShows is 1.
                                                    return c.WindowOpen;
                                                };
                                            }
                                        }));
        ASSERT_TRUE(r.Finished) << c.Name << ": " << r.ErrorMessage;
        EXPECT_EQ(shows, c.ExpectedShows) << c.Name;
        EXPECT_EQ(flags, 0) << c.Name;  // as seen by the last frame's hook
    }
}

}  // namespace
}  // namespace quorvia::test
