// The parameter panel as the user types and picks: messages, what reaches
// the program INI, the group rule and "Default".
#include "MainWindowSupport.h"
#include "UiTestSupport.h"

#include "app/IniFile.h"
#include "app/Paths.h"
#include "ui/Application.h"
#include "ui/ParameterPanel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <filesystem>

using namespace quorvia;
using namespace quorvia::test;
using ui::TParameterPanel;

namespace {

constexpr int kMkv = 2200;

class ParameterPanelTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        other = new QLineEdit(&host);
        panel = new TParameterPanel(TParameterPanel::pmWriteOnChange, &host);
        auto* layout = new QVBoxLayout(&host);
        layout->addWidget(panel);
        layout->addWidget(other);
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }

    std::string Para(int code, const char* key) const
    {
        return TIniFile(settingsFile).ReadString("formatInfo" + std::to_string(code), key, "<none>");
    }
    QComboBox* Box(const char* name) const { return Find<QComboBox>(panel, name); }
    // Types into a box and leaves it by clicking into another field.
    void TypeAndLeave(QComboBox* box, const QString& text)
    {
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
        other->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
    }
    std::vector<QString> Texts() const
    {
        std::vector<QString> out;
        for (const auto& m : RecordedMessages().shown) out.push_back(m.Text);
        return out;
    }

    QWidget host;
    TParameterPanel* panel = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(ParameterPanelTest, LoadingFillsTheBoxesAndANewProfileGetsItsDefaults)
{
    panel->Load(kMkv);
    EXPECT_FALSE(std::filesystem::exists(settingsFile)) << "loading writes nothing";
    EXPECT_EQ(Box("cboFrameSize")->count(), 7);
    EXPECT_EQ(Box("cboVideoEncoder")->currentText(), QString("h264"));
    EXPECT_EQ(Box("cboVideoBitRate")->currentText(), QString("2000"));
    EXPECT_EQ(Box("cboAudioBitRate")->currentText(), QString("160"));
    EXPECT_EQ(Box("cboSampleRate")->currentText(), QString("44100"));
    EXPECT_EQ(Box("cboChannel")->currentText(), QString("stereo 2 channels"));
    EXPECT_EQ(Box("cboVolume")->currentText(), QString("100%"));
    // Never set up: the picture keeps its shape.
    EXPECT_EQ(Box("cboZoom")->currentText(), QString("Letter Box"));
    EXPECT_EQ(Box("cboVolume")->maxVisibleItems(), Box("cboVolume")->count());
    // The first change stores every default with it: what the boxes show is
    // what the option builder will read.
    QComboBox* zoom = Box("cboZoom");
    zoom->setCurrentIndex(0);
    emit zoom->activated(0);
    EXPECT_EQ(Para(kMkv, "paraZoom"), "full");
    EXPECT_EQ(Para(kMkv, "paraVideoEncoder"), "libx264");
    EXPECT_EQ(Para(kMkv, "iVideoEncoder"), "0");
    EXPECT_EQ(Para(kMkv, "paraVolume"), "256");
    EXPECT_EQ(Para(kMkv, "iVolume"), "3");
    EXPECT_TRUE(RecordedMessages().shown.empty());

    // Once set up, loading writes nothing.
    TIniFile(settingsFile).WriteString("formatInfo2200", "paraVideoSize", "352x288");
    const auto before = TIniFile(settingsFile).ReadSection("formatInfo2200");
    panel->Load(kMkv);
    EXPECT_EQ(Box("cboFrameSize")->currentText(), QString("352x288")) << "a value not in the list is typed in";
    EXPECT_EQ(TIniFile(settingsFile).ReadSection("formatInfo2200"), before);
}

