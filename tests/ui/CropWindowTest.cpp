// The crop window: the picture rectangle of the preview, the rubber band
// dragged and the margins typed, what "Ok" stores and what Cancel keeps.
#include "EditWindowsSupport.h"

#include "ui/FormCrop.h"
#include "ui/RubberBand.h"

#include <QJsonDocument>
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

        // The right margin typed.
        QSpinBox* right = Find<QSpinBox>(&c, "spedRight");
        right->setFocus();
        right->selectAll();
        QTest::keyClicks(right, "30");
        EXPECT_EQ(band->geometry().right(), c.PictureRect().right() - 30);

        // The top-left handle dragged by (20, 12), then past the picture's edge.
        QTest::mousePress(band, Qt::LeftButton, {}, QPoint(2, 2));
        QTest::mouseMove(band, QPoint(22, 14));
        QTest::mouseRelease(band, Qt::LeftButton, {}, QPoint(22, 14));
        EXPECT_EQ(Find<QSpinBox>(&c, "spedUp")->value(), 12);
        EXPECT_EQ(Find<QSpinBox>(&c, "spedLeft")->value(), 20);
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
        EXPECT_EQ(Find<QSpinBox>(&c, "spedLeft")->value(), 20);
        EXPECT_EQ(Find<QSpinBox>(&c, "spedUp")->value(), 12);
        EXPECT_EQ(right->value(), 30);
        QTest::mouseClick(Find<QPushButton>(&c, "btnOk"), Qt::LeftButton);
    });
    EXPECT_EQ(job.CropUpView, 12);
    EXPECT_EQ(job.CropLeftView, 20);
    EXPECT_EQ(job.CropDownView, 0);
    EXPECT_EQ(job.CropRightView, 30);
    EXPECT_EQ(job.CropTop, 10);
    EXPECT_EQ(job.CropLeft, 18);
    EXPECT_EQ(job.CropBottom, 0);
    EXPECT_EQ(job.CropRight, 28);
    EXPECT_EQ(job.ZoomMode, "pan");

    // Opened again: the band where the fields say; the fields cannot shrink
    // it below 10 pixels; Cancel keeps the job.
    WithModal<ui::TfrmCrop>(FindAction(&w, "pmCrop"), [&](ui::TfrmCrop& c) {
        ASSERT_TRUE(WaitPicture(c));
        EXPECT_EQ(c.Tracker()->geometry(), QRect(17 + 20, 1 + 12, 336 - 50, 251 - 12));
        QSpinBox* down = Find<QSpinBox>(&c, "spedDown");
        down->setValue(1000);
        EXPECT_EQ(down->value(), 251 - 12 - 10);
        EXPECT_EQ(c.Tracker()->height(), 10);
        QTest::mouseClick(Find<QPushButton>(&c, "btnReset"), Qt::LeftButton);
        EXPECT_EQ(c.Tracker()->geometry(), c.PictureRect());
        QTest::mouseClick(Find<QPushButton>(&c, "btnCancel"), Qt::LeftButton);
    });
    EXPECT_EQ(job.CropUpView, 12);
    EXPECT_EQ(job.CropTop, 10);
    EXPECT_EQ(job.CropRight, 28);

    // The converted output shows the cropped part of the picture (the
    // profile then scales it to its own frame size).
    QTest::mouseClick(Find<QToolButton>(&w, "btnStart"), Qt::LeftButton);
    ASSERT_TRUE(WaitRunOver(w));
    ASSERT_EQ(w.Driver()->Outputs().size(), 1u);
    const std::string first = Picture(w.Driver()->Outputs()[0], 0);
    const double cropped = MeanDifference(first, Picture(src, 0, "crop=274:230:18:10,scale=32:24"));
    EXPECT_LT(cropped, 6.0);
    EXPECT_LT(cropped, MeanDifference(first, Picture(src, 0)));
}

}  // namespace
