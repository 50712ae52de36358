#pragma once
// Bringing a restored job list up to date with the disk: rows whose source
// is gone, and the rows of a batch run that a crash, a kill or a power cut
// interrupted (rows still marked by the run after start-up).
#include <string>
#include <vector>

#include "app/PartialName.h"  // PartialName: the kept name of an incomplete output
#include "jobs/JobList.h"
#include "jobs/JobListStore.h"

namespace quorvia {

struct TKeptPartial {
    std::string Output;   // the name the run was writing
    std::string KeptAs;   // the name that says it is incomplete
};

struct TRecoveryReport {
    std::vector<std::string> Missing;  // sources that no longer exist
    bool Interrupted = false;          // a run was cut off
    int Finished = 0;                  // rows that run had finished
    std::vector<TKeptPartial> Partials;
    bool Changed() const { return !Missing.empty() || Interrupted; }
};

// Rows whose source is gone are unchecked and their progress cell says so;
// a row whose source is back loses that mark. After an interrupted run the
// finished rows show "100%" and are unchecked, the others keep their check
// and an empty progress cell; an incomplete output is renamed with
// PartialName (an empty one, never written to, is removed). Every run
// state is cleared.
TRecoveryReport RecoverJobList(TJobList& list);

// What the user is told at start-up about the loading and the recovery, one
// paragraph per matter; empty when there is nothing to tell.
std::string RecoveryNotice(const TJobListLoad& load, const TRecoveryReport& report);

}  // namespace quorvia
