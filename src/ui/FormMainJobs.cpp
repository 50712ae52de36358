#include "jobs/JobAdding.h"
#include "ui/DesktopServices.h"
#include "ui/FormMain.h"
#include "ui/JobListView.h"
#include "ui/MessageBoxes.h"
#include "ui/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QToolButton>

namespace quorvia::ui {
namespace {

// Extensions of the media files a folder contributes: those of the open
// dialog's two "All Supported" filters.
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

// Files as they are, folders by the media files in them; whatever is not
// added is listed once with its reason.
void TfrmMain::AddFiles(const QStringList& paths)
{
    // The engine's tasks belong to the run until it is over: files dropped
    // or handed over by a later start meanwhile are added after it.
    if (driver_ && driver_->Running()) {
        filesAfterRun_ << paths;
        return;
    }
    const QStringList patterns = MediaPatterns();
    std::vector<std::string> files;
    QStringList refused;
    for (const QString& p : paths) {
        const QFileInfo info(p);
        if (!info.isDir()) {
            files.push_back(QDir::cleanPath(info.absoluteFilePath()).toStdString());
            continue;
        }
        const QDir dir(info.absoluteFilePath());
        const QStringList names = dir.entryList(patterns, QDir::Files | QDir::Readable, QDir::Name);
        if (names.isEmpty()) refused << QStringLiteral("%1: %2").arg(p, QString::fromUtf8(kFolderWithoutMedia));
        for (const QString& name : names) files.push_back(QDir::cleanPath(dir.filePath(name)).toStdString());
    }
    const TAddFilesResult result = ::quorvia::AddFiles(jobs_, *CCAVC_, files, *settingsIni_, *formatIni_, prompts_);
    for (const TSkippedFile& skipped : result.Skipped)
        refused << QString::fromStdString(skipped.Path + ": " + SkipReasonText(skipped.Reason, skipped.Detail));
    UpdateButtons();
    lvFiles_->viewport()->update();
    PreviewFilesAdded();
    if (!refused.isEmpty())
        MessageBoxes()->Show(mkWarning, QString::fromUtf8(kNotAddedCaption),
                             QString::fromUtf8(kFilesNotAdded) + QStringLiteral("\n\n") + refused.join(u'\n'));
}

void TfrmMain::AddFilesAfterStart(const QStringList& paths)
{
    if (shownOnce_) AddFiles(paths);
    else startFiles_ << paths;
}

void TfrmMain::AddDropped(const QStringList& paths) { AddFiles(paths); }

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
