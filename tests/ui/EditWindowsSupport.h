#pragma once
// Driving the editing windows from the main window: a generated clip whose
// every picture is a key picture (seeks land exactly), the modal window
// found once it is up, slider drags and raw picture comparisons with the
// ffmpeg tool.
#include "ConversionSupport.h"

#include "ui/PreviewTransport.h"
#include "ui/SelectionSlider.h"

#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <functional>

namespace quorvia::test {

class EditWindowsTest : public ConversionTest {
protected:
    // testsrc2 at 50 fps (1.0 s and 2.5 s are both pictures), 320x240, all key pictures, with sound.
    std::string Clip(const std::string& name, int seconds = 3) const
    {
        const std::string path = dir.file(name);
        const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=50:duration=" +
                                std::to_string(seconds) + " -f lavfi -i sine=duration=" + std::to_string(seconds) +
                                " -c:v mpeg4 -g 1 -q:v 3 -c:a aac " + ShellQuote(path);
        EXPECT_EQ(RunCommand(cmd), 0);
        return path;
    }

    // The main window with the files added and the first row selected by a click.
    void AddAndSelect(ui::TfrmMain& w, const QStringList& files)
    {
        w.AddFilesAfterStart(files);
        w.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.Jobs().Count() == files.size(); }, 10000));
        ui::TJobListView* view = w.JobList();
        const QRect cell = view->visualRect(view->model()->index(0, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_EQ(w.Jobs().SelectedIndex(), 0);
    }

    // Triggers the action (which shows a modal window) and runs drive on the
    // window once it is up; returns when the window has closed.
    template <typename Window>
    static void WithModal(QAction* action, const std::function<void(Window&)>& drive)
    {
        // The menu is opened first: its enabling rules run then.
        for (QObject* o : action->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(o)) emit menu->aboutToShow();
        ASSERT_TRUE(action->isEnabled()) << action->objectName().toStdString();
        bool ran = false;
        QTimer::singleShot(0, [&] {
            Window* found = nullptr;
            const bool up = QTest::qWaitFor(
                [&] { return (found = qobject_cast<Window*>(QApplication::activeModalWidget())) != nullptr; }, 10000);
            ASSERT_TRUE(up);
            ran = true;
            drive(*found);
            if (found->isVisible()) found->reject();
        });
        action->trigger();
        EXPECT_TRUE(ran);
    }

public:
    // A drag of the slider to the first position at or after a time, as the
    // mouse does it: press, move, release.
    static void DragTo(ui::TPreviewTransport& p, int64_t time)
    {
        ui::TSelectionSlider* s = p.Slider();
        int position = p.SliderPositionOf(time);
        while (p.TimeOfSlider(position) < time && position < s->maximum()) ++position;
        s->setSliderDown(true);
        s->setSliderPosition(position);
        s->setSliderDown(false);
    }

    // The picture at a time (seconds) of a file, grey 32x24, raw bytes.
    static std::string Picture(const std::string& file, double at, const std::string& filter = "scale=32:24")
    {
        std::string bytes;
        const std::string cmd = "ffmpeg -v error -ss " + std::to_string(at) + " -i " + ShellQuote(file) +
                                " -frames:v 1 -vf " + filter + " -pix_fmt gray -f rawvideo -";
        EXPECT_EQ(RunCommand(cmd, &bytes), 0);
        return bytes;
    }

protected:
    static double MeanDifference(const std::string& a, const std::string& b)
    {
        if (a.size() != b.size() || a.empty()) return 1e9;
        double sum = 0;
        for (size_t i = 0; i < a.size(); ++i)
            sum += std::abs(static_cast<int>(static_cast<unsigned char>(a[i])) - static_cast<unsigned char>(b[i]));
        return sum / static_cast<double>(a.size());
    }
};

}  // namespace quorvia::test
