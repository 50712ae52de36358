/*
 * Drives the main window's preview panel through real playback of fixture clips: play, pause,
 * seek, stop, end of file, the mouse and keyboard controls, volume and mute kept in the settings
 * INI, and snapshots in BMP and JPEG at two sizes. Each test gets a fresh TfrmMain from SetUp, and
 * TearDown destroys it before the base class tears down. Pictures arrive while the event loop
 * runs, so waits use QTRY loops bounded by kWaitMs. Button states are compared as five flags
 * against three fixed patterns. Dialogs, messages and folder openings are checked through
 * OpenDialog, RecordedMessages and RecordedOpens.
 */
#include "MainWindowSupport.h"
#include "UiTestSupport.h"

#include "app/BgrPicture.h"
#include "app/IniFile.h"
#include "app/Paths.h"
#include "effects/BmpReader.h"
#include "support/Fixtures.h"
#include "ui/FrameSinkWidget.h"
#include "ui/JobListView.h"
#include "ui/Messages.h"
#include "ui/PreviewPanel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include "ui/StatusLine.h"
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <jpeglib.h>

using namespace quorvia;
using namespace quorvia::test;
using ui::TfrmMain;
using ui::TPreviewPanel;
namespace fs = std::filesystem;

namespace {

// Upper bound in milliseconds for every QTRY wait on playback, which only advances while the event
// loop is polled.
constexpr int kWaitMs = 15000;

// Width and height of a JPEG file as libjpeg decodes it; 0 x 0 when it cannot.
QSize DecodeJpeg(const std::string& path)
{
    // A file that cannot be opened returns a default-constructed QSize, which no expected snapshot
    // size matches.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    // jpeg_std_error installs libjpeg's standard handler, which ends the process on a fatal error
    // instead of returning here.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    QSize size;
    // The size is taken only after every scanline has been read and decompression finished, so the
    // check covers the compressed data as well as the header.
    if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK && jpeg_start_decompress(&cinfo)) {
        // A single row buffer of width times components samples is reused for each scanline, e.g.
        // 320 × 3 = 960 samples for a 320x240 colour snapshot.
        std::vector<JSAMPLE> row(static_cast<size_t>(cinfo.output_width) * cinfo.output_components);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW rows[1] = {row.data()};
            jpeg_read_scanlines(&cinfo, rows, 1);
        }
        jpeg_finish_decompress(&cinfo);
        size = QSize(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
    }
    // Cleanup runs on both paths, so a bad header still frees the decompressor and closes the
    // file.
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return size;
}

class PreviewPanelTest : public UiTest {
protected:
    // The window is shown before the panel is fetched, so its widgets get laid-out sizes. The
    // screen-size and slider-width checks depend on those sizes.
    void SetUp() override
    {
        UiTest::SetUp();
        clip = FixturePath(Fixture::Mp4);
        w = std::make_unique<TfrmMain>();
        w->show();
        panel = w->Preview();
        ASSERT_NE(panel, nullptr);
    }
    // The window goes first, so any playback it runs is gone before the base class's teardown.
    void TearDown() override
    {
        w.reset();
        UiTest::TearDown();
    }

