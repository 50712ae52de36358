#pragma once
// The outputs a Start would write, worked out the way the batch does it, so
// that the list shows the very paths that will be written: the stored output
// folder, the source's name + "_(new)" (or "_(new_1)" ... when taken) + the
// current profile's extension, checked rows in their order, each taking its
// name before the next.
#include <string>
#include <vector>

#include "app/IniFile.h"
#include "jobs/JobList.h"

namespace quorvia {

// "." + the file extension of the profile chosen in the program INI.
std::string OutputSuffix(const TIniFile& settings, const TIniFile& format);

// One path per row. Unchecked rows get the names they would have if they
// were checked after the checked ones, in their order. Nothing is created.
std::vector<std::string> PlannedOutputs(const TJobList& list, const TIniFile& settings, const TIniFile& format);

// Writes them into the rows (the "Destination File" column).
void ShowPlannedOutputs(TJobList& list, const TIniFile& settings, const TIniFile& format);

}  // namespace quorvia
