/*
 * Builds the main window's preview panel and connects the job list to it. BuildPreview installs
 * the desktop preview windows first, then hands the panel the main window's jobs, settings and
 * prompts with callbacks for logging, status, adding files and opening a folder. WirePreview lets
 * a double click or a plain Return on the list play, and hooks the file-information entry.
 * PreviewStop and PreviewFilesAdded do nothing until BuildPreview has made the panel.
 */
#include "ui/FormInfo.h"
#include "ui/FormMain.h"
#include "ui/FormPreviewer.h"
#include "ui/JobListView.h"
#include "ui/PreviewPanel.h"
#include "ui/ShellOpen.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPlainTextEdit>

namespace quorvia::ui {
namespace {

// Return on the job list plays the selected row, as a double click does.
class TReturnPlays : public QObject {
public:
    TReturnPlays(QObject* parent, TPreviewPanel* panel) : QObject(parent), panel_(panel) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Only an unmodified Return or keypad Enter plays; with Shift, Ctrl or any other
            // modifier the key goes on to the list as usual.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
                panel_->Play();
                // Consumed, so the list does not also act on the key.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TPreviewPanel* panel_;
};

}  // namespace

void TfrmMain::BuildPreview()
{
    InstallPreviewWindows();  // the engine's own preview window, when a task asks for it
    TPreviewPanel::TSurroundings env;
    env.Jobs = &jobs_;
    env.Settings = settingsIni_.get();
    env.Prompts = &prompts_;
    env.Log = [this](const QString& line) { mmoLog_->appendPlainText(line); };
    env.Add = [this] { btnAddClick(); };
    env.OpenFolder = [](const std::string& folder) { OpenOrTell(folder); };
    env.Status = [this](const QString& line) { ShowStatus(line); };
    preview_ = new TPreviewPanel(std::move(env), pnlPreview_);
    pnlPreview_->layout()->setContentsMargins(2, 2, 2, 2);
    pnlPreview_->layout()->addWidget(preview_);
    // Four pixels more than the panel's own hint: the 2-pixel margins above and below, set just
    // before.
    pnlPreview_->setMinimumHeight(preview_->minimumSizeHint().height() + 4);
}

void TfrmMain::WirePreview()
{
    connect(lvFiles_, &QAbstractItemView::doubleClicked, this, [this] {
        if (jobs_.SelectedIndex() >= 0) preview_->Play();
    });
    // Parented to the main window, which owns and deletes the filter.
    lvFiles_->installEventFilter(new TReturnPlays(this, preview_));

    connect(pmFileInfo_, &QAction::triggered, this, &TfrmMain::pmFileInfoClick);
}

// The first selected row's source; with no row selected the window shows nothing.
void TfrmMain::pmFileInfoClick()
{
    // open() shows the window without blocking, unlike exec().
    if (!frmInfo_) frmInfo_ = new TfrmInfo(this);
    const TlvFilesRecord* record = jobs_.SelectedRecord();
    frmInfo_->Load(record ? record->SourceFile : std::string());
    frmInfo_->open();
}

void TfrmMain::PreviewStop()
{
    if (preview_) preview_->StopPreview();
}

void TfrmMain::PreviewFilesAdded()
{
    if (preview_) preview_->FilesAdded();
}

}  // namespace quorvia::ui
