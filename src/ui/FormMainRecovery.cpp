#include "jobs/JobListRecovery.h"
#include "jobs/Messages.h"
#include "ui/FormMain.h"
#include "ui/MessageBoxes.h"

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
    jobStore_ = std::make_unique<TJobListStore>(DefaultJobListFile());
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
    if (!jobStore_) return;
    SaveJobListNow();
    jobs_.RemoveObserver(jobStoreObserver_);
    jobStore_.reset();
}

void TfrmMain::ShowRecoveryNotice()
{
    const QString text = std::exchange(recoveryNotice_, {});
    if (!text.isEmpty()) MessageBoxes()->Show(mkWarning, QString::fromUtf8(jobs::msg::WarningCaption), text);
}

}  // namespace quorvia::ui
