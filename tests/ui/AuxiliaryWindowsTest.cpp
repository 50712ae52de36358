// Preferences, settings, folder picker, about and progress windows, each
// driven on its own as the user would.
#include "MainWindowSupport.h"
#include "UiTestSupport.h"

#include "app/IniFile.h"
#include "app/Paths.h"
#include "ui/Application.h"
#include "ui/FormAbout.h"
#include "ui/FormDirectory.h"
#include "ui/FormMain.h"
#include "ui/FormPreference.h"
#include "ui/FormProgress.h"
#include "ui/FormSettings.h"
#include "ui/ParameterPanel.h"
#include "ui/ProfilePicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <filesystem>

using namespace quorvia;
using namespace quorvia::test;

namespace {

class AuxiliaryWindowsTest : public UiTest {
protected:
    void TearDown() override
    {
        // Both hooks are set through free functions, so a test's lambdas, which capture its
        // locals, would otherwise outlive it; they are reset before the base class tears down.
        ui::SetFolderChooser({});
        ui::SetFileSystemTypeProbe({});
        UiTest::TearDown();
    }
    std::string Setting(const char* key) const { return TIniFile(settingsFile).ReadString("settings", key, "<none>"); }
};

TEST_F(AuxiliaryWindowsTest, PreferencesKeepOneOfEachPairAndWriteOnlyOnOk)
{
    // The stored 0 is written before the window exists, so the JPG box starts unchecked from the
    // setting rather than from a default.
    TIniFile(settingsFile).WriteInteger("settings", "snapJpg", 0);
    ui::TfrmPreference p;
    p.show();
    EXPECT_EQ(p.size(), QSize(480, 390));
    EXPECT_EQ(p.FolderField()->text().toStdString(), DefaultOutputFolder());
    EXPECT_TRUE(p.Bmp()->isChecked());
    EXPECT_FALSE(p.Jpg()->isChecked()) << "a box shows its setting";
    EXPECT_FALSE(p.QualitySpin()->isEnabled());
    EXPECT_EQ(p.QualitySpin()->value(), 30);
    EXPECT_TRUE(p.Priority(1)->isChecked());

    // The last box of a pair cannot be unchecked.
    ClickMark(p.Bmp());
    EXPECT_TRUE(p.Bmp()->isChecked());
    ClickMark(p.SmallSize());
    EXPECT_FALSE(p.SmallSize()->isChecked());
    ClickMark(p.FullSize());
    EXPECT_TRUE(p.FullSize()->isChecked());

    // JPG enables the quality controls, which follow each other.
    ClickMark(p.Jpg());
    EXPECT_TRUE(p.QualitySlider()->isEnabled());
    p.QualitySlider()->setValue(75);
    EXPECT_EQ(p.QualitySpin()->value(), 75);

    // "&Default" then "&Cancel" writes nothing.
    const auto before = TIniFile(settingsFile).ReadSection("settings");
    // Default resets the form (JPG off, small off, quality 20) without writing.
    QTest::mouseClick(p.DefaultButton(), Qt::LeftButton);
    EXPECT_FALSE(p.Jpg()->isChecked());
    EXPECT_FALSE(p.SmallSize()->isChecked());
    EXPECT_EQ(p.QualitySpin()->value(), 20);
    QTest::mouseClick(p.CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(TIniFile(settingsFile).ReadSection("settings"), before);

    // "&Ok" writes every value.
    p.show();
    // Default unchecked JPG, so this click checks it again; priority 3 is then written as "3".
    ClickMark(p.Jpg());
    p.QualitySpin()->setValue(55);
    ClickMark(p.Priority(3));
    QTest::mouseClick(p.OkButton(), Qt::LeftButton);
    // The folder is written on Ok even though it was not changed.
    EXPECT_EQ(Setting("SnapOutPutDir"), DefaultOutputFolder());
    EXPECT_EQ(Setting("snapJpg"), "1");
    EXPECT_EQ(Setting("snapBmp"), "1");
    EXPECT_EQ(Setting("jpgCmp"), "55");
    EXPECT_EQ(Setting("priority"), "3");
}

TEST_F(AuxiliaryWindowsTest, PreferencesFolderButtons)
{
    const std::string chosen = dir.file("pictures");
    std::filesystem::create_directories(chosen);
    int asked = 0;
    // The counter proves that the Brows button asks for a folder exactly once.
    ui::SetFolderChooser([&](QWidget*) {
        ++asked;
        return chosen;
    });
    ui::TfrmPreference p;
    p.show();
    QTest::mouseClick(p.BrowsButton(), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(p.FolderField()->text().toStdString(), chosen);
    // The chosen folder is written without waiting for Ok.
    EXPECT_EQ(Setting("SnapOutPutDir"), chosen) << "written at once";
    QTest::mouseClick(p.OpenButton(), Qt::LeftButton);
    EXPECT_EQ(RecordedOpens().opened, std::vector<std::string>{chosen});
}

TEST_F(AuxiliaryWindowsTest, MainWindowBrowsWritesOnlyANewFolder)
{
    const std::string chosen = dir.file("videos");
    std::filesystem::create_directories(chosen);
    ui::SetFolderChooser([&](QWidget*) { return chosen; });
    ui::TfrmMain w;
    w.show();
    auto* field = Find<QLineEdit>(&w, "edtOutPutDir");
    QTest::mouseClick(Find<QPushButton>(&w, "btnBrows"), Qt::LeftButton);
    EXPECT_EQ(field->text().toStdString(), chosen);
    EXPECT_EQ(Setting("OutPutDir"), chosen);
    // The same folder again, or nothing chosen: nothing is written.
    TIniFile(settingsFile).WriteString("settings", "OutPutDir", "/elsewhere");
    QTest::mouseClick(Find<QPushButton>(&w, "btnBrows"), Qt::LeftButton);
    ui::SetFolderChooser([](QWidget*) { return std::string(); });
    QTest::mouseClick(Find<QPushButton>(&w, "btnBrows"), Qt::LeftButton);
    EXPECT_EQ(Setting("OutPutDir"), "/elsewhere");
}

TEST_F(AuxiliaryWindowsTest, SettingsWindowWritesOnlyWhenConfirmed)
{
    int confirmed = 0;
    // The callback counts confirmations, which only Ok should trigger.
    ui::TfrmSettings s(settingsFile, [&] { ++confirmed; });
    s.show();
    EXPECT_EQ(s.Picker()->Field()->text(), QString("iPod Video MPEG-4"));
    EXPECT_EQ(s.Picker()->CurrentCode(), 1);
    // Picking another profile and changing a box writes nothing yet.
    ui::TProfilePicker* picker = s.Picker();
    PickProfile(picker, "Matroska Video - MKV", "MKV - Matroska Video (*.mkv)");
    EXPECT_EQ(picker->CurrentCode(), 2200);
    EXPECT_EQ(s.Panel()->Code(), 2200);
    s.Panel()->Box(TChoiceKey::ckVideoEncoder)->setCurrentIndex(2);  // xvid
    // The settings file never existed, so its absence shows that nothing has been written yet.
    EXPECT_FALSE(std::filesystem::exists(settingsFile));

    QTest::mouseClick(s.CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(std::filesystem::exists(settingsFile));
    EXPECT_EQ(confirmed, 0);

    s.show();
    // After Cancel, showing the window again discards the unsaved MKV pick and shows the stored
    // profile 1.
    EXPECT_EQ(s.Picker()->CurrentCode(), 1) << "the stored profile again";
    // Default changes only the form; Ok then writes the whole profile and calls the callback once.
    QTest::mouseClick(s.DefaultButton(), Qt::LeftButton);
    EXPECT_FALSE(std::filesystem::exists(settingsFile));
    QTest::mouseClick(s.OkButton(), Qt::LeftButton);
    EXPECT_EQ(confirmed, 1);
    TIniFile ini(settingsFile);
    EXPECT_EQ(ini.ReadString("settings", "FormatCode", ""), "1");
    EXPECT_EQ(ini.ReadString("formatInfo1", "Description", ""), "iPod Video MPEG-4");
    EXPECT_EQ(ini.ReadString("formatInfo1", "paraZoom", ""), "lbox") << "the default keeps the picture's shape";
    EXPECT_FALSE(ini.ReadString("formatInfo1", "paraVideoEncoder", "").empty());
    EXPECT_EQ(ini.ReadString("lstformat", "22", ""), "1") << "the window's picker states";
}

TEST_F(AuxiliaryWindowsTest, FolderPickerStartsAtHomeAndRefusesOpticalDiscs)
{
    ui::TfmDirectory d;
    d.show();
    EXPECT_EQ(d.windowTitle(), QString("Browse"));
    EXPECT_EQ(d.size(), QSize(322, 351));
    EXPECT_EQ(d.SelectedFolder(), QDir::homePath());
    EXPECT_TRUE(d.OkButton()->isEnabled());

    // The probe makes the home folder look like a CD-ROM file system, so Ok must refuse it: one
    // information message, the window stays open and no result is set.
    ui::SetFileSystemTypeProbe([](const QString&) { return QByteArray("iso9660"); });
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    ASSERT_EQ(RecordedMessages().shown.size(), 1u);
    EXPECT_EQ(RecordedMessages().shown[0].Kind, ui::mkInformation);
    EXPECT_EQ(RecordedMessages().shown[0].Title, ui::ApplicationTitle());
    EXPECT_EQ(RecordedMessages().shown[0].Text,
              QString("Output folder cannot be located in CD-ROM.Please select another folder."));
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.Result().empty());

    // With an ordinary file system, the same Ok closes the window and returns the home folder.
    ui::SetFileSystemTypeProbe([](const QString&) { return QByteArray("ext4"); });
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.Result(), QDir::homePath().toStdString());
    EXPECT_TRUE(ui::IsCdRomFileSystem("udf"));
    EXPECT_FALSE(ui::IsCdRomFileSystem("ext4"));
}

TEST_F(AuxiliaryWindowsTest, AboutShowsNameVersionAndLink)
{
    // The version text is joined to the name as it stands, spaces included.
    GlobalObject()->SetVersionText(" 2.61135 ");
    ui::TfrmAbout a;
    a.show();
    EXPECT_EQ(a.windowTitle(), QString("About"));
    EXPECT_EQ(a.size(), QSize(360, 190));
    EXPECT_EQ(a.NameLabel()->text(), QString("Quorvia MP4 Video Converter 2.61135 "));
    EXPECT_EQ(a.Link()->text().toStdString(), GlobalObject()->WebURL());
    EXPECT_EQ(a.Link()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(a.Link(), Qt::LeftButton);
    EXPECT_EQ(RecordedOpens().opened, std::vector<std::string>{GlobalObject()->WebURL()});
    QTest::mouseClick(a.OkButton(), Qt::LeftButton);
    EXPECT_FALSE(a.isVisible());
}

TEST_F(AuxiliaryWindowsTest, ProgressWindowShowingAndPictureFit)
{
    ui::TfrmProgress p;
    int cancels = 0;
    // Only the cancel action is given; the other actions are left empty.
    p.SetActions({}, {}, [&] { ++cancels; }, {});
    p.Show();
    EXPECT_TRUE(p.OpenFolderBox()->isChecked());
    EXPECT_FALSE(p.ShutDownBox()->isChecked());
    EXPECT_TRUE(p.PauseButton()->isEnabled());
    EXPECT_FALSE(p.ResumeButton()->isEnabled());
    EXPECT_EQ(p.SnapshotButton()->toolTip(), QString("Save snapshot picture"));
    // Six texts fill the values; the fifth and sixth share value 4, joined by an arrow.
    p.SetTexts({"30 Second", "61 Second", "12 kb", "[2/3]", "/v/a.mp4", "a_(new).mkv"});
    EXPECT_EQ(p.Value(0)->text(), QString("30 Second"));
    EXPECT_EQ(p.Value(4)->text(), QString::fromUtf8("/v/a.mp4  \u2192  a_(new).mkv"));
    ClickMark(p.OpenFolderBox());
    ClickMark(p.ShutDownBox());
    // Close, the call the run uses, does not cancel; Escape, as the user's key, does.
    p.Close();
    EXPECT_EQ(cancels, 0) << "the run's own close cancels nothing";
    p.Show();
    EXPECT_TRUE(p.OpenFolderBox()->isChecked()) << "checked again on every showing";
    // Unlike the folder box, which is checked again on every showing, the shutdown box keeps what
    // the user chose.
    EXPECT_TRUE(p.ShutDownBox()->isChecked()) << "keeps its state";
    EXPECT_TRUE(p.Value(0)->text().isEmpty());
    QTest::keyClick(&p, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);

    // A 16:9 frame in a 4:3 picture: full width, equal bars above and below.
    const QRect r = ui::TPreviewImage::FitRect(QSize(1280, 720), QSize(320, 240));
    EXPECT_EQ(r.width(), 320);
    EXPECT_EQ(r.top(), 240 - 1 - r.bottom());
    EXPECT_EQ(r.top(), 30);
    // 240x320 scaled to a height of 240 gives a width of 180, with left 70 and right 249, so 320 −
    // 1 − 249 = 70 on each side.
    const QRect tall = ui::TPreviewImage::FitRect(QSize(240, 320), QSize(320, 240));
    EXPECT_EQ(tall.height(), 240);
    EXPECT_EQ(tall.left(), 320 - 1 - tall.right());
}

}  // namespace
