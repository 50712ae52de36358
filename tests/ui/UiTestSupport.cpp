/*
 * Sets up the Qt tests of the whole process and the fixture each test uses. Each recorder and the
 * scripted dialog is a function-local static shared_ptr made on first use, so the copy installed
 * in the ui layer and the one the accessors return are the same object for the whole run. A gtest
 * global environment creates the one TApplication, on the offscreen platform unless
 * QT_QPA_PLATFORM is already set, and installs the recorders. UiTest then gives every test its own
 * HOME, data folder and INI, and empties the shared recordings, because they outlive each test.
 */
#include "UiTestSupport.h"

#include "ui/Application.h"

#include <QApplication>
#include <QByteArray>
#include <QTest>
#include <cstdlib>
#include <memory>

namespace quorvia::test {
namespace {

std::shared_ptr<RecordingMessageBoxes>& Boxes()
{
    static auto boxes = std::make_shared<RecordingMessageBoxes>();
    return boxes;
}

std::shared_ptr<RecordingShellOpener>& Opens()
{
    static auto opens = std::make_shared<RecordingShellOpener>();
    return opens;
}

std::shared_ptr<TRecordingShutdown>& Shutdowns()
{
    static auto shutdowns = std::make_shared<TRecordingShutdown>();
    return shutdowns;
}

std::shared_ptr<ScriptedOpenDialog>& Dialog()
{
    static auto dialog = std::make_shared<ScriptedOpenDialog>();
    return dialog;
}

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static, because QApplication keeps referring to argc and argv for its whole lifetime.
        static int argc = 1;
        static char name[] = "test_ui";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<ui::TApplication>(argc, argv);
        ui::SetMessageBoxes(Boxes());
        ui::SetShellOpener(Opens());
        ui::SetShutdown(Shutdowns());
        ui::SetOpenFilesDialog(Dialog());
    }
    void TearDown() override
    {
        // The global object is freed while the application still exists, before the application is
        // destroyed.
        FreeGlobalObject();
        app_.reset();
    }

private:
    std::unique_ptr<ui::TApplication> app_;
};

// Registered during static initialisation so it runs before any test; gtest takes ownership of the
// environment.
[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

RecordingMessageBoxes& RecordedMessages() { return *Boxes(); }
RecordingShellOpener& RecordedOpens() { return *Opens(); }
TRecordingShutdown& RecordedShutdowns() { return *Shutdowns(); }
ScriptedOpenDialog& OpenDialog() { return *Dialog(); }

bool PostedEventsHandled(int timeoutMs)
{
    // Shared rather than a local bool, so the queued lambda still writes to live memory if the
    // wait times out before it runs.
    auto handled = std::make_shared<bool>(false);
    // A queued call lands behind every event already posted to the application, so once it has
    // run, they have all been handled.
    QMetaObject::invokeMethod(qApp, [handled] { *handled = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&] { return *handled; }, timeoutMs);
}

void UiTest::SetUp()
{
    // The old values are kept so TearDown can restore them, or unset the variables when they were
    // not set before.
    if (const char* home = std::getenv("HOME")) oldHome_ = home;
    ::setenv("HOME", dir.path().c_str(), 1);
    if (const char* data = std::getenv("XDG_DATA_HOME")) oldDataHome_ = data;
    dataHome = dir.file("data");
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    // Any global object left by an earlier test is dropped, so each test starts from one reading
    // only its own INI.
    FreeGlobalObject();
    settingsFile = dir.file("quorviamp4fennrow.ini");
    CreateGlobalObject().SetSettingsFile(settingsFile);
    // The recorders are shared by every test of the process, so what an earlier test recorded or
    // queued is cleared here and the defaults (Yes, action not taken, open succeeds) are put back.
    RecordedMessages().shown.clear();
    RecordedMessages().answers.clear();
    RecordedMessages().withAction.clear();
    RecordedMessages().takeAction = false;
    RecordedOpens().opened.clear();
    RecordedOpens().result = true;
    OpenDialog().next.clear();
    OpenDialog().shown = 0;
}

void UiTest::TearDown()
{
    FreeGlobalObject();
    if (oldHome_) ::setenv("HOME", oldHome_->c_str(), 1);
    else ::unsetenv("HOME");
    if (oldDataHome_) ::setenv("XDG_DATA_HOME", oldDataHome_->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
}

}  // namespace quorvia::test