TEST_F(ParameterPanelTest, FrameSizeIsCheckedOnLeavingTheBox)
{
    panel->Load(kMkv);
    QComboBox* size = Box("cboFrameSize");

    TypeAndLeave(size, "641x481");
    ASSERT_EQ(RecordedMessages().shown.size(), 1u);
    EXPECT_EQ(RecordedMessages().shown[0].Title, QString("Input Error!"));
    EXPECT_EQ(RecordedMessages().shown[0].Text, QString("Frame Size must be a multiple of 2.\nThe correct value:640x480"));
    EXPECT_EQ(size->currentText(), QString("640x480"));
    EXPECT_EQ(Para(kMkv, "paraVideoSize"), "640x480");
    EXPECT_EQ(Para(kMkv, "iVideoSize"), "2");

    RecordedMessages().shown.clear();
    TypeAndLeave(size, "1x1");
    EXPECT_EQ(size->currentText(), QString("2x2"));
    EXPECT_EQ(Para(kMkv, "paraVideoSize"), "2x2");
    EXPECT_EQ(Para(kMkv, "iVideoSize"), "0");

    // "as source" (pasted: the typing filter keeps letters out) passes
    // silently; as it names the list's first item, leaving the box picks it,
    // so what the box shows is what is stored.
    RecordedMessages().shown.clear();
    size->setEditText("as source");
    size->setFocus();
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(RecordedMessages().shown.empty());
    EXPECT_EQ(Para(kMkv, "paraVideoSize"), "as source");

    // "640" has no "x": refused, the second item is selected.
    TypeAndLeave(size, "640");
    EXPECT_EQ(Texts(), std::vector<QString>{"Frame Size is not a valid value!"});
    EXPECT_EQ(size->currentIndex(), 1);
    EXPECT_EQ(Para(kMkv, "paraVideoSize"), "as source");

    // Another window taking the focus (a dialog, another program) is not
    // leaving the box: the check comes when another control gets it.
    RecordedMessages().shown.clear();
    size->setFocus();
    size->lineEdit()->selectAll();
    QTest::keyClick(size, Qt::Key_Backspace);
    QTest::keyClicks(size, "641x481");
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    EXPECT_TRUE(RecordedMessages().shown.empty());
    EXPECT_EQ(size->currentText(), QString("641x481"));
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(RecordedMessages().shown.size(), 1u);
    EXPECT_EQ(size->currentText(), QString("640x480"));

    // Picking from the list writes at once.
    size->setCurrentIndex(5);
    emit size->activated(5);
    EXPECT_EQ(Para(kMkv, "paraVideoSize"), "1280x720");
    EXPECT_EQ(Para(kMkv, "iVideoSize"), "5");
}

TEST_F(ParameterPanelTest, TypingFiltersAndBitRateMessages)
{
    panel->Load(kMkv);
    QComboBox* rate = Box("cboVideoBitRate");
    rate->setFocus();
    rate->lineEdit()->selectAll();
    QTest::keyClicks(rate, "1234");
    EXPECT_EQ(Para(kMkv, "paraVideoBitRate"), "1234");
    EXPECT_EQ(Para(kMkv, "iVideoBitRate"), "-1");
    QTest::keyClick(rate, Qt::Key_Q);
    EXPECT_EQ(Texts(), std::vector<QString>{"Please enter numerical."});
    EXPECT_EQ(rate->currentText(), QString("1234"));

    // Pasting text that is not a number: refused, item 1 selected, nothing written.
    RecordedMessages().shown.clear();
    QApplication::clipboard()->setText("abc");
    rate->lineEdit()->selectAll();
    QTest::keyClick(rate, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Texts(), std::vector<QString>{"Video BitRate is not a valid value!"});
    EXPECT_EQ(rate->currentIndex(), 1);
    EXPECT_EQ(Para(kMkv, "paraVideoBitRate"), "1234");

    // Deleting the last character already shows the message.
    RecordedMessages().shown.clear();
    QComboBox* sample = Box("cboSampleRate");
    sample->setFocus();
    sample->setEditText("4");
    sample->lineEdit()->end(false);
    QTest::keyClick(sample, Qt::Key_Backspace);
    EXPECT_EQ(Texts(), std::vector<QString>{"Audio SampleRate is not a valid value!"});

    // The frame size box refuses a second "x" without a message.
    RecordedMessages().shown.clear();
    QComboBox* size = Box("cboFrameSize");
    size->setFocus();
    size->setEditText("64x");
    size->lineEdit()->end(false);
    QTest::keyClicks(size, "x4");
    EXPECT_EQ(size->currentText(), QString("64x4"));
    EXPECT_TRUE(RecordedMessages().shown.empty());
}

TEST_F(ParameterPanelTest, ListPicksWriteTheirValues)
{
    panel->Load(kMkv);
    auto pick = [](QComboBox* box, int index) {
        box->setCurrentIndex(index);
        emit box->activated(index);
    };
    pick(Box("cboVideoEncoder"), 1);  // mpeg-4
    pick(Box("cboFrameRate"), 4);     // 25
    pick(Box("cboZoom"), 2);
    pick(Box("cboChannel"), 1);
    pick(Box("cboVolume"), 5);        // 150%
    pick(Box("cboAudioEncoder"), 1);  // mp3
    EXPECT_EQ(Para(kMkv, "paraVideoEncoder"), "mpeg4");
    EXPECT_EQ(Para(kMkv, "iVideoEncoder"), "1");
    EXPECT_EQ(Para(kMkv, "paraFrameRate"), "25");
    EXPECT_EQ(Para(kMkv, "paraZoom"), "pan");
    EXPECT_EQ(Para(kMkv, "paraChannel"), "1");
    EXPECT_EQ(Para(kMkv, "paraVolume"), "384");
    EXPECT_EQ(Para(kMkv, "paraAudioEncoder"), "libmp3lame");
}

