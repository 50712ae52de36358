#pragma once
// A folder typed into a field: what the field can take, and why not.
#include <QString>

namespace quorvia::ui {

struct TTypedFolder {
    enum TVerdict { tfUsable, tfMissing, tfRefused };
    TVerdict Verdict = tfRefused;
    QString Path;    // absolute and clean ("~" is the home folder)
    QString Reason;  // for tfRefused
};

// Usable: an existing folder this user can write into. Missing: a path
// whose nearest existing folder could hold it. Refused otherwise (empty,
// relative, a file, no write permission), with the reason.
TTypedFolder CheckTypedFolder(const QString& typed);

// Makes the folders of a missing path; "" or the system's reason.
QString MakeTypedFolder(const QString& path);

}  // namespace quorvia::ui
