#include "jobs/JobListRecovery.h"
#include "jobs/Messages.h"
#include "jobs/PlannedOutputs.h"
#include "ui/FormMain.h"
#include "ui/MessageBoxes.h"
#include "ui/Messages.h"

#include <QTimer>
#include <utility>

namespace quorvia::ui {
namespace {

// Progress texts change many times a second during a run: they are saved
// with this delay, everything else on the next turn of the event loop.
constexpr int kProgressSaveDelayMs = 1000;

}  // namespace

// The list as it was when the program last ran; what the disk says since
// (gone sources, an interrupted run) is applied and saved at once.
void TfrmMain::RestoreJobList()
{
    // Another program keeps the list (its run may be going on): this
    // window neither reads, recovers nor writes it.
    destinationObserver_ = jobs_.AddObserver([this](const TJobListChange& change) {
        switch (change.Kind) {
        case TJobListChange::ckInserted:
        case TJobListChange::ckRemoved:
        case TJobListChange::ckReset:
        case TJobListChange::ckDataChanged: ShowDestinationsSoon(); break;
        default: break;
        }
    });
    jobLock_ = std::make_unique<TJobListLock>(DefaultJobListFile());
    if (jobLock_->InUse()) {
        jobLock_.reset();
        jobListInUse_ = true;
        recoveryNotice_ = QString::fromUtf8(kJobListInUse);
        return;
    }
    jobStore_ = std::make_unique<TJobListStore>(DefaultJobListFile());
    // A failed save is told once per cause, on this window's thread.
    jobStore_->SetOnFailure([this](const std::string& message) {
        QMetaObject::invokeMethod(
            this,
            [message] {
                MessageBoxes()->Show(mkWarning, QString::fromUtf8(jobs::msg::WarningCaption),
                                     QString::fromStdString(message));
            },
            Qt::QueuedConnection);
    });
    const TJobListLoad load = jobStore_->Load(jobs_);
    const TRecoveryReport report = RecoverJobList(jobs_);
    recoveryNotice_ = QString::fromStdString(RecoveryNotice(load, report));
    if (report.Changed() || !load.Problem.empty()) jobStore_->Save(jobs_);

    saveTimer_ = new QTimer(this);
    saveTimer_->setSingleShot(true);
    connect(saveTimer_, &QTimer::timeout, this, [this] {
        if (jobStore_) jobStore_->Save(jobs_);
    });
    jobStoreObserver_ = jobs_.AddObserver([this](const TJobListChange& change) { JobListChanged(change); });
}

// Changes are gathered: adding a hundred files saves once, not a hundred
// times. The writing itself runs on the store's thread.
void TfrmMain::JobListChanged(const TJobListChange& change)
{
    switch (change.Kind) {
    case TJobListChange::ckAboutToInsert:
    case TJobListChange::ckAboutToRemove:
    case TJobListChange::ckAboutToReset: return;
    default: break;
    }
    const bool progressOnly = change.Kind == TJobListChange::ckDataChanged && driver_ && driver_->Running();
    const int delay = progressOnly ? kProgressSaveDelayMs : 0;
    if (!saveTimer_->isActive() || saveTimer_->remainingTime() > delay) saveTimer_->start(delay);
}

// Rows, check marks and names taken change the names Start gives: worked
// out again once the changes of this turn are in, not during a run (whose
// outputs are fixed, and whose progress changes the rows many times a
// second). Writing them changes the rows once more, then nothing.
void TfrmMain::ShowDestinationsSoon()
{
    if (destinationsPending_) return;
    destinationsPending_ = true;
    QTimer::singleShot(0, this, [this] {
        destinationsPending_ = false;
        ShowDestinations();
    });
}

void TfrmMain::ShowDestinations()
{
    if (!settingsIni_ || !formatIni_ || (driver_ && driver_->Running())) return;
    ShowPlannedOutputs(jobs_, *settingsIni_, *formatIni_);
}

void TfrmMain::SaveJobListNow()
{
    if (!jobStore_) return;
    if (saveTimer_) saveTimer_->stop();
    jobStore_->Save(jobs_);
    jobStore_->Flush();
}

// Closing: the last state is written, later changes (the view going away)
// are not.
void TfrmMain::StopSavingJobList()
{
    jobs_.RemoveObserver(destinationObserver_);
    destinationObserver_ = 0;
    if (!jobStore_) return;
    SaveJobListNow();
    jobs_.RemoveObserver(jobStoreObserver_);
    jobStore_.reset();
    jobLock_.reset();
}

void TfrmMain::ShowRecoveryNotice()
{
    const QString text = std::exchange(recoveryNotice_, {});
    if (!text.isEmpty()) MessageBoxes()->Show(mkWarning, QString::fromUtf8(jobs::msg::WarningCaption), text);
}

}  // namespace quorvia::ui