TEST_F(ParameterPanelTest, GroupRuleFollowsTheEncoderLists)
{
    panel->Load(2400);  // MP3 audio: no video lists
    for (const char* name : {"cboFrameSize", "cboVideoEncoder", "cboVideoBitRate", "cboFrameRate", "cboZoom"})
        EXPECT_FALSE(Box(name)->isEnabled()) << name;
    for (const char* name : {"cboSampleRate", "cboAudioBitRate", "cboAudioEncoder", "cboChannel", "cboVolume"})
        EXPECT_TRUE(Box(name)->isEnabled()) << name;
    panel->Load(kMkv);
    EXPECT_TRUE(Box("cboFrameSize")->isEnabled());
}

// A copy-streams profile has nothing to choose, and the panel says why.
TEST_F(ParameterPanelTest, CopyProfilesTurnEveryBoxOffAndSaySo)
{
    for (int code : {2600, 2601, 2602, 2603}) {
        SCOPED_TRACE(code);
        panel->Load(code);
        for (QComboBox* box : panel->findChildren<QComboBox*>()) EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
        const QLabel* notice = Find<QLabel>(panel, "lblCopyNotice");
        EXPECT_TRUE(notice->isVisible());
        EXPECT_TRUE(notice->text().contains("re-encodes"));
    }
    panel->Load(kMkv);
    EXPECT_FALSE(Find<QLabel>(panel, "lblCopyNotice")->isVisible());
    EXPECT_TRUE(Box("cboZoom")->isEnabled());
}

// A target size takes the bit rate's place, and one too small for the
// selected file's length says so with a frame size that would do.
TEST_F(ParameterPanelTest, TargetSizeReplacesTheBitRateAndWarnsWhenTooSmall)
{
    panel->Load(kMkv);
    QComboBox* size = Box("cboTargetSize");
    ASSERT_TRUE(size->isEnabled());
    EXPECT_EQ(size->currentText(), "off");
    TypeAndLeave(size, "250");
    EXPECT_EQ(Para(kMkv, "paraTargetSize"), "250");
    EXPECT_FALSE(Box("cboVideoBitRate")->isEnabled());

    const QLabel* warning = Find<QLabel>(panel, "lblSizeWarning");
    panel->SetSourceFacts(3600, 1920, 1080, 25);  // an hour of 1080p
    EXPECT_TRUE(warning->isVisible());
    EXPECT_TRUE(warning->text().contains("640x360")) << warning->text().toStdString();
    panel->SetSourceFacts(60, 1920, 1080, 25);  // a minute has bits enough
    EXPECT_FALSE(warning->isVisible());

    // A letter is refused; "off" brings the bit rate back.
    size->setFocus();
    QTest::keyClick(size, Qt::Key_A);
    EXPECT_EQ(size->currentText(), "250");
    size->setCurrentIndex(0);
    emit size->activated(0);
    EXPECT_EQ(Para(kMkv, "paraTargetSize"), "0");
    EXPECT_TRUE(Box("cboVideoBitRate")->isEnabled());

    // No bit rate to fit: neither the copies nor the editing formats.
    for (int code : {2601, 2700}) {
        panel->Load(code);
        EXPECT_FALSE(size->isEnabled()) << code;
    }
}

TEST_F(ParameterPanelTest, DefaultSelectsAndWritesTheFormatDefaults)
{
    // A format INI whose Matroska profile proposes its third frame size.
    const std::string format = dir.file("quorviamp4format.ini");
    std::filesystem::copy_file(DefaultFormatFile(), format);
    TIniFile(format).WriteString("formatInfo2200", "iVideoSize", "2");
    GlobalObject()->SetFormatFile(format);
    TParameterPanel fresh(TParameterPanel::pmWriteOnChange);
    fresh.Load(kMkv);
    TIniFile(settingsFile).WriteString("formatInfo2200", "paraVideoSize", "100x100");
    TIniFile(settingsFile).WriteString("formatInfo2200", "paraZoom", "pan");
    fresh.Load(kMkv);
    QTest::mouseClick(fresh.DefaultButton(), Qt::LeftButton);
    EXPECT_EQ(fresh.Box(TChoiceKey::ckVideoSize)->currentIndex(), 2);
    EXPECT_EQ(Para(kMkv, "paraVideoSize"), "640x480");
    EXPECT_EQ(Para(kMkv, "iVideoSize"), "2");
    EXPECT_EQ(Para(kMkv, "paraZoom"), "lbox");
    EXPECT_EQ(Para(kMkv, "paraVideoBitRate"), "2000");
    EXPECT_TRUE(RecordedMessages().shown.empty());
}

}  // namespace
