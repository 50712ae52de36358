/*
 * Drives the main window through its widgets and actions: the first showing, the tool-button row,
 * the menu captions and their enabling as the job list changes, help and web links, the
 * output-folder field, exit and stop, and a library load failure. Messages and shell opens are
 * recorded by the test support instead of being shown. The queued answers and the open result let
 * a test choose the user's reply or make an open fail. AddRows builds rows directly on TJobList
 * without the conversion engine, and CheckStates reads their marks back. Closing the window frees
 * the global object, so tests that need it again create it anew.
 */
#include "MainWindowSupport.h"
#include "UiTestSupport.h"

#include "app/IniFile.h"
#include "app/Paths.h"
#include "media/Loader.h"
#include "ui/Application.h"
#include "ui/FormGuide.h"
#include "ui/Messages.h"

#include <QDialog>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QDir>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>

#include "ui/JobListView.h"

using namespace quorvia;
using namespace quorvia::test;
using ui::TfrmMain;

namespace {

class MainWindowTest : public UiTest {};

TEST_F(MainWindowTest, FirstShowingSetsTitlesSizeAndOutputFolder)
{
    // The title is reset first; building the window sets the application title even before it is
    // shown.
    ui::SetApplicationTitle(ui::kStartupTitle);
    TfrmMain w;
    EXPECT_EQ(ui::ApplicationTitle(), QString("Quorvia MP4 Video Converter"));
    w.show();
    // Once shown, the window title is the application title followed by the version text.
    EXPECT_EQ(w.windowTitle(), QString("Quorvia MP4 Video Converter") + QString::fromStdString(ProgramVersionText()));
    EXPECT_EQ(GlobalObject()->VersionText(), ProgramVersionText());
    EXPECT_EQ(w.size(), QSize(786, 549));

    auto* dir = Find<QLineEdit>(&w, "edtOutPutDir");
    EXPECT_EQ(dir->text().toStdString(), DefaultOutputFolder());
    EXPECT_FALSE(dir->isReadOnly()) << "a folder can be typed";
    // Loading the settings must not create the INI file; the message is the failure text.
    EXPECT_FALSE(std::filesystem::exists(settingsFile)) << "loading wrote the INI";
    EXPECT_FALSE(Find<QPlainTextEdit>(&w, "mmoLog")->isVisible());
    EXPECT_TRUE(Find<QPushButton>(&w, "btnBrows")->isEnabled());
}

TEST_F(MainWindowTest, ToolButtonsInOneRow)
{
    TfrmMain w;
    w.show();
    struct Button {
        const char* name;
        const char* caption;
        bool enabled;
    };
    // An ampersand marks the mnemonic letter. With an empty list, Remove, Clear and Start are
    // disabled.
    const Button buttons[] = {
        {"btnAdd", "&Add", true},      {"btnRemove", "&Remove", false}, {"btnClear", "&Clear", false},
        {"btnEdit", "E&dit", true},    {"btnStart", "&Start", false},   {"btnExit", "E&xit", true},
    };
    // Each button must share the first button's y and lie strictly right of the previous one, in
    // the listed order.
    int lastX = -1;
    const int y = Find<QToolButton>(&w, "btnAdd")->mapTo(&w, QPoint()).y();
    for (const auto& b : buttons) {
        auto* button = Find<QToolButton>(&w, b.name);
        EXPECT_EQ(button->text(), QString(b.caption));
        EXPECT_TRUE(button->isVisible()) << b.name;
        EXPECT_EQ(button->isEnabled(), b.enabled) << b.name;
        const QPoint at = button->mapTo(&w, QPoint());
        EXPECT_EQ(at.y(), y) << b.name;
        EXPECT_GT(at.x(), lastX) << b.name;
        lastX = at.x();
    }
    EXPECT_GT(y, w.menuBar()->geometry().bottom());
    auto* settings = Find<QToolButton>(&w, "btnSettings");
    EXPECT_EQ(settings->text(), QString("&Settings"));
    // The Settings button exists but stays hidden.
    EXPECT_FALSE(settings->isVisible());
}

TEST_F(MainWindowTest, MenusAndCaptionsInOrder)
{
    TfrmMain w;
    // The menus already exist before the window is shown.
    const QList<QAction*> top = w.menuBar()->actions();
    ASSERT_EQ(top.size(), 4);
    const QStringList titles{"&File", "&Edit", "&Tools", "&Help"};
    // "-" stands for a separator, and "&&" is how Qt writes a literal ampersand.
    const QList<QStringList> entries{
        {"&Add", "&Remove", "&Clear", "&Start", "-", "Se&ttings", "&Exit"},
        {"&Crop", "&Trim", "&Video Effect && Water Mark", "-", "Check &All", "&Uncheck All", "&Reverse Check", "-",
         "C&heck", "U&ncheck"},
        {"&Preference", "&Skin"},
        {"&Help", "-", "&Web Site", "&Support and Contact", "&About"},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(top[i]->text(), titles[i]);
        ASSERT_NE(top[i]->menu(), nullptr);
        EXPECT_EQ(Captions(top[i]->menu()), entries[i]) << titles[i].toStdString();
    }
    // mnuSettings is listed in the File menu but hidden.
    EXPECT_FALSE(FindAction(&w, "mnuSettings")->isVisible());
    EXPECT_EQ(Captions(Find<QMenu>(&w, "mnuSkin")),
              (QStringList{"Default", "Gray", "Orange", "Purple", "Red", "Green", "Light blue"}));
    EXPECT_EQ(Captions(Find<QMenu>(&w, "pmFiles")),
              (QStringList{"&Crop", "&Trim", "&Video Effect && Water Mark", "-", "Add", "Remove", "Clear", "Start",
                           "-", "Video Information"}));

    // With an empty list: adding, the windows and the links work; what needs
    // rows does not.
    for (const char* name : {"mnuAdd", "mnuExit", "mnuHelp", "mnuWebSite", "mnuSupport", "mnuPreference", "mnuAbout"})
        EXPECT_TRUE(FindAction(&w, name)->isEnabled()) << name;
    // These need rows, so they are disabled with an empty list.
    for (const char* name : {"mnuRemove", "mnuClear", "mnuStart"})
        EXPECT_FALSE(FindAction(&w, name)->isEnabled()) << name;
}

// Rows without the engine: records appended as adding appends them.
void AddRows(TJobList& list, std::initializer_list<bool> checks)
{
    // Paths are numbered by the current count, so rows appended to a list that already has one row
    // start at "/v/1.mp4".
    for (bool checked : checks) {
        auto record = std::make_unique<TlvFilesRecord>();
        record->SourceFile = "/v/" + std::to_string(list.Count()) + ".mp4";
        record->DestFile = "/out/" + std::to_string(list.Count()) + "_(new)_ipod.mp4";
        const int row = list.Append(std::move(record), "2");
        list.SetChecked(row, checked);
    }
}

std::vector<bool> CheckStates(const TJobList& list)
{
    std::vector<bool> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.Checked(i));
    return out;
}

