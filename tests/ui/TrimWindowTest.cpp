// The trim window driven from the main window: picking start and end while
// the clip plays, the job's trim fields and trimmed-length cell, Cancel, and
// the converted output of a trimmed job.
#include "EditWindowsSupport.h"

#include "ui/EditWindowSupport.h"
#include "ui/FormTrim.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <fstream>

#include "app/BgrPicture.h"

using namespace quorvia;
using namespace quorvia::test;

namespace {

constexpr int64_t kFrame = 20000;  // microseconds at 50 fps

// Pauses, then moves the slider near the time, a step at a time as a user
// does with the arrow keys, until the picture shown is the one at the time.
bool SeekPaused(ui::TfrmTrim& t, int64_t time)
{
    ui::TPreviewTransport& p = t.Preview();
    if (p.PauseButton()->isEnabled()) QTest::mouseClick(p.PauseButton(), Qt::LeftButton);
    const int centre = p.SliderPositionOf(time);
    for (int step : {0, 1, 2, 3, 4, 5, 6, -1, -2, -3}) {
        EditWindowsTest::DragTo(p, p.TimeOfSlider(centre + step));
        if (!QTest::qWaitFor([&] { return std::llabs(p.Player().CurrentPTS() - time) < 3 * kFrame; }, 5000)) continue;
        Settles([&] { return p.Player().CurrentPTS(); }, 100, 5000);
        if (std::llabs(p.Player().CurrentPTS() - time) < kFrame / 4) return true;
    }
    return false;
}

bool WaitOpened(ui::TfrmTrim& t)
{
    return QTest::qWaitFor([&] { return !Find<QLineEdit>(&t, "edtEnd")->text().isEmpty() && t.Preview().Duration() > 0; },
                           10000);
}

TEST_F(EditWindowsTest, TrimmedJobConvertsToTheChosenRange)
{
    const std::string src = Clip("clip.mp4");
    ui::TfrmMain w;
    AddAndSelect(w, {QString::fromStdString(src)});

    WithModal<ui::TfrmTrim>(FindAction(&w, "mnuTrim"), [&](ui::TfrmTrim& t) {
        ASSERT_TRUE(WaitOpened(t));
        EXPECT_EQ(Find<QLineEdit>(&t, "edtStart")->text(), QString("00:00:00.000"));
        EXPECT_EQ(Find<QLabel>(&t, "lblSourceName")->text(), QString::fromStdString(src));
        ASSERT_TRUE(SeekPaused(t, 1000000));
        QTest::mouseClick(Find<QPushButton>(&t, "btnOk1"), Qt::LeftButton);
        ASSERT_TRUE(SeekPaused(t, 2500000)) << t.Preview().Player().CurrentPTS();
        QTest::mouseClick(Find<QPushButton>(&t, "btnOk2"), Qt::LeftButton);
        EXPECT_EQ(Find<QLineEdit>(&t, "edtStart")->text(), QString("00:00:01.000"));
        EXPECT_EQ(Find<QLineEdit>(&t, "edtEnd")->text(), QString("00:00:02.500"));
        EXPECT_EQ(Find<QLineEdit>(&t, "edtTrimLength")->text(), QString("00:00:01.500"));
        QTest::mouseClick(Find<QPushButton>(&t, "btnOk"), Qt::LeftButton);
        EXPECT_FALSE(t.isVisible());
    });
    const TlvFilesRecord& job = w.Jobs().Record(0);
    EXPECT_EQ(job.TrimStart, 1000000);
    EXPECT_EQ(job.TrimDuration, 1500000);
    EXPECT_EQ(w.Jobs().Text(0, jcTrimmedLength), "1");

    QTest::mouseClick(Find<QToolButton>(&w, "btnStart"), Qt::LeftButton);
    ASSERT_TRUE(WaitRunOver(w));
    ASSERT_EQ(w.Driver()->Outputs().size(), 1u);
    const std::string output = w.Driver()->Outputs()[0];
    const QJsonObject video = StreamOf(Probe(output), "video");
    EXPECT_NEAR(video["duration"].toString().toDouble(), 1.5, 0.041)
        << output << " " << QJsonDocument(video).toJson().toStdString();
    // The first picture is the source's picture at 1.0 s, not its neighbours.
    const std::string first = Picture(output, 0);
    const double here = MeanDifference(first, Picture(src, 1.0));
    EXPECT_LT(here, MeanDifference(first, Picture(src, 0.98)));
    EXPECT_LT(here, MeanDifference(first, Picture(src, 1.02)));
}

TEST_F(EditWindowsTest, TrimWindowRulesAndCancel)
{
    const std::string src = Clip("clip.mp4");
    ui::TfrmMain w;
    AddAndSelect(w, {QString::fromStdString(src)});
    TlvFilesRecord& job = w.Jobs().Record(0);
    job.TrimStart = 500000;
    job.TrimDuration = 1000000;

    // Shown from the record; Cancel keeps it, whatever was picked.
    WithModal<ui::TfrmTrim>(FindAction(&w, "mnuTrim"), [&](ui::TfrmTrim& t) {
        ASSERT_TRUE(WaitOpened(t));
        EXPECT_EQ(Find<QLineEdit>(&t, "edtStart")->text(), QString("00:00:00.500"));
        EXPECT_EQ(Find<QLineEdit>(&t, "edtEnd")->text(), QString("00:00:01.500"));
        EXPECT_EQ(Find<QLineEdit>(&t, "edtTrimLength")->text(), QString("00:00:01.000"));
        ASSERT_TRUE(SeekPaused(t, 2000000));
        QTest::mouseClick(Find<QPushButton>(&t, "btnOk2"), Qt::LeftButton);
        QTest::mouseClick(Find<QPushButton>(&t, "btnCancel"), Qt::LeftButton);
    });
    EXPECT_EQ(job.TrimStart, 500000);
    EXPECT_EQ(job.TrimDuration, 1000000);
    EXPECT_EQ(w.Jobs().Text(0, jcTrimmedLength), "3");

    // An end before the start: the length text stays, "Ok" keeps the start
    // and converts to the end of the file. The window object is kept.
    ui::TfrmTrim* first = nullptr;
    WithModal<ui::TfrmTrim>(FindAction(&w, "pmTrim"), [&](ui::TfrmTrim& t) {
        first = &t;
        ASSERT_TRUE(WaitOpened(t));
        ASSERT_TRUE(SeekPaused(t, 200000));
        QTest::mouseClick(Find<QPushButton>(&t, "btnOk2"), Qt::LeftButton);
        EXPECT_EQ(Find<QLineEdit>(&t, "edtEnd")->text(), QString("00:00:00.200"));
        EXPECT_EQ(Find<QLineEdit>(&t, "edtTrimLength")->text(), QString("00:00:01.000"));
        QTest::mouseClick(Find<QPushButton>(&t, "btnOk"), Qt::LeftButton);
    });
    EXPECT_EQ(job.TrimStart, 500000);
    EXPECT_EQ(job.TrimDuration, 0);

    // "&Default" selects the whole file: nothing is trimmed.
    WithModal<ui::TfrmTrim>(FindAction(&w, "mnuTrim"), [&](ui::TfrmTrim& t) {
        EXPECT_EQ(&t, first);
        ASSERT_TRUE(WaitOpened(t));
        QTest::mouseClick(Find<QPushButton>(&t, "btnDefault"), Qt::LeftButton);
        EXPECT_EQ(Find<QLineEdit>(&t, "edtStart")->text(), QString("00:00:00.000"));
        QTest::mouseClick(Find<QPushButton>(&t, "btnOk"), Qt::LeftButton);
    });
    EXPECT_EQ(job.TrimStart, 0);
    EXPECT_EQ(job.TrimDuration, 0);
    EXPECT_EQ(w.Jobs().Text(0, jcTrimmedLength), "3");
}

// The picture the window shows, grey 32x24 as Picture() gives a file's.
std::string WindowPicture(ui::TfrmTrim& t, const std::string& folder, int64_t* at)
{
    const BgrPicture& frame = t.Preview().Player().CurrentFrame(at);
    const std::string raw = folder + "/window.bgr";
    {
        std::ofstream out(raw, std::ios::binary);
        for (int y = 0; y < frame.Height(); ++y)
            out.write(reinterpret_cast<const char*>(frame.ScanLine(y)), 3 * frame.Width());
    }
    std::string bytes;
    const std::string cmd = "ffmpeg -v error -f rawvideo -pix_fmt bgr24 -s " + std::to_string(frame.Width()) + "x" +
                            std::to_string(frame.Height()) + " -i " + ShellQuote(raw) +
                            " -vf scale=32:24 -pix_fmt gray -f rawvideo -";
    EXPECT_EQ(RunCommand(cmd, &bytes), 0);
    return bytes;
}

// A source with one key picture: a start picked between key pictures shows
// the picture at that time (not the key picture before it), and that picture
// is the first of the converted output.
TEST_F(EditWindowsTest, TrimStartBetweenKeyPicturesIsTheFirstPictureOfTheOutput)
{
    const std::string src = dir.file("long_gop.mp4");
    ASSERT_EQ(RunCommand("ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=50:duration=3 "
                         "-f lavfi -i sine=duration=3 -c:v libx264 -preset veryfast -g 500 -bf 2 -c:a aac " +
                         ShellQuote(src)),
              0);
    ui::TfrmMain w;
    AddAndSelect(w, {QString::fromStdString(src)});
    std::string shown;
    int64_t shownAt = -1;
    WithModal<ui::TfrmTrim>(FindAction(&w, "mnuTrim"), [&](ui::TfrmTrim& t) {
        ASSERT_TRUE(WaitOpened(t));
        ui::TPreviewTransport& p = t.Preview();
        QTest::mouseClick(p.PauseButton(), Qt::LeftButton);
        // One release of the slider, as a user's drag ends.
        const int64_t target = 1300000;
        EditWindowsTest::DragTo(p, target);
        const int64_t expected = p.TimeOfSlider(p.SliderPositionOf(target)) / kFrame * kFrame;
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::llabs(p.Player().CurrentPTS() - expected) <= kFrame; }, 5000))
            << p.Player().CurrentPTS();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            shown = WindowPicture(t, dir.path().string(), &shownAt);
            return std::llabs(shownAt - p.Player().CurrentPTS()) < kFrame / 2;
        }, 5000));
        EXPECT_TRUE(p.TimeLabel()->text().contains(ui::EditTimeText(shownAt))) << p.TimeLabel()->text().toStdString();
        QTest::mouseClick(Find<QPushButton>(&t, "btnOk1"), Qt::LeftButton);
        QTest::mouseClick(Find<QPushButton>(&t, "btnOk"), Qt::LeftButton);
    });
    const TlvFilesRecord& job = w.Jobs().Record(0);
    EXPECT_NEAR(static_cast<double>(job.TrimStart), static_cast<double>(shownAt), kFrame / 2.0);
    EXPECT_GT(job.TrimStart, 1000000);

    QTest::mouseClick(Find<QToolButton>(&w, "btnStart"), Qt::LeftButton);
    ASSERT_TRUE(WaitRunOver(w));
    ASSERT_EQ(w.Driver()->Outputs().size(), 1u);
    const std::string first = Picture(w.Driver()->Outputs()[0], 0);
    const double same = MeanDifference(first, shown);
    EXPECT_LT(same, 6.0);
    EXPECT_LT(same, MeanDifference(first, Picture(src, 0)));  // not the key picture
    EXPECT_LT(same, MeanDifference(first, Picture(src, shownAt / 1e6 + 0.1)));
}

