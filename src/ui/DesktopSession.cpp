#include "ui/DesktopSession.h"

#include "jobs/JobListStore.h"
#include "ui/FormMain.h"

#include <QDeadlineTimer>
#include <QThread>

namespace quorvia::ui {

namespace {

constexpr int kHandOverWaitMs = 2000;     // a running program answers at once unless it hangs
constexpr int kStartingPeerWaitMs = 5000;  // a program starting at the same moment is listening by then
constexpr int kRetryPauseMs = 100;

}  // namespace

TDesktopSession::TDesktopSession(QObject* parent)
    : QObject(parent), instance_(QString::fromStdString(DefaultJobListFile()))
{
}

bool TDesktopSession::HandOver(const QStringList& files) const { return instance_.HandOver(files, kHandOverWaitMs); }

bool TDesktopSession::Attach(TfrmMain& window, const QStringList& files)
{
    if (window.JobListInUse()) {
        // Its window is not up yet: it answers as soon as it is. One that
        // never answers leaves this window to work alone, told so.
        QDeadlineTimer deadline(kStartingPeerWaitMs);
        while (!deadline.hasExpired()) {
            if (instance_.HandOver(files, kHandOverWaitMs)) return false;
            QThread::msleep(kRetryPauseMs);
        }
    } else {
        instance_.Listen();
    }
    connect(&instance_, &TSingleInstance::FilesReceived, &window, [&window](const QStringList& more) {
        window.AddFiles(more);
        if (window.isMinimized()) window.showNormal();
        window.raise();
        window.activateWindow();
    });
    connect(&signals_, &TStopSignals::StopRequested, &window, &TfrmMain::StopAndQuit);
    return true;
}

}  // namespace quorvia::ui