TEST_F(MainWindowTest, EditMenuEnablingFollowsTheJobList)
{
    TfrmMain w;
    w.show();
    auto* edit = Find<QMenu>(&w, "mnuEdit");
    const char* checkOps[] = {"mnuCheckAll", "mnuUncheckAll", "mnuReverseCheck", "mnuCheck", "mnuUncheck"};
    const char* windows[] = {"mnuCrop", "mnuTrim", "mnuEffect"};

    // Emitting aboutToShow runs the enabling update without putting the menu on screen.
    auto openEdit = [&] { emit edit->aboutToShow(); };
    openEdit();
    for (const char* name : checkOps) EXPECT_FALSE(FindAction(&w, name)->isEnabled()) << name << " empty list";
    EXPECT_TRUE(FindAction(&w, "mnuEffect")->isVisible());

    TJobList& list = w.Jobs();
    AddRows(list, {true, false, true});
    // With rows but no selection, the check commands stay disabled.
    list.Select(-1);
    openEdit();
    for (const char* name : checkOps) EXPECT_FALSE(FindAction(&w, name)->isEnabled()) << name << " no selection";

    // A click on the second row selects it.
    ui::TJobListView* view = w.JobList();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 2)).center());
    EXPECT_EQ(list.SelectedIndex(), 1);
    openEdit();
    for (const char* name : checkOps) EXPECT_TRUE(FindAction(&w, name)->isEnabled()) << name;
    // The editing windows open for the selected row.
    for (const char* name : windows) EXPECT_TRUE(FindAction(&w, name)->isEnabled()) << name;

    // Starting from {true, false, true} with row 1 selected: Reverse flips every row, Uncheck and
    // Check act only on row 1, and Check All and Uncheck All act on every row.
    FindAction(&w, "mnuReverseCheck")->trigger();
    EXPECT_EQ(CheckStates(list), (std::vector<bool>{false, true, false}));
    FindAction(&w, "mnuUncheck")->trigger();
    EXPECT_EQ(CheckStates(list), (std::vector<bool>{false, false, false}));
    FindAction(&w, "mnuCheck")->trigger();
    EXPECT_EQ(CheckStates(list), (std::vector<bool>{false, true, false}));
    FindAction(&w, "mnuCheckAll")->trigger();
    EXPECT_EQ(CheckStates(list), (std::vector<bool>{true, true, true}));
    FindAction(&w, "mnuUncheckAll")->trigger();
    EXPECT_EQ(CheckStates(list), (std::vector<bool>{false, false, false}));
}

