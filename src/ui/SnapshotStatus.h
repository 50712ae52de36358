#pragma once
// The line a window shows after a snapshot: where its pictures went.
#include <QString>
#include <string>
#include <vector>

namespace quorvia::ui {

// "Snapshot saved: <first file>", with the count of the others; empty when
// nothing was written.
QString SnapshotSavedText(const std::vector<std::string>& written);

}  // namespace quorvia::ui