// After the end the preview rewinds and pauses: the picture and the time are
// those of the start, so "Set Start Ok" takes the start, not the end.
TEST_F(EditWindowsTest, TrimStartAfterTheAutomaticRewindIsTheStart)
{
    const std::string src = Clip("clip.mp4", 1);
    ui::TfrmMain w;
    AddAndSelect(w, {QString::fromStdString(src)});
    WithModal<ui::TfrmTrim>(FindAction(&w, "mnuTrim"), [&](ui::TfrmTrim& t) {
        ASSERT_TRUE(WaitOpened(t));
        ui::TPreviewTransport& p = t.Preview();
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.Ended(); }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.Player().CurrentPTS() >= 0 && p.Player().CurrentPTS() < kFrame; }, 5000))
            << p.Player().CurrentPTS();
        QTest::mouseClick(Find<QPushButton>(&t, "btnOk1"), Qt::LeftButton);
        EXPECT_EQ(Find<QLineEdit>(&t, "edtStart")->text(), QString("00:00:00.000"));
        QTest::mouseClick(Find<QPushButton>(&t, "btnOk"), Qt::LeftButton);
    });
    EXPECT_EQ(w.Jobs().Record(0).TrimStart, 0);
}


class TrimWindowTest : public EditWindowsTest {
protected:
    // Replaces a field's text as a user does: click, select all, type.
    static void Type(QLineEdit* edit, const QString& text)
    {
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }
};

