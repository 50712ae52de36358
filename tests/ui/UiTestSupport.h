#pragma once
// Shared set-up of the Qt tests: one TApplication for the test process
// (offscreen platform), message boxes and shell opens recorded instead of
// shown, and a fixture that points the global object at a temporary INI so
// no test touches the program's own settings.
#include "app/GlobalObject.h"
#include "support/TempDir.h"
#include "jobs/BatchViews.h"
#include "ui/DesktopServices.h"
#include "ui/MessageBoxes.h"
#include "ui/ShellOpen.h"

#include <QElapsedTimer>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>
#include <utility>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvia::test {

struct TShownMessage {
    ui::TMessageKind Kind;
    QString Title;
    QString Text;
};

class RecordingMessageBoxes : public ui::IMessageBoxes {
public:
    void Show(ui::TMessageKind kind, const QString& title, const QString& text) override
    {
        shown.push_back({kind, title, text});
    }
    // Questions are recorded as warnings and answered from answers, in
    // order; Yes once none is left.
    bool Question(const QString& title, const QString& text) override
    {
        Show(ui::mkWarning, title, text);
        if (answers.empty()) return true;
        const bool answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    // Messages with an action button are kept apart; the action is taken
    // when takeAction says so.
    bool ShowWithAction(ui::TMessageKind kind, const QString& title, const QString& text,
                        const QString& action) override
    {
        withAction.push_back({kind, title, text + QStringLiteral(" [") + action + QStringLiteral("]")});
        return takeAction;
    }
    std::vector<TShownMessage> shown;
    std::vector<bool> answers;
    std::vector<TShownMessage> withAction;
    bool takeAction = false;
};

class RecordingShellOpener : public ui::IShellOpener {
public:
    bool Open(const std::string& target) override
    {
        opened.push_back(target);
        return result;
    }
    std::vector<std::string> opened;
    bool result = true;  // whether something could open it
};

// The open dialog answers with the files queued here (nothing: cancelled).
class ScriptedOpenDialog : public ui::IOpenFilesDialog {
public:
    QStringList ChooseFiles(QWidget*) override
    {
        ++shown;
        return std::exchange(next, {});
    }
    QStringList next;
    int shown = 0;
};

// Installed for every test of the process.
RecordingMessageBoxes& RecordedMessages();
RecordingShellOpener& RecordedOpens();
TRecordingShutdown& RecordedShutdowns();
ScriptedOpenDialog& OpenDialog();

// Handles events until read() has kept its value for quietMs (what was in
// flight has landed, however busy the machine); false when it still changed
// at the timeout.
template <typename F>
bool Settles(F read, int quietMs = 200, int timeoutMs = 20000)
{
    auto value = read();
    QElapsedTimer quiet;
    quiet.start();
    return QTest::qWaitFor(
        [&] {
            const auto now = read();
            if (now != value) {
                value = now;
                quiet.restart();
            }
            return quiet.elapsed() >= quietMs;
        },
        timeoutMs);
}

// Returns once every event posted before the call has been handled: a
// marker posted now runs after them (true), or the time ran out (false).
bool PostedEventsHandled(int timeoutMs = 10000);

// A fresh global object whose program INI is a file in a temporary folder,
// which is also HOME (the default output folder lands there) and holds the
// data folder (XDG_DATA_HOME, where the job list is saved); recordings are
// emptied before each test.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TempDir dir;
    std::string settingsFile;
    std::string dataHome;

private:
    std::optional<std::string> oldHome_;
    std::optional<std::string> oldDataHome_;
};

}  // namespace quorvia::test
