// The watermark and effects window: brightness and a text watermark set as a
// user does, the preview frame from the player's hook against the same frame
// of the converted output, and Cancel.
#include "EditWindowsSupport.h"

#include "app/BgrPicture.h"
#include "ui/FormWatermark.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

using namespace quorvia;
using namespace quorvia::test;

namespace {

// Grey bytes of a region of a 24-bit picture.
std::string GreyRegion(const BgrPicture& p, const QRect& r)
{
    std::string out;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const uint8_t* px = p.ScanLine(y) + x * 3;
            // The bytes are read in B, G, R order; the weights 29 + 150 + 77 add up to 256, so the
            // shift divides by 256 and white (255,255,255) gives 255*256 >> 8 = 255.
            out.push_back(static_cast<char>((px[0] * 29 + px[1] * 150 + px[2] * 77) >> 8));
        }
    return out;
}

std::string CropGrey(const std::string& file, double at, const QRect& r)
{
    // The crop is width:height:left:top, so the region (160,120,100,40) becomes
    // crop=100:40:160:120, the same pixels that GreyRegion reads from the preview.
    return EditWindowsTest::Picture(file, at,
                                    "crop=" + std::to_string(r.width()) + ":" + std::to_string(r.height()) + ":" +
                                        std::to_string(r.left()) + ":" + std::to_string(r.top()));
}

TEST_F(EditWindowsTest, PreviewAndOutputAgreeInTheWatermarkRegion)
{
    const std::string src = Clip("clip.mp4");
    ui::TfrmMain w;
    AddAndSelect(w, {QString::fromStdString(src)});
    // A 100 by 40 block whose top-left corner is at the watermark's stored position (160, 120).
    const QRect region(160, 120, 100, 40);
    BgrPicture shown;
    // -1 marks that no frame time has been read yet; CurrentFrame fills it in, which is checked
    // after the window closes.
    int64_t at = -1;

    WithModal<ui::TfrmWaterMark>(FindAction(&w, "mnuEffect"), [&](ui::TfrmWaterMark& m) {
        // The controls are used only once the preview has loaded a clip with a known duration.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m.Preview().Duration() > 0; }, 10000));
        QSpinBox* brightness = Find<QSpinBox>(&m, "spedtBrightness");
        brightness->setFocus();
        brightness->selectAll();
        // Typing into the spin box must carry through to the linked slider.
        QTest::keyClicks(brightness, "300");
        EXPECT_EQ(Find<QSlider>(&m, "trcBrightness")->value(), 300);
        QPlainTextEdit* text = Find<QPlainTextEdit>(&m, "edtFont");
        text->setFocus();
        QTest::keyClicks(text, "QV");
        Find<QComboBox>(&m, "suiFontSizeCmb")->setCurrentText("28");
        Find<QSlider>(&m, "trcSaturation")->setValue(0);
        // The positions typed as numbers; what is not a number of 0..100 is
        // not taken and the field shows the slider's value again.
        auto type = [&](const char* field, const char* text) {
            auto* edit = Find<QLineEdit>(&m, field);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, text);
            QTest::keyClick(edit, Qt::Key_Return);
            return edit->text();
        };
        EXPECT_EQ(type("edtTextHoriz", "50"), QString("50"));
        EXPECT_EQ(type("edtTextVert", "50"), QString("50"));
        // Each refused value (out of range, negative, not a number) leaves the field showing the
        // slider's 50.
        for (const char* refused : {"150", "-3", "x"}) EXPECT_EQ(type("edtTextVert", refused), QString("50")) << refused;
        EXPECT_EQ(Find<QSlider>(&m, "trcTextHoriz")->value(), 50);
        EXPECT_EQ(Find<QSlider>(&m, "trcTextVert")->value(), 50);
        m.Preview().Player().SetMute(true);
        // Frames treated with these values, then paused on one: the picture
        // in flight lands and the shown one stays.
        const int64_t changed = m.Preview().Player().CurrentPTS();
        // 200000 µs is 0.2 s of playback past the change, so the frames now shown were made with
        // the new values.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m.Preview().Player().CurrentPTS() >= changed + 200000; }, 20000));
        QTest::mouseClick(m.Preview().PauseButton(), Qt::LeftButton);
        // Considered paused once the position has stayed unchanged for 150 ms.
        ASSERT_TRUE(Settles([&] { return m.Preview().Player().CurrentPTS(); }, 150));
        const BgrPicture& frame = m.Preview().Player().CurrentFrame(&at);
        ASSERT_EQ(frame.Width(), 320);
        // Copied, because the picture is compared after the window is gone while frame refers to
        // the player's own picture.
        shown.CopyFrom(frame);
        QTest::mouseClick(Find<QPushButton>(&m, "btnOk"), Qt::LeftButton);
    });
    const TlvFilesRecord& job = w.Jobs().Record(0);
    EXPECT_EQ(job.Effects.Brightness, 300);
    EXPECT_EQ(job.Effects.WaterText, "QV");
    // 50 % across the 320-pixel frame gives 160.
    EXPECT_EQ(job.Effects.WaterTextX, 160);
    EXPECT_EQ(job.Effects.WaterTextY, 120);
    ASSERT_GE(at, 0);

    QTest::mouseClick(Find<QToolButton>(&w, "btnStart"), Qt::LeftButton);
    ASSERT_TRUE(WaitRunOver(w));
    ASSERT_EQ(w.Driver()->Outputs().size(), 1u);
    const std::string output = w.Driver()->Outputs()[0];
    // The preview frame's time in µs becomes seconds for the output, e.g. 1500000 gives 1.5.
    const double seconds = static_cast<double>(at) / 1e6;
    const double agree = MeanDifference(GreyRegion(shown, region), CropGrey(output, seconds, region));
    const double untreated = MeanDifference(GreyRegion(shown, region), CropGrey(src, seconds, region));
    fprintf(stderr, "preview-vs-output %.2f, preview-vs-untreated source %.2f\n", agree, untreated);
    // A mean grey difference below 8 counts as the same picture.
    EXPECT_LT(agree, 8.0);
    // The source without effects must differ more than the output does, so the agreement comes
    // from the effects and not from an unchanged picture.
    EXPECT_GT(untreated, agree);
}

TEST_F(EditWindowsTest, WatermarkCancelKeepsTheJob)
{
    const std::string src = Clip("clip.mp4");
    ui::TfrmMain w;
    AddAndSelect(w, {QString::fromStdString(src)});
    WithModal<ui::TfrmWaterMark>(FindAction(&w, "pmEffect"), [&](ui::TfrmWaterMark& m) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return m.Preview().Duration() > 0; }, 10000));
        // The text position sliders stay disabled while there is no watermark text.
        EXPECT_FALSE(Find<QSlider>(&m, "trcTextHoriz")->isEnabled());
        Find<QSlider>(&m, "trcContrast")->setValue(40);
        QTest::mouseClick(Find<QPushButton>(&m, "btnReset"), Qt::LeftButton);
        EXPECT_EQ(Find<QSpinBox>(&m, "spedtContrast")->value(), 0);
        Find<QSlider>(&m, "trcSaturation")->setValue(0);
        QTest::mouseClick(Find<QPushButton>(&m, "btnCancel"), Qt::LeftButton);
    });
    // Cancel discards the saturation of 0 set after the reset; the job keeps 255.
    EXPECT_EQ(w.Jobs().Record(0).Effects.Saturation, 255);
    EXPECT_EQ(w.Jobs().Record(0).Effects.Contrast, 0);
}

}  // namespace
