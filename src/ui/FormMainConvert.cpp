#include "jobs/SnapshotWriter.h"
#include "ui/SnapshotStatus.h"
#include "ui/ErrorHandler.h"
#include "ui/FormMain.h"
#include "ui/FormProgress.h"
#include "ui/MessageBoxes.h"
#include "ui/Messages.h"
#include "ui/ParameterPanel.h"
#include "ui/ProfilePicker.h"
#include "ui/QtDispatcher.h"

#include <QPushButton>
#include <QTimer>
#include <utility>
#include <QToolButton>

namespace quorvia::ui {

// The driver is the one quorvia-batch uses; this window is its progress
// view's owner, its prompts, shell and shutdown.
void TfrmMain::CreateDriver()
{
    frmProgress_ = new TfrmProgress(this);
    TBatchEnvironment env{*CCAVC_, jobs_,      *settingsIni_, *formatIni_, prompts_,
                          *frmProgress_, shellOpen_, shutdown_, std::make_shared<TQtDispatcher>()};
    driver_ = std::make_unique<TBatchDriver>(env);
    driver_->SetFrameSizeCheck([this] {
        panel_->EnsureSetUp();
        panel_->CheckFrameSize();
    });
    driver_->SetOnRunOver([this] { RunOver(); });
    frmProgress_->SetPreviewSource(&driver_->PreviewBitmap());
    frmProgress_->SetActions([this] { btnPauseClick(); }, [this] { btnResumeClick(); },
                             [this] { if (driver_) driver_->Cancel(); }, [this] { SnapshotClick(); });
}

void TfrmMain::btnStartClick()
{
    if (!driver_ || driver_->Running()) return;
    picker_->HideList();
    PreviewStop();
    // Errors while building the jobs are shown; nothing was started.
    bool started = false;
    ReportingErrors([&] { started = driver_->Start(1); });
    if (!started) return;
    UpdateButtons();
    if (driver_->Running()) {
        btnStop_->setEnabled(true);
        btnPause_->setEnabled(true);
        btnResume_->setEnabled(false);
    }
}

void TfrmMain::btnStopClick()
{
    if (!driver_ || !driver_->Running()) return;
    for (QWidget* w : {static_cast<QWidget*>(btnStop_), static_cast<QWidget*>(btnRemove_),
                       static_cast<QWidget*>(btnClear_), static_cast<QWidget*>(btnStart_),
                       static_cast<QWidget*>(btnPause_), static_cast<QWidget*>(btnResume_)})
        w->setEnabled(false);
    btnAdd_->setEnabled(true);
    driver_->Cancel();
}

void TfrmMain::btnPauseClick()
{
    if (!driver_ || !driver_->Running() || driver_->Paused()) return;
    driver_->Pause();
    btnPause_->setEnabled(false);
    btnResume_->setEnabled(true);
    frmProgress_->SetPaused(true);
}

void TfrmMain::btnResumeClick()
{
    if (!driver_ || !driver_->Paused()) return;
    driver_->Resume();
    btnPause_->setEnabled(true);
    btnResume_->setEnabled(false);
    frmProgress_->SetPaused(false);
}

// The run is over: the driver cleared the engine's tasks and closed the
// progress window.
void TfrmMain::RunOver()
{
    for (QPushButton* b : {btnStop_, btnPause_, btnResume_}) b->setEnabled(false);
    UpdateButtons();
    ShowDestinations();  // the names just written are taken now
    // Not inside the driver's call: the files that came meanwhile, then the
    // close that waited for the run to end.
    QTimer::singleShot(0, this, [this] {
        if (quitAfterRun_) {
            if (!filesAfterRun_.isEmpty()) AddFiles(std::exchange(filesAfterRun_, {}));
            close();
            return;
        }
        ShowRunSummary();
        if (!filesAfterRun_.isEmpty()) AddFiles(std::exchange(filesAfterRun_, {}));
    });
}

// What the run did, with a way to the output folder.
void TfrmMain::ShowRunSummary()
{
    if (!driver_) return;
    const TRunSummary& summary = driver_->Summary();
    const std::string notOpened = shellOpen_.TakeFailure();
    if (summary.Total() == 0) return;
    const bool allDone = summary.Converted == summary.Total() && notOpened.empty();
    QString text = QString::fromStdString(RunSummaryText(summary));
    // The folder the run should have opened and nothing could.
    if (!notOpened.empty())
        text += QStringLiteral("\n\n") + QString::fromUtf8(kNothingOpened).arg(QString::fromStdString(notOpened));
    const bool chosen = MessageBoxes()->ShowWithAction(allDone ? mkInformation : mkWarning,
                                                       QString::fromUtf8(kRunOverCaption), text,
                                                       QString::fromUtf8(kOpenOutputFolder));
    if (chosen) btnOpenClick();
}

// The progress window's snapshot; the folder is not opened afterwards.
void TfrmMain::SnapshotClick()
{
    BgrPicture full, small;
    if (!frmProgress_->CopyFullPicture(full)) return;
    frmProgress_->CopySmallPicture(small);
    std::vector<std::string> written;
    WriteSnapshots(full, small, *settingsIni_, prompts_, &written);
    if (written.empty()) return;
    const QString line = SnapshotSavedText(written);
    frmProgress_->ShowStatus(line);
    ShowStatus(line);
}

}  // namespace quorvia::ui