// Times typed into the start and end fields, confirmed with Enter or the
// "Ok" beside the field: taken and sought to, an end past the file's end
// cut to it, anything else refused with a message and left to correct;
// "Ok" of the window takes a time still typed.
TEST_F(TrimWindowTest, TypedStartAndEndSeekAndAreStored)
{
    const std::string src = Clip("clip.mp4");
    ui::TfrmMain w;
    AddAndSelect(w, {QString::fromStdString(src)});
    int64_t duration = 0;
    WithModal<ui::TfrmTrim>(FindAction(&w, "mnuTrim"), [&](ui::TfrmTrim& t) {
        ASSERT_TRUE(WaitOpened(t));
        ui::TPreviewTransport& p = t.Preview();
        duration = p.Duration();
        QTest::mouseClick(p.PauseButton(), Qt::LeftButton);
        struct Step {
            const char* field;
            const char* typed;
            bool enter;            // else the "Ok" beside the field
            int64_t taken;         // -1: refused
            const char* message;   // part of the refusal
        } steps[] = {
            {"edtStart", "1.5", true, 1500000, nullptr},
            {"edtEnd", "0:02.5", false, 2500000, nullptr},
            {"edtStart", "abc", true, -1, "\"abc\" is not a time"},
            {"edtStart", "1:75", false, -1, "\"1:75\" is not a time"},
            {"edtStart", "00:00:07", true, -1, "The start 00:00:07.000 must come before the end of the file"},
            {"edtStart", "2.5", true, -1, "The start 00:00:02.500 must come before the end (00:00:02.500)"},
            {"edtEnd", "1", true, -1, "The end 00:00:01.000 must come after the start (00:00:01.500)"},
            {"edtEnd", "99", true, duration, nullptr},
            {"edtEnd", "00:00:02.750", false, 2750000, nullptr},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(s.field) + " " + s.typed);
            RecordedMessages().shown.clear();
            const bool isEnd = std::string(s.field) == "edtEnd";
            auto* edit = Find<QLineEdit>(&t, s.field);
            Type(edit, QString::fromUtf8(s.typed));
            if (s.enter)
                QTest::keyClick(edit, Qt::Key_Return);
            else
                QTest::mouseClick(Find<QPushButton>(&t, isEnd ? "btnOk2" : "btnOk1"), Qt::LeftButton);
            ASSERT_TRUE(t.isVisible());  // Enter does not close the window
            if (s.taken < 0) {
                ASSERT_EQ(RecordedMessages().shown.size(), 1u);
                EXPECT_EQ(RecordedMessages().shown[0].Kind, ui::mkWarning);
                EXPECT_TRUE(RecordedMessages().shown[0].Text.contains(QString::fromUtf8(s.message)))
                    << RecordedMessages().shown[0].Text.toStdString();
                EXPECT_EQ(edit->text(), QString::fromUtf8(s.typed));
                continue;
            }
            EXPECT_TRUE(RecordedMessages().shown.empty());
            EXPECT_EQ(edit->text(), ui::EditTimeText(s.taken));
            EXPECT_EQ(isEnd ? t.End() : t.Start(), s.taken);
            // The preview shows the picture there (the file's end: its last one).
            const int64_t at = std::min(s.taken, duration - kFrame);
            EXPECT_TRUE(QTest::qWaitFor([&] { return std::llabs(p.Player().CurrentPTS() - at) < kFrame; }, 5000))
                << p.Player().CurrentPTS();
        }
        EXPECT_EQ(Find<QLineEdit>(&t, "edtTrimLength")->text(), QString("00:00:01.250"));

        // Typed and not confirmed: "Ok" refuses what is not a time and stays.
        RecordedMessages().shown.clear();
        Type(Find<QLineEdit>(&t, "edtStart"), "0.5");
        Type(Find<QLineEdit>(&t, "edtEnd"), "2 s");
        QTest::mouseClick(Find<QPushButton>(&t, "btnOk"), Qt::LeftButton);
        ASSERT_TRUE(t.isVisible());
        ASSERT_EQ(RecordedMessages().shown.size(), 1u);
        EXPECT_TRUE(RecordedMessages().shown[0].Text.contains("\"2 s\" is not a time"));
        Type(Find<QLineEdit>(&t, "edtEnd"), "2");
        QTest::mouseClick(Find<QPushButton>(&t, "btnOk"), Qt::LeftButton);
        EXPECT_FALSE(t.isVisible());
    });
    const TlvFilesRecord& job = w.Jobs().Record(0);
    EXPECT_EQ(job.TrimStart, 500000);
    EXPECT_EQ(job.TrimDuration, 1500000);
    EXPECT_EQ(w.Jobs().Text(0, jcTrimmedLength), "1");
}

