#pragma once
// Small rules the editing windows share.
#include <QString>
#include <cstdint>
#include <string>

namespace quorvia {
class TJobList;
}

namespace quorvia::ui {

// The row an editing window works on: the focused row; when no row has the
// focus and the list is not empty, the first row is selected and focused.
// -1 when there is none.
int EditedRow(TJobList& jobs);

// The source path as the editing windows show it: as it is up to 50
// characters, else its first 44, "..", its extension and two spaces.
QString EditSourceCaption(const std::string& path);

// Microseconds as hh:mm:ss.mmm.
QString EditTimeText(int64_t us);

}  // namespace quorvia::ui
