#pragma once
// The batch driver: turns every checked row of the job list into one engine
// task with one output, starts the run, and reacts to the engine's progress,
// preview, hook and terminate events until the run is over.
//
// Every job's options are built at Start; the engine's tasks are made a
// group at a time, the next group once the engine ended the last one, so a
// long batch holds the state of a few waiting tasks, not of all of them.
// The records handed on (OnTaskEnd, OnProgress, hook errors) carry the job's
// index in the run as their task index.
//
// Threads and ownership:
//   - Start, Pause, Resume, Cancel and every handler's work run on the
//     user-interface thread (the dispatcher's). The driver binds the
//     engine's four events for its whole life and gives the engine its
//     dispatcher, so progress and preview reports come on that thread while
//     the worker waits.
//   - Terminate events come on the engine's event thread in order (every
//     task's own event before the final one); each is handed to the
//     user-interface thread with RunAndWait. A group is over once its final
//     event has been handled there; a paused batch starts its next group
//     held.
//   - The conversion hook runs on the task's hook thread. It reads a copy of the
//     jobs' effect settings taken at Start (in job-map order), never the
//     live records, so editing the list cannot race with a conversion.
//   - Destroying the driver unbinds the hook, stops the engine and waits for
//     the terminate deliveries (pumping the dispatcher) before unbinding the
//     rest: no event reaches a driver that is going away.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/BgrPicture.h"
#include "app/Dispatcher.h"
#include "app/IniFile.h"
#include "jobs/ConversionHook.h"
#include "engine/FFmpegVCL.h"
#include "jobs/BatchViews.h"
#include "jobs/JobList.h"
#include "jobs/JobPrompts.h"

namespace quorvia {

// The effect settings of the jobs of a run, entry k for job k.
std::vector<TJobEffects> CaptureJobEffects(const std::vector<int>& jobMap, const TJobList& list);

struct TBatchEnvironment {
    TCustomFFmpegVCL& Engine;
    TJobList& List;
    TIniFile& Settings;       // program INI: "priority", "FormatCode", "OutPutDir", profile choices
    const TIniFile& Format;   // format INI: "FileExt", "Format"
    IJobPrompts& Prompts;
    IProgressView& View;
    IShellOpen& Shell;
    IShutdown& Shutdown;
    // The user-interface thread's dispatcher (null: MainDispatcher()). It
    // must belong to a real thread that pumps calls (the Qt one, or
    // TCallQueueDispatcher in a program without windows): with the inline
    // one, handlers would run on the workers and the event thread at once.
    std::shared_ptr<IDispatcher> Dispatcher;
};

// How the jobs of a run ended.
struct TRunSummary {
    int Converted = 0;
    int Stopped = 0;     // started, then stopped
    int NotStarted = 0;  // never started (the run was stopped before)
    std::vector<std::pair<std::string, std::string>> Failed;  // source, reason
    int Total() const { return Converted + Stopped + NotStarted + static_cast<int>(Failed.size()); }
};
// A few lines for the user: the counts that are not zero, then each failed
// file with its reason.
std::string RunSummaryText(const TRunSummary& summary);

class TBatchDriver {
public:
    explicit TBatchDriver(TBatchEnvironment env);
    ~TBatchDriver();
    TBatchDriver(const TBatchDriver&) = delete;
    TBatchDriver& operator=(const TBatchDriver&) = delete;

    // Optional calls (set while no run is going on).
    // The parameter panel's frame size check, run first at Start.
    void SetFrameSizeCheck(std::function<void()> fn) { frameSizeCheck_ = std::move(fn); }
    // Stops the preview player before the engine's tasks are cleared.
    void SetStopPreview(std::function<void()> fn) { stopPreview_ = std::move(fn); }
    // A task's end as the engine reported it (row position, record); a task
    // whose output could not be created carries the creation's reason.
    void SetOnTaskEnd(std::function<void(int row, const TTerminateInfo& info)> fn) { onTaskEnd_ = std::move(fn); }
    // Every progress report of a task (row position, record), after the view.
    void SetOnProgress(std::function<void(int row, const TProgressInfo& info)> fn) { onProgress_ = std::move(fn); }
    // The run is over: the engine's tasks are cleared, the view is closed.
    void SetOnRunOver(std::function<void()> fn) { onRunOver_ = std::move(fn); }
    // A frame the hook could not treat (worker thread); the error is also logged.
    void SetOnHookError(std::function<void(int task, const std::string& message)> fn);

    // Starts a run over the checked rows, at most count tasks converting at
    // once (the desktop program uses 1). False, with nothing done but the
    // frame size check and the priority, when no row is checked. On a
    // failure while building the tasks (an option error, a source the
    // engine cannot open) the tasks built so far are cleared again and the
    // error is thrown; the view is not shown. Throws the engine's guard
    // error while a run is going on.
    bool Start(int count = 1);

