#pragma once
// The job list as a small versioned text file, so that the desktop program
// can bring the list back after it was closed or cut off. INI-like and
// readable: a "[joblist]" head with the version, selection and focus, one
// "[job]" section per row with every row and record field, and an "[end]"
// section with the row count, so that a cut-short file is recognised.
// Values are kept verbatim after "=", with "\" escapes for backslash,
// line feed and carriage return.
#include <stdexcept>
#include <string>
#include <vector>

#include "jobs/JobList.h"

namespace quorvia {

inline constexpr int kJobListFileVersion = 1;

// A text that is not a job list this program can read; what() names the
// line and the fault.
class EJobListFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TSavedJobList {
    int Selected = -1;
    int Focused = -1;
    std::vector<TJobRow> Rows;  // each with its record
};

std::string JobListText(const TJobList& list);
// Throws EJobListFile.
TSavedJobList ParseJobListText(const std::string& text);

// Appends the saved rows to the list and restores selection and focus
// (positions outside the list are dropped).
void AppendSavedRows(TJobList& list, TSavedJobList saved);

}  // namespace quorvia
