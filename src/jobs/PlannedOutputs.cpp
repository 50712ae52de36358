/*
 * Predicts, for every row of the job list, the output path that Start would use. It applies the
 * same naming as the batch, with a fresh reservation set, so no folder or file is created.
 */
#include "jobs/PlannedOutputs.h"

#include "jobs/Messages.h"
#include "jobs/OutputNaming.h"
#include "profiles/CurrentProfile.h"
#include "profiles/FormatProfile.h"

namespace quorvia {

std::string OutputSuffix(const TIniFile& settings, const TIniFile& format)
{
    // The profile section comes from the format code stored in settings. A missing key gives the
    // default extension.
    return "." + format.ReadString(ProfileSection(ReadFormatCode(settings)), kFileExtKey, kDefaultFileExt);
}

std::vector<std::string> PlannedOutputs(const TJobList& list, const TIniFile& settings, const TIniFile& format)
{
    const std::string folder = StoredOutputFolder(settings);
    const std::string suffix = OutputSuffix(settings, format);
    // Indices equal row numbers, so every row gets exactly one slot.
    std::vector<std::string> paths(static_cast<size_t>(list.Count()));
    TReservedOutputs reserved;
    // Checked rows go first, in CheckedRows order. Each row reserves its name before the next, so
    // two rows with caption "clip.avi" get the plain name and then numbered 1.
    for (int row : list.CheckedRows()) {
        paths[static_cast<size_t>(row)] = FreeOutputName(folder, list.Row(row).Caption, suffix, &reserved);
        reserved.Reserve(paths[static_cast<size_t>(row)]);
    }
    // Unchecked rows follow while the checked names are still reserved, so they never repeat a
    // checked row's path.
    for (int row = 0; row < list.Count(); ++row) {
        if (list.Checked(row)) continue;
        paths[static_cast<size_t>(row)] = FreeOutputName(folder, list.Row(row).Caption, suffix, &reserved);
        reserved.Reserve(paths[static_cast<size_t>(row)]);
    }
    return paths;
}

void ShowPlannedOutputs(TJobList& list, const TIniFile& settings, const TIniFile& format)
{
    const std::vector<std::string> paths = PlannedOutputs(list, settings, format);
    for (int row = 0; row < list.Count(); ++row) list.SetDestination(row, paths[static_cast<size_t>(row)]);
}

}  // namespace quorvia