    void Pause();
    void Resume();
    // Stops every task and waits; the run then ends as usual (terminate
    // events, view closed). Must not be called from inside a progress or
    // preview handler (the worker waits for that handler).
    void Cancel();

    bool Running() const { return running_; }
    bool Paused() const { return paused_; }
    // Entry k = row position of job k of the run (the task index of the
    // progress and terminate records handed on); kept after the run.
    const std::vector<int>& JobMap() const { return jobMap_; }
    int TaskCount() const { return static_cast<int>(jobMap_.size()); }
    // Entry k = output path of job k; kept after the run.
    const std::vector<std::string>& Outputs() const { return outputs_; }
    // How the jobs of the last run ended; kept after the run.
    const TRunSummary& Summary() const { return summary_; }
    // The last frame the engine reported; lock it while reading from
    // another thread.
    BgrPicture& PreviewBitmap() { return preview_; }

private:
    // What Start prepared for a job whose engine task is not made yet.
    struct TPendingJob {
        TInputOptions Input;
        std::optional<TInputOptions> Silence;  // a silent sound track, opened after Input
        TOutputOptions Output;
        bool CopiesStreams = false;  // a copy-streams job: no pictures decoded
        // The first pass of a job that fits a size in two (Output is then
        // its second); null for a job of one pass.
        std::unique_ptr<TOutputOptions> FirstPass;
    };
    // Engine tasks are made a group at a time: a waiting task holds its
    // opened input, its created output and its encoders' state (about a
    // megabyte), so a run of hundreds of files would hold all of that from
    // the start.
    static constexpr int kGroupSize = 8;
    int GroupSize() const;
    // Makes the engine tasks of jobs groupFirst_.. (GroupSize() of them at
    // most). A source that cannot be added throws at the start; later its
    // job is listed in lostJobs_.
    void BuildGroup(bool atStart);
    void NextGroup();
    // Makes and starts the engine tasks of the current group: its first
    // passes while firstPasses_, else its jobs.
    void StartGroup();
    // Two passes: the records of both (the statistics' name in passLog), the
    // first pass's task, its end, and the statistics removed.
    void PlanTwoPasses(TPendingJob& job, std::string& passLog);
    void AddFirstPass(int job, bool atStart);
    void FirstPassEnded(const TTerminateInfo& info);
    static void RemovePassLog(const std::string& prefix);
    void RemovePassLogs();

    void HandleProgress(const TProgressInfo& info);
    void HandlePreview(const TPreviewInfo& info);
    void DeliverTerminate(const TTerminateInfo& info);
    void HandleTerminate(const TTerminateInfo& info);
    // info.TaskIndex is the job's index in the run.
    void JobEnded(TTerminateInfo info);
    void AfterConversion();
    void EndRun();
    // Job of an engine task of the current group; -1 when none.
    int JobOfTask(int task) const;
    int RowOfJob(int job) const;

    TBatchEnvironment env_;
    std::shared_ptr<IDispatcher> dispatcher_;

    // User-interface thread.
    std::vector<int> jobMap_;
    std::vector<std::string> outputs_;
    std::vector<std::string> createErrors_;  // entry k: why job k's task or output could not be made, or ""
    std::vector<TPendingJob> pending_;       // entry k: job k's records until its task is made
    std::vector<TJobEffects> allEffects_;    // entry k: job k's effects, taken at Start
    std::vector<int> lostJobs_;
    std::vector<std::string> passLogs_;  // entry k: job k's statistics name, "" for one pass
    bool firstPasses_ = false;           // the engine's tasks are the group's first passes
    int groupFirst_ = 0;
    int groupEnd_ = 0;
    int count_ = 1;
    bool cancelled_ = false;
    bool running_ = false;
    bool paused_ = false;
    std::vector<int> percents_;  // per job: the last percentage shown, -1 none
    TRunSummary summary_;
    int tasksEnded_ = 0;
    bool lastFinished_ = false;
    BgrPicture preview_;
    std::function<void()> frameSizeCheck_;
    std::function<void()> stopPreview_;
    std::function<void(int, const TTerminateInfo&)> onTaskEnd_;
    std::function<void(int, const TProgressInfo&)> onProgress_;
    std::function<void()> onRunOver_;

    // Written at Start and between groups while no task runs; read by the
    // hook (and the hook error callback) on the workers. Entry k: the job of
    // engine task k.
    std::vector<int> groupTasks_;
    TJobEffectsTable effects_;
    std::function<void(int, const std::string&)> onHookError_;
    TConversionHook hook_;

    // Terminate deliveries between their thread and the user-interface thread.
    std::mutex deliveryMutex_;
    bool closing_ = false;
    int inFlight_ = 0;
};

}  // namespace quorvia
