#include "ui/SnapshotStatus.h"

#include "ui/Messages.h"

namespace quorvia::ui {

// The line is built from the first written file and, when there are more, the count of the rest:
// three files give the first name and 2.
QString SnapshotSavedText(const std::vector<std::string>& written)
{
    if (written.empty()) return {};
    const QString first = QString::fromStdString(written.front());
    if (written.size() == 1) return QString::fromUtf8(kSnapshotSaved).arg(first);
    return QString::fromUtf8(kSnapshotSavedMore).arg(first).arg(written.size() - 1);
}

}  // namespace quorvia::ui