    QToolButton* Button(const char* name) { return Find<QToolButton>(panel, name); }
    QString PositionLabel() { return Find<QLabel>(panel, "lblPosition")->text(); }
    QString LengthLabel() { return Find<QLabel>(panel, "lblLength")->text(); }
    // An ASSERT inside a void helper returns only from the helper, so a failure here is reported
    // but the calling test carries on.
    void AddTwoClips()
    {
        w->AddFiles({QString::fromStdString(clip), QString::fromStdString(FixturePath(Fixture::Avi))});
        ASSERT_EQ(w->Jobs().Count(), 2);
    }
    // Buttons play, pause, stop, snapshot and the seek slider, enabled or not.
    std::vector<bool> States()
    {
        return {Button("btnPlay")->isEnabled(), Button("btnPausePlay")->isEnabled(),
                Button("btnStopPlay")->isEnabled(), Button("btnCapture")->isEnabled(),
                panel->SeekSlider()->isEnabled()};
    }
    // More than two pictures must be shown before pausing, so a decoded picture is on screen for
    // the snapshot tests. As in AddTwoClips, the ASSERT only leaves this helper.
    void PlayAndPause()
    {
        QTest::mouseClick(Button("btnPlay"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(panel->Screen()->PicturesShown() > 2, kWaitMs);
        QTest::mouseClick(Button("btnPausePlay"), Qt::LeftButton);
        ASSERT_TRUE(panel->PausedFlag());
    }
    TIniFile Ini() { return TIniFile(settingsFile); }
    // Nothing shown: the whole area in the panel's colour.
    bool ScreenEmpty()
    {
        // Only three pixels are sampled: top-left, centre and bottom-right. Any one differing from
        // the palette's Window colour counts as a picture left on screen.
        const QImage shown = panel->Screen()->DisplayedImage();
        const QColor empty = panel->Screen()->palette().color(QPalette::Window);
        for (const QPoint& at : {QPoint(0, 0), shown.rect().center(), shown.rect().bottomRight()})
            if (shown.pixelColor(at) != empty) return false;
        return true;
    }

    std::string clip;
    std::unique_ptr<TfrmMain> w;
    TPreviewPanel* panel = nullptr;
};

// Flag order follows States(). Stopped enables only Play, playing enables all but Play, and paused
// enables all but Pause.
const std::vector<bool> kStopped{true, false, false, false, false};
const std::vector<bool> kPlaying{false, true, true, true, true};
const std::vector<bool> kPaused{true, false, true, true, true};

// LengthText takes microseconds and rounds to whole seconds: 1 999 999 µs shows "0:00:02", a
// negative length shows zero, and hours run past 24 ("30:00:00"). PositionText keeps milliseconds
// by truncation: 3 723 456 789 µs is 1 h 2 min 3.456 s.
TEST(PreviewTimes, LengthRoundsToSecondsAndPositionShowsMilliseconds)
{
    EXPECT_EQ(ui::LengthText(75LL * 60 * 1000000), QString("1:15:00"));
    EXPECT_EQ(ui::LengthText(1999999), QString("0:00:02"));
    EXPECT_EQ(ui::LengthText(-1), QString("0:00:00"));
    EXPECT_EQ(ui::LengthText(30LL * 3600 * 1000000), QString("30:00:00"));
    EXPECT_EQ(ui::PositionText(3723456789LL), QString("01:02:03.456"));
    EXPECT_EQ(ui::PositionText(0), QString("00:00:00.000"));
}

TEST_F(PreviewPanelTest, PlayPauseSeekStopAsTheButtonsSay)
{
    // Before anything plays, the position label has no milliseconds part, and the screen has its
    // fixed 243x171 size.
    EXPECT_EQ(States(), kStopped);
    EXPECT_EQ(PositionLabel(), QString("00:00:00"));
    EXPECT_EQ(panel->Screen()->size(), QSize(243, 171));
    EXPECT_TRUE(ScreenEmpty()) << "nothing played yet";
    AddTwoClips();
    // Clearing the selection makes Play choose a row itself.
    w->Jobs().Select(-1);

    QTest::mouseClick(Button("btnPlay"), Qt::LeftButton);
    EXPECT_EQ(w->Jobs().SelectedIndex(), 0) << "no selection plays the first row";
    EXPECT_EQ(w->Jobs().FocusedIndex(), 0);
    EXPECT_EQ(States(), kPlaying);
    QTRY_VERIFY_WITH_TIMEOUT(panel->Screen()->PicturesShown() > 2, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(PositionLabel() != QString("00:00:00"), kWaitMs);
    EXPECT_EQ(LengthLabel(), QString("0:00:02"));
    EXPECT_TRUE(w->Log()->toPlainText().contains("duration: 2.0")) << w->Log()->toPlainText().toStdString();
    EXPECT_TRUE(w->Log()->toPlainText().contains("frame size: 320x240"));
    EXPECT_FALSE(ScreenEmpty());
    // The thumb follows playback.
    QTRY_VERIFY_WITH_TIMEOUT(panel->SeekSlider()->value() > 0, kWaitMs);

    QTest::mouseClick(Button("btnPausePlay"), Qt::LeftButton);
    EXPECT_EQ(States(), kPaused);
    QTRY_VERIFY_WITH_TIMEOUT(w->Preview()->Player().Paused(), kWaitMs);

    // Releasing the mouse at half the slider's width seeks to half the length.
    ui::TSeekSlider* seek = panel->SeekSlider();
    // The slider's range equals its pixel width, so one step is one pixel and a click's x position
    // is its value.
    EXPECT_EQ(seek->maximum(), seek->width());
    const QPoint half(seek->width() / 2, seek->height() / 2);
    EXPECT_FALSE(seek->TimeTipAt(half.x()).isEmpty());
    QTest::mousePress(seek, Qt::LeftButton, {}, half);
    QTest::mouseRelease(seek, Qt::LeftButton, {}, half);
    // nearHalf splits the label at ":" and ".", converts it to milliseconds and then microseconds,
    // and accepts anything within one second of half the duration. For a 2.0 s clip the target is
    // 1 000 000 µs, so labels strictly between 0 and 2000 ms pass.
    const int64_t target = panel->Duration() / 2;
    auto nearHalf = [&] {
        const QStringList p = PositionLabel().split(QRegularExpression("[:.]"));
        if (p.size() != 4) return false;
        const int64_t ms = (p[0].toLongLong() * 3600 + p[1].toLongLong() * 60 + p[2].toLongLong()) * 1000 + p[3].toLongLong();
        return std::llabs(ms * 1000 - target) < 1000000;
    };
    QTRY_VERIFY_WITH_TIMEOUT(nearHalf(), kWaitMs);
    // Where the seek landed, not pulled back by the pictures before it.
    EXPECT_NEAR(seek->value(), seek->maximum() / 2, seek->maximum() / 5);

    // Stop resets both labels to "00:00:00", the slider to 0 and the screen to the background
    // colour.
    QTest::mouseClick(Button("btnStopPlay"), Qt::LeftButton);
    EXPECT_EQ(States(), kStopped);
    EXPECT_EQ(PositionLabel(), QString("00:00:00"));
    EXPECT_EQ(LengthLabel(), QString("00:00:00"));
    EXPECT_EQ(seek->value(), 0);
    EXPECT_TRUE(panel->Stopped());
    EXPECT_TRUE(ScreenEmpty()) << "a stop leaves no picture behind";
}

// Row 1 is played to its end, and the panel must fall back to stopped on its own with position and
// slider reset.
TEST_F(PreviewPanelTest, EndOfFileReturnsToStoppedAndPlayStartsAgain)
{
    AddTwoClips();
    w->Jobs().Select(1);
    QTest::mouseClick(Button("btnPlay"), Qt::LeftButton);
    EXPECT_EQ(w->Jobs().SelectedIndex(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(panel->Stopped(), kWaitMs);
    EXPECT_EQ(States(), kStopped);
    EXPECT_EQ(PositionLabel(), QString("00:00:00"));
    EXPECT_EQ(panel->SeekSlider()->value(), 0);

    // PicturesShown keeps counting across plays, so the second play is measured from the count
    // taken before it.
    const int64_t before = panel->Screen()->PicturesShown();
    QTest::mouseClick(Button("btnPlay"), Qt::LeftButton);
    EXPECT_EQ(States(), kPlaying);
    QTRY_VERIFY_WITH_TIMEOUT(panel->Screen()->PicturesShown() > before + 2, kWaitMs);

    // Emptying the list, during play and after the end, leaves no picture.
    QTest::mouseClick(Find<QToolButton>(w.get(), "btnClear"), Qt::LeftButton);
    EXPECT_TRUE(w->Jobs().Empty());
    EXPECT_TRUE(ScreenEmpty());
    AddTwoClips();
    w->Jobs().Select(1);
    QTest::mouseClick(Button("btnPlay"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(panel->Stopped(), kWaitMs);
    // Removing row 0 twice empties the two-row list while the ended clip is still loaded.
    for (int i = 0; i < 2; ++i) {
        w->Jobs().Select(0);
        QTest::mouseClick(Find<QToolButton>(w.get(), "btnRemove"), Qt::LeftButton);
    }
    EXPECT_TRUE(w->Jobs().Empty());
    EXPECT_TRUE(ScreenEmpty());
}

// With an empty list, Play opens the add dialog. The file queued in OpenDialog is added and
// played, and the pending-play flag is cleared once playback starts.
TEST_F(PreviewPanelTest, EmptyListPlayAddsThenPlays)
{
    OpenDialog().next = {QString::fromStdString(clip)};
    QTest::mouseClick(Button("btnPlay"), Qt::LeftButton);
    EXPECT_EQ(OpenDialog().shown, 1);
    EXPECT_FALSE(panel->PlayPending());
    EXPECT_EQ(w->Jobs().Count(), 1);
    EXPECT_EQ(States(), kPlaying);
    QTRY_VERIFY_WITH_TIMEOUT(panel->Screen()->PicturesShown() > 0, kWaitMs);

    // A cancelled dialog leaves the flag for the next "Add".
    QTest::mouseClick(Button("btnStopPlay"), Qt::LeftButton);
    w->Jobs().Select(0);
    QTest::keyClick(w->JobList(), Qt::Key_Delete);
    ASSERT_TRUE(w->Jobs().Empty());
    // The dialog comes up again on an empty list, and with nothing added the panel stays stopped.
    QTest::mouseClick(Button("btnPlay"), Qt::LeftButton);
    EXPECT_TRUE(panel->PlayPending());
    EXPECT_TRUE(panel->Stopped());
}

TEST_F(PreviewPanelTest, DoubleClickReturnAndSpacePlayAndPause)
{
    AddTwoClips();
    ui::TJobListView* list = w->JobList();
    // A single click selects row 1 first, and the double-click on the same point then plays that
    // row.
    const QRect second = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_EQ(w->Jobs().SelectedIndex(), 1);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(States(), kPlaying);

    // Space toggles pause only while the panel has focus; three presses give pause, play, pause.
    panel->setFocus();
    QTest::keyClick(panel, Qt::Key_Space);
    EXPECT_EQ(States(), kPaused);
    QTest::keyClick(panel, Qt::Key_Space);
    EXPECT_EQ(States(), kPlaying);
    QTest::keyClick(panel, Qt::Key_Space);
    EXPECT_EQ(States(), kPaused);

    // Return on the list resumes the paused file.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(States(), kPlaying);

    // Clearing the list stops the preview.
    QTest::mouseClick(Find<QToolButton>(w.get(), "btnClear"), Qt::LeftButton);
    EXPECT_EQ(States(), kStopped);
}

TEST_F(PreviewPanelTest, VolumeAndMuteAreStored)
{
    // PageUp moves the volume slider one page step. Both the player and the INI get the new value,
    // 16, at once.
    EXPECT_EQ(panel->VolumeSlider()->value(), 0);
    QSlider* volume = panel->VolumeSlider();
    volume->setFocus();
    QTest::keyClick(volume, Qt::Key_PageUp);
    EXPECT_EQ(panel->Player().AudioVolume(), 16);
    EXPECT_EQ(Ini().ReadInteger("settings", "volume", -1), 16);
    // Dragging writes on release.
    const QRect groove = volume->rect();
    // Press and release near the groove's right end; the INI must hold whatever value the slider
    // ended on, written on release.
    QTest::mousePress(volume, Qt::LeftButton, {}, QPoint(groove.right() - 2, groove.center().y()));
    QTest::mouseRelease(volume, Qt::LeftButton, {}, QPoint(groove.right() - 2, groove.center().y()));
    EXPECT_EQ(Ini().ReadInteger("settings", "volume", -1), volume->value());

    auto* mute = Find<QCheckBox>(panel, "chkMute");
    EXPECT_EQ(mute->text(), QString("Mute"));
    // Each click on the mute box reaches the player and writes 1 or 0 to the INI straight away.
    ClickMark(mute);
    EXPECT_TRUE(panel->Player().Mute());
    EXPECT_EQ(Ini().ReadInteger("settings", "mute", -1), 1);
    ClickMark(mute);
    EXPECT_FALSE(panel->Player().Mute());
    EXPECT_EQ(Ini().ReadInteger("settings", "mute", -1), 0);
}

TEST_F(PreviewPanelTest, StoredVolumeAndMuteAreLoaded)
{
    struct Case {
        const char* volume;
        int expected;
    };
    // The window is rebuilt after each write, so the stored values are read at construction. "100"
    // and "0" load unchanged, while "129" and "-1" both load as 64. A stored mute of "1" loads as
    // on every time.
    for (const Case c : {Case{"100", 100}, Case{"129", 64}, Case{"-1", 64}, Case{"0", 0}}) {
        w.reset();
        TIniFile ini(settingsFile);
        ini.WriteString("settings", "volume", c.volume);
        ini.WriteString("settings", "mute", "1");
        w = std::make_unique<TfrmMain>();
        EXPECT_EQ(w->Preview()->VolumeSlider()->value(), c.expected) << c.volume;
        EXPECT_EQ(w->Preview()->Player().AudioVolume(), c.expected) << c.volume;
        EXPECT_TRUE(w->Preview()->Player().Mute());
    }
    // The old panel pointer belonged to a destroyed window, so it is pointed at the live one.
    panel = w->Preview();
}

// The file of a snapshot with this ending ("_full.bmp"), "" when none.
std::string SnapshotFile(const std::string& folder, const std::string& tail)
{
    // With the error_code overload a missing folder gives no entries and the function returns an
    // empty string instead of throwing.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        // The name must start with "Snapshot_" and end with the tail; the first match in directory
        // order is returned.
        if (name.rfind("Snapshot_", 0) == 0 && name.ends_with(tail)) return e.path().string();
    }
    return {};
}

TEST_F(PreviewPanelTest, SnapshotsFollowTheFourSettings)
{
    AddTwoClips();
    PlayAndPause();
    const std::string folder = dir.file("snaps");
    const char* names[] = {"_full.bmp", "_small.bmp", "_full.jpg", "_small.jpg"};
    // The sixteen values of bits cover every mix of the four settings: bit 0 is full size, bit 1
    // small, bit 2 BMP and bit 3 JPEG. A file is written only where a size and a format are both
    // on, e.g. bits = 5 (full and BMP) gives only "_full.bmp".
    for (int bits = 0; bits < 16; ++bits) {
        const bool full = bits & 1, small = bits & 2, bmp = bits & 4, jpg = bits & 8;
        // The folder is emptied each round, so files from an earlier case cannot satisfy this one.
        fs::remove_all(folder);
        TIniFile ini(settingsFile);
        ini.WriteString("settings", "SnapOutPutDir", folder);
        ini.WriteInteger("settings", "snapFullSize", full);
        ini.WriteInteger("settings", "snapSmallSize", small);
        ini.WriteInteger("settings", "snapBmp", bmp);
        ini.WriteInteger("settings", "snapJpg", jpg);
        RecordedOpens().opened.clear();
        QTest::mouseClick(Button("btnCapture"), Qt::LeftButton);
        const bool wanted[] = {full && bmp, small && bmp, full && jpg, small && jpg};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(!SnapshotFile(folder, names[i]).empty(), wanted[i]) << names[i] << " case " << bits;
        const bool any = wanted[0] || wanted[1] || wanted[2] || wanted[3];
        ASSERT_EQ(RecordedOpens().opened.size(), any ? 1u : 0u) << "the folder opens after a snapshot written";
        // The status bar says where the first file went.
        const QString status = w->StatusLine()->Line();
        // Index of the first wanted file in the names order; with nothing wanted it is 4, but it
        // is only used when any is true.
        const int first = static_cast<int>(std::find(wanted, wanted + 4, true) - wanted);
        if (any) {
            EXPECT_TRUE(status.startsWith(
                QString::fromStdString("Snapshot saved: " + SnapshotFile(folder, names[first]))))
                << status.toStdString();
        }
        // Cleared so the next case cannot read this case's status text.
        w->StatusLine()->Clear();
        if (wanted[0]) {
            BgrPicture pic;
            ReadBmpFile(SnapshotFile(folder, "_full.bmp"), pic);
            EXPECT_EQ(QSize(pic.Width(), pic.Height()), QSize(320, 240));
        }
        if (wanted[1]) {
            BgrPicture pic;
            ReadBmpFile(SnapshotFile(folder, "_small.bmp"), pic);
            // The small picture keeps the shape of the full one.
            EXPECT_EQ(QSize(pic.Width(), pic.Height()), QSize(228, 171));
        }
        if (wanted[2]) {
            EXPECT_EQ(DecodeJpeg(SnapshotFile(folder, "_full.jpg")), QSize(320, 240));
        }
        if (wanted[3]) {
            EXPECT_EQ(DecodeJpeg(SnapshotFile(folder, "_small.jpg")), QSize(228, 171));
        }
    }
    EXPECT_TRUE(RecordedMessages().shown.empty());
}

// A plain file stands where the snapshot folder's parent should be, so the folder cannot be
// created. The panel must warn once, write the snapshot into DefaultOutputFolder and store that
// folder in the INI.
TEST_F(PreviewPanelTest, UncreatableSnapshotFolderWarnsAndUsesTheDefault)
{
    AddTwoClips();
    PlayAndPause();
    const std::string blocker = dir.file("plain-file");
    { std::FILE* f = std::fopen(blocker.c_str(), "w"); std::fclose(f); }
    TIniFile(settingsFile).WriteString("settings", "SnapOutPutDir", blocker + "/snaps");
    QTest::mouseClick(Button("btnCapture"), Qt::LeftButton);
    ASSERT_EQ(RecordedMessages().shown.size(), 1u);
    EXPECT_EQ(RecordedMessages().shown[0].Title, QString("Warning"));
    EXPECT_EQ(RecordedMessages().shown[0].Text,
              QString::fromStdString("Cannot create output directory:" + blocker + "/snaps" +
                                     ".It will create default directory " + DefaultOutputFolder() + "!"));
    EXPECT_FALSE(SnapshotFile(DefaultOutputFolder(), "_full.bmp").empty());
    EXPECT_EQ(TIniFile(settingsFile).ReadString("settings", "SnapOutPutDir", ""), DefaultOutputFolder());
}

// With nothing opened, Capture is disabled, and calling Snapshot directly still writes no file and
// opens no folder.
TEST_F(PreviewPanelTest, NothingOpenNoSnapshot)
{
    EXPECT_FALSE(Button("btnCapture")->isEnabled());
    panel->Snapshot();
    EXPECT_TRUE(RecordedOpens().opened.empty());
    EXPECT_TRUE(SnapshotFile(DefaultOutputFolder(), "_full.bmp").empty());
}

}  // namespace