TEST_F(MainWindowTest, JobListMenuDropsFromEditButtonAndRightClick)
{
    TfrmMain w;
    w.show();
    auto* pm = Find<QMenu>(&w, "pmFiles");
    auto* btnEdit = Find<QToolButton>(&w, "btnEdit");
    QTest::mouseClick(btnEdit, Qt::LeftButton);
    // The Edit button drops the shared pmFiles popup, which shows asynchronously.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pm->isVisible(); }, 2000));
    // The popup's top edge lies no more than one pixel above the button's bottom edge, in global
    // coordinates.
    EXPECT_GE(pm->pos().y(), btnEdit->mapToGlobal(QPoint(0, btnEdit->height())).y() - 1);
    EXPECT_TRUE(FindAction(&w, "pmEffect")->isVisible());
    for (QAction* a : pm->actions()) {
        if (a->isSeparator()) continue;
        // With an empty list, only pmAdd is enabled.
        EXPECT_EQ(a->isEnabled(), a->objectName() == "pmAdd") << a->text().toStdString();
    }
    pm->hide();

    AddRows(w.Jobs(), {true});
    w.Jobs().Select(0);
    // A right-click is simulated by emitting the view's context-menu signal while a row is
    // selected.
    emit w.JobList()->customContextMenuRequested(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pm->isVisible(); }, 2000));
    for (const char* name : {"pmAdd", "pmRemove", "pmClear", "pmStart", "pmFileInfo"})
        EXPECT_TRUE(FindAction(&w, name)->isEnabled()) << name;
    for (const char* name : {"pmCrop", "pmTrim"}) EXPECT_TRUE(FindAction(&w, name)->isEnabled()) << name;
    pm->hide();
}

// Help shows the guide that ships with the program (here: beside the
// binaries) in a window, with its pictures; the web links go to the shell.
TEST_F(MainWindowTest, HelpShowsTheGuideAndLinksOpenThroughTheShell)
{
    TfrmMain w;
    w.show();
    FindAction(&w, "mnuHelp")->trigger();
    auto* guide = w.findChild<ui::TfrmGuide*>();
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->isVisible());
    QTextBrowser* text = guide->Browser();
    EXPECT_TRUE(text->toPlainText().contains("5. Convert")) << text->toPlainText().toStdString();
    // A relative URL resolves to a picture stored beside the guide file.
    const QVariant loaded =
        text->loadResource(QTextDocument::ImageResource, QUrl("screenshots/main-window-default-skin.png"));
    EXPECT_TRUE(loaded.isValid() && !loaded.toByteArray().isEmpty()) << "the guide's pictures are beside it";
    EXPECT_TRUE(RecordedMessages().shown.empty());
    FindAction(&w, "mnuWebSite")->trigger();
    FindAction(&w, "mnuSupport")->trigger();
    // Web Site opens WebURL and Support opens kSupportURL, in that order and through the shell.
    EXPECT_EQ(RecordedOpens().opened, (std::vector<std::string>{GlobalObject()->WebURL(), kSupportURL}));
    guide->close();

    // A guide that cannot be read is told.
    const std::string file = GuideFile(), moved = file + ".away";
    // The guide is renamed away only for this one trigger and renamed back before any assertion,
    // so a failed check cannot leave it missing.
    std::filesystem::rename(file, moved);
    FindAction(&w, "mnuHelp")->trigger();
    std::filesystem::rename(moved, file);
    ASSERT_EQ(RecordedMessages().shown.size(), 1u);
    EXPECT_TRUE(RecordedMessages().shown[0].Text.startsWith("The user guide ")) << RecordedMessages().shown[0].Text.toStdString();
}

