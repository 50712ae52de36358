#include "jobs/JobAdding.h"
#include "ui/DesktopServices.h"
#include "ui/FormMain.h"
#include "ui/JobListView.h"

#include <QDir>
#include <QFileInfo>
#include <QToolButton>

namespace quorvia::ui {
namespace {

// Extensions of the media files a dropped folder contributes: those of the
// open dialog's two "All Supported" filters.
QStringList MediaPatterns()
{
    const QStringList filters = OpenDialogFilters();
    QStringList patterns;
    for (int i = 0; i < 2 && i < filters.size(); ++i) {
        const QString f = filters[i];
        const int open = f.lastIndexOf(u'(');
        patterns << f.mid(open + 1, f.size() - open - 2).split(u' ', Qt::SkipEmptyParts);
    }
    return patterns;
}

}  // namespace

void TfrmMain::btnAddClick()
{
    const QStringList files = OpenFilesDialog()->ChooseFiles(this);
    if (!files.isEmpty()) AddFiles(files);
}

void TfrmMain::AddFiles(const QStringList& paths)
{
    // The engine's tasks belong to the run until it is over: files dropped
    // or handed over by a later start meanwhile are added after it.
    if (driver_ && driver_->Running()) {
        filesAfterRun_ << paths;
        return;
    }
    std::vector<std::string> files;
    for (const QString& p : paths) files.push_back(QDir::cleanPath(QFileInfo(p).absoluteFilePath()).toStdString());
    ::quorvia::AddFiles(jobs_, *CCAVC_, files, *settingsIni_, *formatIni_, prompts_);
    UpdateButtons();
    lvFiles_->viewport()->update();
    PreviewFilesAdded();
}

void TfrmMain::AddFilesAfterStart(const QStringList& paths)
{
    if (shownOnce_) AddFiles(paths);
    else startFiles_ << paths;
}

void TfrmMain::AddDropped(const QStringList& paths)
{
    QStringList files;
    const QStringList patterns = MediaPatterns();
    for (const QString& p : paths) {
        const QFileInfo info(p);
        if (!info.isDir()) {
            files << p;
            continue;
        }
        const QDir dir(info.absoluteFilePath());
        for (const QString& name : dir.entryList(patterns, QDir::Files | QDir::Readable, QDir::Name))
            files << dir.filePath(name);
    }
    if (!files.isEmpty()) AddFiles(files);
}

// The preview is stopped when the list becomes empty.
void TfrmMain::btnRemoveClick()
{
    if (driver_ && driver_->Running()) return;
    jobs_.RemoveSelected();
    if (jobs_.Empty()) PreviewStop();
    UpdateButtons();
}

void TfrmMain::btnClearClick()
{
    if (driver_ && driver_->Running()) return;
    ClearJobList(jobs_, *CCAVC_);
    if (jobs_.Empty()) PreviewStop();
    UpdateButtons();
}

}  // namespace quorvia::ui
