/*
 * CheckTypedFolder turns typed text into a clean absolute path and a verdict; MakeTypedFolder
 * creates the folders of a path that was judged missing.
 */
#include "ui/TypedFolder.h"

#include "ui/Messages.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace quorvia::ui {

TTypedFolder CheckTypedFolder(const QString& typed)
{
    TTypedFolder out;
    QString path = typed.trimmed();
    // Only "~" alone or followed by "/" stands for home: "~/out" becomes the home path plus
    // "/out".
    if (path == u'~' || path.startsWith(QStringLiteral("~/"))) path = QDir::homePath() + path.mid(1);
    if (path.isEmpty() || QDir::isRelativePath(path)) {
        out.Reason = QString::fromUtf8(kFolderNotAbsolute);
        out.Path = path;
        return out;
    }
    out.Path = QDir::cleanPath(path);
    const QFileInfo info(out.Path);
    if (info.exists()) {
        if (!info.isDir()) {
            out.Reason = QString::fromUtf8(kFolderIsAFile);
        } else if (!info.isWritable()) {
            out.Reason = QString::fromUtf8(kFolderNotWritable);
        } else {
            out.Verdict = TTypedFolder::tfUsable;
        }
        return out;
    }
    // The nearest existing folder above must let the new ones be made.
    QFileInfo above(QFileInfo(out.Path).absolutePath());
    while (!above.exists() && !above.isRoot()) above = QFileInfo(above.absolutePath());
    if (!above.isDir()) {
        out.Reason = QString::fromUtf8(kFolderIsAFile);
    } else if (!above.isWritable()) {
        out.Reason = QString::fromUtf8(kFolderNotWritable);
    } else {
        out.Verdict = TTypedFolder::tfMissing;
    }
    return out;
}

QString MakeTypedFolder(const QString& path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path.toStdString()), error);
    // A failure comes back as the system's text; an empty string means the folders exist.
    if (error) return QString::fromStdString(error.message());
    return {};
}

}  // namespace quorvia::ui
