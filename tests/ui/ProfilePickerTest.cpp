// The profile picker in the main window: first run, opening, expanding,
// picking with the mouse and the keyboard, and the categories' states kept
// across runs.
#include "MainWindowSupport.h"
#include "UiTestSupport.h"

#include "app/IniFile.h"
#include "ui/CatalogueIcons.h"
#include "ui/FormMain.h"
#include "ui/ParameterPanel.h"
#include "ui/ProfilePicker.h"

#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace quorvia;
using namespace quorvia::test;
using ui::TfrmMain;

namespace {

class ProfilePickerTest : public UiTest {
protected:
    std::string Setting(const char* section, const char* key) const
    {
        return TIniFile(settingsFile).ReadString(section, key, "<none>");
    }
    // A press on a row of the open list, x pixels from the row's left edge.
    static void PressRow(ui::TProfilePicker* picker, int row, int x)
    {
        ui::TCatalogueList* list = picker->List();
        ASSERT_TRUE(list->isVisible());
        list->ScrollToRow(row);  // as the user scrolls a long list
        const QRect r = list->RowRect(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 3 + x, r.center().y()));
    }
    static int RowOf(ui::TProfilePicker* picker, const std::string& text)
    {
        return picker->Model().FindRow(text);
    }
};

TEST_F(ProfilePickerTest, FirstRunShowsTheDefaultNameWithNothingSelected)
{
    TfrmMain w;
    w.show();
    ui::TProfilePicker* picker = w.Picker();
    EXPECT_EQ(picker->Field()->text(), QString("Apple iPod Video MPEG-4 Movie (*.mp4)"));
    EXPECT_TRUE(picker->Field()->isReadOnly());
    EXPECT_EQ(picker->Model().RowCount(), 28) << "all categories collapsed";
    EXPECT_EQ(picker->Model().Selected(), -1);
    EXPECT_EQ(w.Panel()->Code(), 1);
}

TEST_F(ProfilePickerTest, ExpandingPickingAndCollapsing)
{
    TfrmMain w;
    w.show();
    ui::TProfilePicker* picker = w.Picker();
    QTest::mouseClick(picker->DropButton(), Qt::LeftButton);
    ASSERT_TRUE(picker->ListVisible());
    EXPECT_LE(picker->List()->geometry().bottom(), picker->Field()->mapToGlobal(QPoint()).y())
        << "the list opens above the field";

    // "Apple iPod" opens with its 9 entries; a press on an entry picks it.
    PressRow(picker, 0, 5);
    EXPECT_EQ(picker->Model().RowCount(), 37);
    const int h264 = RowOf(picker, "iPod Video H.264 (*.mp4)");
    ASSERT_EQ(h264, 2);
    PressRow(picker, h264, 40);
    EXPECT_FALSE(picker->ListVisible());
    EXPECT_EQ(picker->Field()->text(), QString("iPod Video H.264 (*.mp4)"));
    EXPECT_EQ(Setting("settings", "FormatCode"), "1");
    EXPECT_EQ(Setting("settings", "FormatName"), "iPod Video H.264 (*.mp4)");

    // A click on the field opens the list again with the current row selected.
    QTest::mouseClick(picker->Field(), Qt::LeftButton);
    ASSERT_TRUE(picker->ListVisible());
    EXPECT_EQ(picker->Model().Selected(), h264);
    // A press right of the glyph on an expanded category does nothing; on the
    // glyph it collapses.
    PressRow(picker, 0, 25);
    EXPECT_EQ(picker->Model().RowCount(), 37);
    PressRow(picker, 0, 5);
    EXPECT_EQ(picker->Model().RowCount(), 28);

    // "HD Video", entry 3: code 2103, and the panel follows.
    const int hd = RowOf(picker, "HD Video");
    PressRow(picker, hd, 2);
    const int mov = hd + 4;
    EXPECT_EQ(picker->Model().Rows()[mov].Text, "HD MOV Video (*.mov)");
    PressRow(picker, mov, 60);
    EXPECT_EQ(Setting("settings", "FormatCode"), "2103");
    EXPECT_EQ(w.Panel()->Code(), 2103);

    // Closing stores the categories' states.
    w.close();
    EXPECT_EQ(Setting("lstformat", "21"), "0");
    EXPECT_EQ(Setting("lstformat", "0"), "1");
    EXPECT_EQ(Setting("lstformat", "24"), "1");
}

TEST_F(ProfilePickerTest, KeyboardOpensMovesExpandsAndPicks)
{
    TIniFile(settingsFile).WriteString("lstformat", "22", "0");  // Matroska expanded
    TfrmMain w;
    w.show();
    ui::TProfilePicker* picker = w.Picker();
    EXPECT_EQ(picker->Model().RowCount(), 29);
    picker->Field()->setFocus();
    QTest::keyClick(picker->Field(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(picker->ListVisible());
    picker->Model().Select(RowOf(picker, "Matroska Video - MKV"));
    QTest::keyClick(picker->List(), Qt::Key_Down);
    QTest::keyClick(picker->List(), Qt::Key_Return);
    EXPECT_FALSE(picker->ListVisible());
    EXPECT_EQ(Setting("settings", "FormatCode"), "2200");
    EXPECT_EQ(picker->Field()->text(), QString("MKV - Matroska Video (*.mkv)"));

    QTest::keyClick(picker->Field(), Qt::Key_F4);
    ASSERT_TRUE(picker->ListVisible());
    QTest::keyClick(picker->List(), Qt::Key_Escape);
    EXPECT_FALSE(picker->ListVisible());
}

TEST_F(ProfilePickerTest, IconsAreDrawnAtThePixelRatio)
{
    for (qreal dpr : {1.0, 2.0}) {
        QImage previous;
        for (int code = 0; code < 28; ++code) {
            const QPixmap pm = ui::CategoryIcon(code, dpr);
            EXPECT_EQ(pm.size(), QSize(qRound(20 * dpr), qRound(20 * dpr)));
            EXPECT_EQ(pm.deviceIndependentSize(), QSizeF(20, 20));
            const QImage img = pm.toImage();
            int painted = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) painted += qAlpha(img.pixel(x, y)) > 0 ? 1 : 0;
            EXPECT_GT(painted, img.width() * img.height() / 8) << code;
            EXPECT_NE(img, previous) << "icon " << code << " repeats its neighbour";
            previous = img;
        }
        EXPECT_NE(ui::ExpandGlyph(false, dpr).toImage(), ui::ExpandGlyph(true, dpr).toImage());
    }
}

}  // namespace