TEST_F(MainWindowTest, OpenButtonOpensTheStoredFolder)
{
    // It is written as "settings"/"OutPutDir" and read back below as "SETTINGS"/"outputdir", so
    // the test relies on case-insensitive INI lookups.
    TIniFile(settingsFile).WriteString("settings", "OutPutDir", "/srv/videos");
    TfrmMain w;
    w.show();
    auto* field = Find<QLineEdit>(&w, "edtOutPutDir");
    EXPECT_EQ(field->text(), QString("/srv/videos"));
    QTest::mouseClick(Find<QPushButton>(&w, "btnOpen"), Qt::LeftButton);
    EXPECT_EQ(RecordedOpens().opened, std::vector<std::string>{"/srv/videos"});
    EXPECT_TRUE(RecordedMessages().shown.empty());
    // Nothing could open it: the user is told.
    RecordedOpens().result = false;
    QTest::mouseClick(Find<QPushButton>(&w, "btnOpen"), Qt::LeftButton);
    ASSERT_EQ(RecordedMessages().shown.size(), 1u);
    EXPECT_EQ(RecordedMessages().shown[0].Text, QString("Nothing could open /srv/videos."));
    RecordedOpens().result = true;

    // A change of the field's text is written at once; a text of 2
    // characters or less opens nothing.
    field->setText("/a");
    // The text is stored at once; "/a" has 2 characters, so Open does nothing with it.
    EXPECT_EQ(TIniFile(settingsFile).ReadString("SETTINGS", "outputdir", ""), "/a");
    RecordedOpens().opened.clear();
    QTest::mouseClick(Find<QPushButton>(&w, "btnOpen"), Qt::LeftButton);
    EXPECT_TRUE(RecordedOpens().opened.empty());
}

TEST_F(MainWindowTest, ExitClosesAndFreesTheGlobalObject)
{
    for (const char* how : {"btnExit", "mnuExit"}) {
        // Each pass creates the global object again if the previous pass freed it.
        if (!GlobalObject()) CreateGlobalObject().SetSettingsFile(settingsFile);
        TfrmMain w;
        w.show();
        if (std::string(how) == "btnExit")
            QTest::mouseClick(Find<QToolButton>(&w, "btnExit"), Qt::LeftButton);
        else
            FindAction(&w, "mnuExit")->trigger();
        EXPECT_FALSE(w.isVisible()) << how;
        EXPECT_EQ(GlobalObject(), nullptr) << how;
        // Menus still answer without the global object.
        FindAction(&w, "mnuHelp")->trigger();
        emit Find<QMenu>(&w, "mnuSkin")->aboutToShow();
    }
    // Neither pass opened anything through the shell.
    EXPECT_TRUE(RecordedOpens().opened.empty());
}

