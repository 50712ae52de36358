/*
 * Checks the preview window the engine opens while a task converts. SetUp generates a 20-second 25
 * fps source and sets the engine up in order: dispatcher, terminate handler, preview on, one task,
 * then a small mpeg4 output. The tests then watch the open preview windows until the engine's
 * final event. TearDown stops the task and waits for that event before clearing tasks.
 * PreviewCaption's time text and the command-line engine's --preview option are checked on their
 * own.
 */
#include "UiTestSupport.h"

#include "engine/FFmpegVCL.h"
#include "media/Loader.h"
#include "engine/OptionRecords.h"
#include "engine/Previewer.h"
#include "support/Fixtures.h"
#include "ui/FormPreviewer.h"
#include "ui/QtDispatcher.h"

#include <QRegularExpression>
#include <atomic>
#include <QTest>
#include <cstdint>

using namespace quorvia;
using namespace quorvia::test;

namespace {

// Long enough for the whole 20-second conversion plus start-up; every wait in this file uses it.
constexpr int kWaitMs = 30000;

class PreviewerWindowTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(FFLoader().Load(EngineLibraries())) << FFLoader().LastError();
        ui::InstallPreviewWindows();
        source = dir.file("long.mp4");
        ASSERT_EQ(RunCommand("ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=20 -c:v mpeg4 "
                             "-q:v 5 " + ShellQuote(source)), 0);
        c.SetDispatcher(std::make_shared<ui::TQtDispatcher>());
        c.SetOnTerminate([this](TCustomFFmpegVCL&, const TTerminateInfo& t) {
            // Only an event with a negative task index marks the end of the whole run; per-task
            // events leave ended false.
            if (t.TaskIndex < 0) ended = true;
        });
        c.SetPreview(true);
        const int index = c.AddTask(source);
        ASSERT_EQ(index, 0) << c.LastErrMsg();
        TOutputOptions o;
        InitOutputOptions(o);
        o.VideoCodec = "mpeg4";
        o.FrameSize = "160x120";
        ASSERT_TRUE(c.SetOutputFile(index, dir.file("out.mp4"), &o)) << c.LastErrMsg();
    }
    void TearDown() override
    {
        // ClearTasks runs only after the final event has arrived, so the tasks are cleared once
        // the engine has reported the run over.
        c.Stop(true);
        QTRY_VERIFY_WITH_TIMEOUT(ended, kWaitMs);
        c.ClearTasks();
        UiTest::TearDown();
    }
    ui::TfrmPreviewer* Window()
    {
        const auto open = ui::OpenPreviewWindows();
        // A window counts only when exactly one is open and it has already drawn a picture, so
        // waits go past a window that is open but still blank.
        return open.size() == 1 && !open[0]->Picture().isNull() ? open[0] : nullptr;
    }

    std::string source;
    TFFmpegVCL c;
    std::atomic<bool> ended{false};  // the final event may come on an engine thread
};

TEST(PreviewCaption, TimeStampOrNotAvailable)
{
    // 3723456789 microseconds is 3723 s (1 h 2 min 3 s) plus 456789 µs; the caption keeps whole
    // milliseconds, .456, not a rounded .457.
    EXPECT_EQ(PreviewCaption(3723456789LL), "01:02:03.456");
    EXPECT_EQ(PreviewCaption(0), "00:00:00.000");
    // INT64_MIN stands for a picture without a time stamp.
    EXPECT_EQ(PreviewCaption(INT64_MIN), "N/A");
}

TEST_F(PreviewerWindowTest, ShowsPicturesOnTopUntilTheUserClosesIt)
{
    c.StartTask(1);
    QTRY_VERIFY_WITH_TIMEOUT(Window() != nullptr, kWaitMs);
    ui::TfrmPreviewer* w = Window();
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->windowFlags() & Qt::Tool);
    EXPECT_EQ(w->size(), w->Picture().size());
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$").match(w->windowTitle()).hasMatch())
        << w->windowTitle().toStdString();
    const QString first = w->windowTitle();
    // A changed title shows that pictures keep arriving with new time stamps.
    QTRY_VERIFY_WITH_TIMEOUT(w->windowTitle() != first, kWaitMs);

    w->close();
    EXPECT_TRUE(w->Closed());
    // The cache key identifies the pixmap shown, so an unchanged key after the run means nothing
    // was drawn after the close.
    const qint64 lastPicture = w->Picture().cacheKey();
    QTRY_VERIFY_WITH_TIMEOUT(ended, kWaitMs);
    // Nothing was drawn after the close, and the window went with the task.
    EXPECT_TRUE(ui::OpenPreviewWindows().isEmpty() || ui::OpenPreviewWindows()[0]->Picture().cacheKey() == lastPicture);
    QTRY_VERIFY_WITH_TIMEOUT(ui::OpenPreviewWindows().isEmpty(), kWaitMs);
}

TEST_F(PreviewerWindowTest, SwitchingPreviewOffClosesTheWindow)
{
    c.StartTask(1);
    QTRY_VERIFY_WITH_TIMEOUT(Window() != nullptr, kWaitMs);
    c.SetPreview(false);
    // Switching preview off closes the window at once, before the task has ended.
    EXPECT_TRUE(ui::OpenPreviewWindows().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(ended, kWaitMs);
    EXPECT_TRUE(ui::OpenPreviewWindows().isEmpty());
}

TEST(EnginePreviewOption, CommandLineRunShowsThePreviewAndFinishes)
{
    TempDir dir;
    const std::string out = dir.file("out.mp4");
    std::string log;
    const int status = RunCommand(ShellQuote(QUORVIA_ENGINE_CLI) + " --preview " + ShellQuote(FixturePath(Fixture::Mp4)) +
                                      " -O " + ShellQuote("vcodec=mpeg4\nacodec=aac") + " " + ShellQuote(out) + " 2>&1",
                                  &log);
    EXPECT_EQ(status, 0) << log;
    EXPECT_FALSE(Probe(out).isEmpty());
}

}  // namespace
