// The crop window: the picture rectangle of the preview, the rubber band
// dragged and the margins typed, what "Ok" stores and what Cancel keeps.
#include "EditWindowsSupport.h"

#include "app/IniFile.h"
#include "ui/FormCrop.h"
#include "ui/FormWatermark.h"
#include "ui/RubberBand.h"

#include <QJsonDocument>
#include <QLabel>
#include <QSpinBox>
#include <QPushButton>

using namespace quorvia;
using namespace quorvia::test;

namespace {

TEST(CropArithmetic, PictureFitAndSourceMargins)
{
    // A 640 x 480 source in the 370 x 253 area: 16 pixels free at each side.
    EXPECT_EQ(ui::FitPicture(640, 480, 370, 253), QRect(16, 0, 338, 253));
    EXPECT_EQ(ui::FitPicture(320, 240, 370, 253), QRect(16, 0, 338, 253));
    EXPECT_EQ(ui::FitPicture(720, 240, 370, 253), QRect(0, 65, 370, 123));
    struct Case {
        int view, source, preview, stored;
    } cases[] = {
        {30, 640, 336, 56},  // 57.1 -> 57 -> 56
        {30, 320, 336, 28},  // 28.6 -> 29 -> 28
        {12, 240, 251, 10},  // 11.5 -> 11 -> 10
        {7, 336, 336, 6},    // same size: not scaled, made even
        {0, 640, 336, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::SourceMargin(c.view, c.source, c.preview), c.stored) << c.view << " " << c.source;
}

bool WaitPicture(ui::TfrmCrop& c)
{
    return QTest::qWaitFor([&] { return !c.PictureRect().isEmpty() && c.Tracker()->isVisible(); }, 10000);
}

TEST_F(EditWindowsTest, CropBandAndFieldsGiveTheSourceMargins)
{
    const std::string src = Clip("clip.mp4");
    ui::TfrmMain w;
    AddAndSelect(w, {QString::fromStdString(src)});
    TlvFilesRecord& job = w.Jobs().Record(0);
    job.ZoomMode = "pan";

    WithModal<ui::TfrmCrop>(FindAction(&w, "mnuCrop"), [&](ui::TfrmCrop& c) {
        ASSERT_TRUE(WaitPicture(c));
        EXPECT_EQ(c.PictureRect(), QRect(17, 1, 336, 251));
        ui::TRubberBand* band = c.Tracker();
        EXPECT_EQ(band->geometry(), c.PictureRect());

        // The right margin typed in source pixels: 30 of 320 are 32 of 336.
        QSpinBox* right = Find<QSpinBox>(&c, "spedRight");
        right->setFocus();
        right->selectAll();
        QTest::keyClicks(right, "30");
        EXPECT_EQ(band->geometry().right(), c.PictureRect().right() - 32);

        // The top-left handle dragged by (20, 12) preview pixels: 19.0 and
        // 11.5 source pixels, cut as 18 and 10; the right edge stays.
        QTest::mousePress(band, Qt::LeftButton, {}, QPoint(2, 2));
        QTest::mouseMove(band, QPoint(22, 14));
        QTest::mouseRelease(band, Qt::LeftButton, {}, QPoint(22, 14));
        EXPECT_EQ(Find<QSpinBox>(&c, "spedUp")->value(), 10);
        EXPECT_EQ(Find<QSpinBox>(&c, "spedLeft")->value(), 18);
        EXPECT_EQ(right->value(), 30);
        EXPECT_EQ(Find<QSpinBox>(&c, "spedDown")->value(), 0);

        // Moving the band keeps it inside the picture.
        QTest::mousePress(band, Qt::LeftButton, {}, band->rect().center());
        QTest::mouseMove(band, band->rect().center() + QPoint(-100, -100));
        QTest::mouseRelease(band, Qt::LeftButton, {}, band->rect().center());
        EXPECT_EQ(band->geometry().topLeft(), c.PictureRect().topLeft());
        // Arrow keys nudge it back.
        band->setFocus();
        for (int i = 0; i < 20; ++i) QTest::keyClick(band, Qt::Key_Right);
        for (int i = 0; i < 12; ++i) QTest::keyClick(band, Qt::Key_Down);
        EXPECT_EQ(Find<QSpinBox>(&c, "spedLeft")->value(), 18);
        EXPECT_EQ(Find<QSpinBox>(&c, "spedUp")->value(), 10);
        EXPECT_EQ(right->value(), 30);
        QTest::mouseClick(Find<QPushButton>(&c, "btnOk"), Qt::LeftButton);
    });
    EXPECT_EQ(job.CropUpView, 10);
    EXPECT_EQ(job.CropLeftView, 19);
    EXPECT_EQ(job.CropDownView, 0);
    EXPECT_EQ(job.CropRightView, 32);
    EXPECT_EQ(job.CropTop, 10);
    EXPECT_EQ(job.CropLeft, 18);
    EXPECT_EQ(job.CropBottom, 0);
    EXPECT_EQ(job.CropRight, 30);
    EXPECT_EQ(job.ZoomMode, "pan");

    // Opened again: the band where the job's crop says; the fields cannot
    // shrink it below about 10 preview pixels; Cancel keeps the job.
    WithModal<ui::TfrmCrop>(FindAction(&w, "pmCrop"), [&](ui::TfrmCrop& c) {
        ASSERT_TRUE(WaitPicture(c));
        EXPECT_EQ(c.Tracker()->geometry(), QRect(17 + 19, 1 + 10, 336 - 19 - 32, 251 - 10));
        QSpinBox* down = Find<QSpinBox>(&c, "spedDown");
        down->setValue(1000);
        EXPECT_EQ(down->value(), 240 - 10 - 10);
        EXPECT_EQ(c.Tracker()->height(), 11);
        QTest::mouseClick(Find<QPushButton>(&c, "btnReset"), Qt::LeftButton);
        EXPECT_EQ(c.Tracker()->geometry(), c.PictureRect());
        QTest::mouseClick(Find<QPushButton>(&c, "btnCancel"), Qt::LeftButton);
    });
    EXPECT_EQ(job.CropUpView, 10);
    EXPECT_EQ(job.CropTop, 10);
    EXPECT_EQ(job.CropRight, 30);

    // The converted output shows the cropped part of the picture (the
    // profile then scales it to its own frame size).
    QTest::mouseClick(Find<QToolButton>(&w, "btnStart"), Qt::LeftButton);
    ASSERT_TRUE(WaitRunOver(w));
    ASSERT_EQ(w.Driver()->Outputs().size(), 1u);
    const std::string first = Picture(w.Driver()->Outputs()[0], 0);
    const double cropped = MeanDifference(first, Picture(src, 0, "crop=272:230:18:10,scale=32:24"));
    EXPECT_LT(cropped, 6.0);
    EXPECT_LT(cropped, MeanDifference(first, Picture(src, 0)));
}

class CropWindowTest : public EditWindowsTest {};

// The fields are in pixels of the source, which the window shows scaled:
// a job's stored crop shows as the conversion applies it, the margins typed
// move the band by their scaled size, a field left odd is made even, the
// "Result:" size follows, and the conversion cuts exactly the margins typed.
TEST_F(CropWindowTest, MarginsTypedInSourcePixelsAreCut)
{
    const std::string src = dir.file("vga.mp4");
    ASSERT_EQ(RunCommand("ffmpeg -v error -y -f lavfi -i testsrc2=size=640x480:rate=25:duration=1 "
                         "-c:v mpeg4 -g 1 -q:v 3 " + ShellQuote(src)),
              0);
    ui::TfrmMain w;
    AddAndSelect(w, {QString::fromStdString(src)});
    TlvFilesRecord& job = w.Jobs().Record(0);
    job.ZoomMode = "full";  // cut, then scaled to the profile's size
    // As a job list saved earlier holds it: 80 preview pixels, 152 source ones.
    job.CropTop = 76;
    job.CropLeft = 152;
    job.CropBottom = 38;
    job.CropRight = 114;
    job.CropUpView = 40;
    job.CropLeftView = 80;
    job.CropDownView = 20;
    job.CropRightView = 60;

    WithModal<ui::TfrmCrop>(FindAction(&w, "mnuCrop"), [&](ui::TfrmCrop& c) {
        ASSERT_TRUE(WaitPicture(c));
        ASSERT_EQ(c.PictureRect(), QRect(17, 1, 336, 251));  // 640 x 480 shown at 0.525
        auto* result = Find<QLabel>(&c, "lblResult");
        const char* names[] = {"spedUp", "spedLeft", "spedDown", "spedRight"};
        const int stored[] = {76, 152, 38, 114};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Find<QSpinBox>(&c, names[i])->value(), stored[i]) << names[i];
        EXPECT_EQ(result->text(), QString("Result: 374 x 366"));
        EXPECT_EQ(c.Tracker()->geometry(), QRect(17 + 80, 1 + 40, 336 - 80 - 60, 251 - 40 - 20));
        QTest::mouseClick(Find<QPushButton>(&c, "btnReset"), Qt::LeftButton);
        EXPECT_EQ(result->text(), QString("Result: 640 x 480"));

        struct Step {
            const char* box;
            const char* typed;
            int shown;  // once the field is left
            const char* result;
        } steps[] = {
            {"spedUp", "40", 40, "Result: 640 x 440"},
            {"spedLeft", "81", 80, "Result: 560 x 440"},
            {"spedDown", "9999", 420, "Result: 560 x 20"},  // at least 10 preview pixels are kept
            {"spedDown", "20", 20, "Result: 560 x 420"},
            {"spedRight", "60", 60, "Result: 500 x 420"},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(s.box) + " " + s.typed);
            auto* box = Find<QSpinBox>(&c, s.box);
            QTest::mouseClick(box, Qt::LeftButton);
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, s.typed);
            QTest::keyClick(box, Qt::Key_Tab);
            EXPECT_FALSE(box->hasFocus());
            EXPECT_EQ(box->value(), s.shown);
            EXPECT_EQ(result->text(), QString::fromUtf8(s.result));
        }
        // 80, 40, 60 and 20 source pixels are 42, 21, 32 and 10 preview pixels.
        EXPECT_EQ(c.Tracker()->geometry(), QRect(17 + 42, 1 + 21, 336 - 42 - 32, 251 - 21 - 10));
        QTest::mouseClick(Find<QPushButton>(&c, "btnOk"), Qt::LeftButton);
    });
    EXPECT_EQ(job.CropTop, 40);
    EXPECT_EQ(job.CropLeft, 80);
    EXPECT_EQ(job.CropBottom, 20);
    EXPECT_EQ(job.CropRight, 60);
    EXPECT_EQ(job.CropUpView, 21);
    EXPECT_EQ(job.CropLeftView, 42);
    EXPECT_EQ(job.CropDownView, 10);
    EXPECT_EQ(job.CropRightView, 32);
    EXPECT_EQ(job.ZoomMode, "full");

    QTest::mouseClick(Find<QToolButton>(&w, "btnStart"), Qt::LeftButton);
    ASSERT_TRUE(WaitRunOver(w));
    ASSERT_EQ(w.Driver()->Outputs().size(), 1u);
    const std::string output = w.Driver()->Outputs()[0];
    const QJsonObject video = StreamOf(Probe(output), "video");
    EXPECT_EQ(video["width"].toInt(), 320) << QJsonDocument(video).toJson().toStdString();
    EXPECT_EQ(video["height"].toInt(), 240);
    // The 500 x 420 part at (80, 40) scaled to the profile's frame, not the
    // part the same numbers in preview pixels would give.
    const std::string first = Picture(output, 0);
    const double typed = MeanDifference(first, Picture(src, 0, "crop=500:420:80:40,scale=32:24"));
    EXPECT_LT(typed, 6.0);
    EXPECT_LT(typed, MeanDifference(first, Picture(src, 0, "crop=374:366:152:76,scale=32:24")));
}

}  // namespace