// Played to its end, the preview rewinds and pauses; the labels keep their
// captions and the length its value.
TEST_F(TrimWindowTest, LabelsKeepTheirCaptionsAfterTheEnd)
{
    const std::string src = Clip("clip.mp4", 1);
    ui::TfrmMain w;
    AddAndSelect(w, {QString::fromStdString(src)});
    WithModal<ui::TfrmTrim>(FindAction(&w, "mnuTrim"), [&](ui::TfrmTrim& t) {
        ASSERT_TRUE(WaitOpened(t));
        ui::TPreviewTransport& p = t.Preview();
        const QString length = QString("Duration:    ") + ui::EditTimeText(p.Duration());
        EXPECT_EQ(p.LengthLabel()->text(), length);
        EXPECT_TRUE(p.TimeLabel()->text().startsWith("Time:    ")) << p.TimeLabel()->text().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.Ended(); }, 10000));
        const auto rewound = [&] { return p.Player().CurrentPTS() >= 0 && p.Player().CurrentPTS() < kFrame; };
        ASSERT_TRUE(QTest::qWaitFor(rewound, 5000));
        QApplication::processEvents();
        EXPECT_EQ(p.TimeLabel()->text(), QString("Time:    00:00:00.000"));
        EXPECT_EQ(p.LengthLabel()->text(), length);
        // Played again, the time goes on under its caption.
        QTest::mouseClick(p.PlayButton(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return p.Player().CurrentPTS() > 5 * kFrame; }, 5000));
        EXPECT_TRUE(p.TimeLabel()->text().startsWith("Time:    ")) << p.TimeLabel()->text().toStdString();
        EXPECT_EQ(p.LengthLabel()->text(), length);
    });
}

}  // namespace
