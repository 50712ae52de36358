/*
 * Reconciles a loaded job list with the disk and turns the outcome into a start-up message.
 * RecoverJobList walks the rows once, reading each row's run state and source, and fills a
 * TRecoveryReport. RecoveryNotice then combines that report with the load result into paragraphs
 * separated by blank lines.
 */
#include "jobs/JobListRecovery.h"

#include <filesystem>

#include "jobs/BatchProgress.h"
#include "jobs/Messages.h"
#include "media/TextFormat.h"

namespace fs = std::filesystem;

namespace quorvia {
namespace {

// The incomplete output of a cut-off row: kept under a name that says so,
// or removed when nothing was written into it.
void SetAsidePartial(const std::string& output, TRecoveryReport& report)
{
    std::error_code ec;
    if (output.empty() || !fs::is_regular_file(output, ec)) return;
    // The !ec test keeps a file whose size cannot be read from counting as empty; such a file is
    // renamed instead of removed.
    if (fs::file_size(output, ec) == 0 && !ec) {
        fs::remove(output, ec);
        return;
    }
    const std::string kept = PartialName(output);
    fs::rename(output, kept, ec);
    // A failed rename leaves the output where it was, and it goes unreported.
    if (!ec) report.Partials.push_back({output, kept});
}

}  // namespace

TRecoveryReport RecoverJobList(TJobList& list)
{
    TRecoveryReport report;
    for (int i = 0; i < list.Count(); ++i) {
        const TJobRow& row = list.Row(i);
        if (row.RunState == rsFinished) {
            report.Interrupted = true;
            ++report.Finished;
            list.SetProgress(i, PercentText(100));
            list.SetChecked(i, false);
        } else if (row.RunState == rsConverting) {
            report.Interrupted = true;
            SetAsidePartial(row.RunOutput, report);
            list.SetProgress(i, {});
        }
        // Cleared for every row, including rows in neither run state, so that no row stays marked
        // by an earlier run.
        list.SetRunState(i, rsNone);

        std::error_code ec;
        if (!fs::exists(row.Caption, ec)) {
            report.Missing.push_back(row.Caption);
            list.SetChecked(i, false);
            // This mark is what the else branch looks for on a later start, when the source may be
            // back.
            list.SetProgress(i, jobs::msg::MissingProgress);
        } else if (row.Progress == jobs::msg::MissingProgress) {
            list.SetProgress(i, {});
        }
    }
    return report;
}

std::string RecoveryNotice(const TJobListLoad& load, const TRecoveryReport& report)
{
    std::vector<std::string> parts;
    if (!load.Problem.empty()) {
        parts.push_back(load.SetAsideAs.empty()
                            ? StrFormat(jobs::msg::JobListNotMoved, load.Problem.c_str())
                            : StrFormat(jobs::msg::JobListSetAside, load.Problem.c_str(), load.SetAsideAs.c_str()));
    }
    if (report.Interrupted) parts.push_back(StrFormat(jobs::msg::JobListInterrupted, report.Finished));
    for (const TKeptPartial& p : report.Partials)
        parts.push_back(StrFormat(jobs::msg::JobListPartialKept, p.Output.c_str(), p.KeptAs.c_str()));
    if (!report.Missing.empty()) {
        std::string text = jobs::msg::JobListMissing;
        for (const std::string& m : report.Missing) text += "\n" + m;
        parts.push_back(text);
    }
    std::string notice;
    // Example: parts A and B give "A\n\nB"; no parts give an empty notice.
    for (const std::string& p : parts) notice += (notice.empty() ? "" : "\n\n") + p;
    return notice;
}

}  // namespace quorvia
