#pragma once
// The small marks of a job-list row whose job trims, crops or treats the
// picture, and the lines of their tooltip.
#include <QString>

#include "jobs/JobRecord.h"

namespace quorvia::ui {

struct TJobMarks {
    bool Trim = false;
    bool Crop = false;
    bool Effects = false;
    QString Tip;  // one line a mark; empty without marks

    bool Any() const { return Trim || Crop || Effects; }
};

TJobMarks MarksOf(const TlvFilesRecord& job);

}  // namespace quorvia::ui