namespace {

// With a copy-streams profile current neither the crop nor the effects can
// apply: the windows say
// so, and keep what is set for a later conversion that re-encodes.
TEST_F(EditWindowsTest, CropWindowSaysWhenTheProfileCopiesTheStreams)
{
    const std::string src = Clip("clip.mp4");
    for (const int code : {2601, 1}) {
        SCOPED_TRACE(code);
        TIniFile(settingsFile).WriteString("settings", "FormatCode", std::to_string(code));
        ui::TfrmMain w;
        AddAndSelect(w, {QString::fromStdString(src)});
        WithModal<ui::TfrmCrop>(FindAction(&w, "mnuCrop"), [&](ui::TfrmCrop& c) {
            const QLabel* notice = c.findChild<QLabel*>("lblCopyNotice");
            EXPECT_EQ(notice != nullptr && notice->isVisible(), code == 2601);
            QTest::keyClick(&c, Qt::Key_Escape);
        });
        WithModal<ui::TfrmWaterMark>(FindAction(&w, "mnuEffect"), [&](ui::TfrmWaterMark& m) {
            const QLabel* notice = m.findChild<QLabel*>("lblCopyNotice");
            EXPECT_EQ(notice != nullptr && notice->isVisible(), code == 2601);
            QTest::keyClick(&m, Qt::Key_Escape);
        });
    }
}

}  // namespace
