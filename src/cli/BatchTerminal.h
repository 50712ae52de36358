#pragma once
// quorvia-batch's side of the batch driver: the progress view as lines on
// stderr, the message boxes answered without asking, and the per-job results
// for the summary table.
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/TaskEvents.h"
#include "jobs/BatchViews.h"
#include "jobs/JobAdding.h"
#include "jobs/JobPrompts.h"

namespace quorvia::cli {

// Warnings are printed; questions are printed and answered Yes (the choice
// the question offers: the default frame size).
class TTerminalPrompts : public IJobPrompts {
public:
    // Lines go to `print` (by default straight to stderr).
    explicit TTerminalPrompts(std::function<void(const std::string&)> print = {}) : print_(std::move(print)) {}
    void Warning(const std::string& caption, const std::string& text) override;
    bool Question(const std::string& caption, const std::string& text) override;

private:
    void Print(const std::string& line);
    std::function<void(const std::string&)> print_;
};

// The run's view: nothing to show or close; the lines come from Report.
class TTerminalView : public IProgressView {
public:
    void Show() override {}
    void Close() override {}
    void SetPosition(int percent) override { percent_ = percent; }
    void SetTexts(const TProgressTexts& texts) override { texts_ = texts; }
    bool OpenFolderAfter() const override { return false; }
    bool ShutDownAfter() const override { return false; }

    int Percent() const { return percent_; }
    const TProgressTexts& Texts() const { return texts_; }

private:
    int percent_ = 0;
    TProgressTexts texts_;
};

class TNoShell : public IShellOpen {
public:
    void Open(const std::string&) override {}
};

// One job of the run, for the progress lines and the summary.
struct TJobOutcome {
    std::string Source;
    std::string Output;
    int64_t Duration = 0;   // microseconds, from the progress reports
    int64_t Length = 0;     // microseconds the trimmed source gives at most; 0 unknown
    int64_t Done = 0;       // microseconds converted so far
    int Percent = 0;        // shown so far; never goes back
    std::chrono::steady_clock::time_point Started{};  // epoch: not started
    double Seconds = 0;     // wall time until its end
    bool Ended = false;
    bool Finished = false;
    std::string Note;       // what became of the streams (copy profiles), or ""
    std::string Error;
    // Files that could not be added: why, and the job never ran.
    bool Skipped = false;
};

// A file that could not be added, as a job of the summary that was not converted.
TJobOutcome SkippedOutcome(const std::string& path, TSkipReason reason, const std::string& detail);

// Takes a progress report into the job: time done, length, and the
// percentage, which never goes back within a job.
void TakeProgress(TJobOutcome& job, int64_t time, int64_t totalDuration);

// "[2/3] clip.mp4  42%  speed 3.1x  left 0:12" for the job's last report.
std::string ProgressLine(const TJobOutcome& job, const std::string& counter);

// The summary table on `out`, skipped files with their reason included;
// jobs that never started are "not started" without an output. Returns the
// number of jobs that were not converted.
int PrintSummary(const std::vector<TJobOutcome>& jobs, std::FILE* out = stdout);

}  // namespace quorvia::cli