// A folder typed into the output field is taken on Enter or on leaving the
// field for another control: created on request, refused with a reason.
TEST_F(MainWindowTest, ATypedOutputFolderIsCheckedOnLeaving)
{
    // The folders are placed under home so that the "~" cases can be compared with expanded paths.
    const std::string home = QDir::homePath().toStdString();
    const std::string existing = home + "/typed-existing";
    std::filesystem::create_directories(existing);
    const std::string aFile = home + "/a-file";
    { std::FILE* f = std::fopen(aFile.c_str(), "w"); std::fclose(f); }
    struct Case {
        const char* name;
        std::string typed;
        bool tab;                // leave with Tab, else Enter
        std::vector<bool> answers;
        std::string stored;      // "" : the field's earlier folder stays
        QString message;         // start of the one message, "" : none
    };
    const Case cases[] = {
        {"an existing folder", existing, true, {}, existing, ""},
        {"a new folder, created", "~/typed-new/inner", false, {true}, home + "/typed-new/inner",
         QString::fromStdString("The folder " + home + "/typed-new/inner does not exist. Create it?")},
        {"a new folder, declined", "~/declined", false, {false}, "",
         QString::fromStdString("The folder " + home + "/declined does not exist. Create it?")},
        {"a relative path", "videos", true, {}, "",
         "videos cannot be the output folder: Type the whole path of a folder"},
        {"a file in the way", aFile + "/x", false, {}, "",
         QString::fromStdString(aFile + "/x cannot be the output folder: A file of that name is in the way.")},
    };
    TfrmMain w;
    w.show();
    // Tab can only move focus away from the field in an active window.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto* field = Find<QLineEdit>(&w, "edtOutPutDir");
    for (const Case& c : cases) {
        const std::string before = TIniFile(settingsFile).ReadString("settings", "OutPutDir", "");
        RecordedMessages().shown.clear();
        RecordedMessages().answers = c.answers;
        field->setFocus();
        // Selecting everything makes the typed text replace the earlier folder.
        field->selectAll();
        QTest::keyClicks(field, QString::fromStdString(c.typed));
        EXPECT_EQ(TIniFile(settingsFile).ReadString("settings", "OutPutDir", ""), before) << "not while typing";
        QTest::keyClick(field, c.tab ? Qt::Key_Tab : Qt::Key_Return);
        if (c.tab) {
            EXPECT_FALSE(field->hasFocus()) << c.name;
        }
        // When the folder is refused or declined, both the INI value and the field go back to the
        // earlier folder.
        const std::string expected = c.stored.empty() ? before : c.stored;
        EXPECT_EQ(TIniFile(settingsFile).ReadString("settings", "OutPutDir", ""), expected) << c.name;
        EXPECT_EQ(field->text().toStdString(), expected) << c.name;
        if (c.message.isEmpty()) {
            EXPECT_TRUE(RecordedMessages().shown.empty()) << c.name;
        } else {
            ASSERT_EQ(RecordedMessages().shown.size(), 1u) << c.name;
            EXPECT_TRUE(RecordedMessages().shown[0].Text.startsWith(c.message))
                << c.name << ": " << RecordedMessages().shown[0].Text.toStdString();
        }
        if (!c.stored.empty()) {
            EXPECT_TRUE(std::filesystem::is_directory(c.stored)) << c.name;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(home + "/declined"));
}

// A stop signal that comes while a dialog is open (the refused files, the
// run's account) ends that dialog as "no" and still closes the window.
TEST_F(MainWindowTest, AStopWhileADialogIsOpenClosesBoth)
{
    TfrmMain w;
    w.show();
    // StopAndQuit is queued to run inside this dialog's exec loop. It must end the loop as
    // "rejected" and still close the window.
    QDialog box(&w);
    box.setModal(true);
    QTimer::singleShot(0, &w, [&w] { w.StopAndQuit(); });
    // Without the stop reaching the dialog, this ends it instead of a hang.
    QTimer::singleShot(15000, &box, [&box] { box.done(42); });
    EXPECT_EQ(box.exec(), QDialog::Rejected);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 15000));
    EXPECT_EQ(GlobalObject(), nullptr);
}

// Library loading at creation is silent; a failure leaves one line in the log.
TEST_F(MainWindowTest, LibraryLoadFailureGoesToTheHiddenLog)
{
    // The engine libraries are unloaded and avcodec is given a runtime-major override of 1, under
    // which this test expects loading at construction to fail.
    FFLoader().Unload(EngineLibraries());
    FFLoader().SetRuntimeMajorOverride(lkAVCodec, 1);
    std::string logText, lastError;
    {
        TfrmMain w;
        logText = w.Log()->toPlainText().toStdString();
        lastError = FFLoader().LastError();
    }
    FFLoader().SetRuntimeMajorOverride(lkAVCodec, -1);
    EXPECT_FALSE(lastError.empty());
    // The log holds exactly the loader's last error, and no message is shown.
    EXPECT_EQ(logText, lastError);
    EXPECT_TRUE(RecordedMessages().shown.empty());

    // With the override at -1, a new window loads the libraries and leaves its log empty.
    TfrmMain ok;
    EXPECT_TRUE(FFLoader().Loaded(EngineLibraries()));
    EXPECT_TRUE(ok.Log()->toPlainText().isEmpty());
}

}  // namespace
