#pragma once
// The desktop program's answers to what the job code asks of its
// surroundings: message boxes, the shell's "open", shutting down, and the
// open dialog and folder picker, each behind a slot that tests replace.
#include "jobs/BatchViews.h"
#include "jobs/JobPrompts.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <utility>

class QWidget;

namespace quorvia::ui {

// IJobPrompts through the process's message boxes.
class TDesktopPrompts : public IJobPrompts {
public:
    void Warning(const std::string& caption, const std::string& text) override;
    bool Question(const std::string& caption, const std::string& text) override;
};

// IShellOpen through the process's shell opener (never opens in tests). The
// batch opens the folder from inside the end of its run, where no dialog may
// wait for the user: a target nothing could open is kept for the window to
// tell with its account of the run.
class TDesktopShellOpen : public IShellOpen {
public:
    void Open(const std::string& target) override;
    // The target that could not be opened since the last call; "" when none.
    std::string TakeFailure() { return std::exchange(failed_, {}); }

private:
    std::string failed_;
};

// "systemctl poweroff" (logind), detached. Tests install a recorder.
class TSystemShutdown : public IShutdown {
public:
    void RequestShutdown() override;
};
std::shared_ptr<IShutdown> Shutdown();
void SetShutdown(std::shared_ptr<IShutdown> shutdown);

// The open dialog: returns the chosen files (empty when cancelled).
class IOpenFilesDialog {
public:
    virtual ~IOpenFilesDialog() = default;
    virtual QStringList ChooseFiles(QWidget* parent) = 0;
};
// A Qt file dialog with the filter list, multiple selection, existing files,
// and "Add Folder", which returns folders instead.
class TQtOpenFilesDialog : public IOpenFilesDialog {
public:
    QStringList ChooseFiles(QWidget* parent) override;
};
std::shared_ptr<IOpenFilesDialog> OpenFilesDialog();
void SetOpenFilesDialog(std::shared_ptr<IOpenFilesDialog> dialog);
// The dialog's filters as Qt writes them, the first preselected.
QStringList OpenDialogFilters();

// The folder picker as callers use it: the chosen folder, empty when
// cancelled. The default shows the folder picker window, opened at
// startFolder (empty: the stored output folder).
using TFolderChooser = std::function<std::string(QWidget* parent)>;
std::string ChooseFolder(QWidget* parent, const std::string& startFolder = {});
void SetFolderChooser(TFolderChooser chooser);

}  // namespace quorvia::ui
