/*
 * Opens a URL or a local file with the desktop's default handler through QDesktopServices.
 * OpenOrTell shows a warning box when opening fails. The opener lives in a process-wide slot that
 * can be swapped, and it defaults to the Qt opener.
 */
#include "ui/ShellOpen.h"

#include "ui/MessageBoxes.h"
#include "ui/Messages.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace quorvia::ui {

bool TQtShellOpener::Open(const std::string& target)
{
    const QString text = QString::fromStdString(target);
    // Any text containing "://" is opened as a URL; other text must be an existing local path.
    if (target.find("://") != std::string::npos) return QDesktopServices::openUrl(QUrl(text));
    return QFileInfo::exists(text) && QDesktopServices::openUrl(QUrl::fromLocalFile(text));
}

bool OpenOrTell(const std::string& target)
{
    if (ShellOpener()->Open(target)) return true;
    MessageBoxes()->Show(mkWarning, QString::fromUtf8(kWarningCaption),
                         QString::fromUtf8(kNothingOpened).arg(QString::fromStdString(target)));
    return false;
}

namespace {
std::shared_ptr<IShellOpener>& Slot()
{
    // The function-local static is created on first use.
    static std::shared_ptr<IShellOpener> slot = std::make_shared<TQtShellOpener>();
    return slot;
}
}  // namespace

std::shared_ptr<IShellOpener> ShellOpener() { return Slot(); }

void SetShellOpener(std::shared_ptr<IShellOpener> opener)
{
    // A null opener restores the Qt opener, so ShellOpener never returns null.
    Slot() = opener ? std::move(opener) : std::make_shared<TQtShellOpener>();
}

}  // namespace quorvia::ui
