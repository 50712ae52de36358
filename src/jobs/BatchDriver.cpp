#include "jobs/BatchDriver.h"

#include "jobs/StreamCopy.h"
#include "jobs/TargetSize.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <unistd.h>
#include <stdexcept>
#include <thread>

#include "app/Paths.h"
#include "engine/ComponentMessages.h"
#include "media/ExceptionText.h"
#include "media/Logger.h"
#include "engine/OptionRecords.h"
#include "media/TextFormat.h"
#include "jobs/BatchProgress.h"
#include "jobs/Messages.h"
#include "jobs/OptionBuilder.h"
#include "jobs/OutputNaming.h"
#include "jobs/PlannedOutputs.h"
#include "profiles/CurrentProfile.h"
#include "profiles/FormatProfile.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace quorvia {

namespace {

// Option text without its "name=..." lines.
std::string WithoutLine(const std::string& text, const std::string& name)
{
    std::string kept;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        if (line.rfind(name + "=", 0) != 0 && !line.empty()) kept += (kept.empty() ? "" : "\n") + line;
        at = end + 1;
    }
    return kept;
}

}  // namespace

std::vector<TJobEffects> CaptureJobEffects(const std::vector<int>& jobMap, const TJobList& list)
{
    std::vector<TJobEffects> jobs;
    jobs.reserve(jobMap.size());
    for (int row : jobMap) jobs.push_back(list.Record(row).Effects);
    return jobs;
}

TBatchDriver::TBatchDriver(TBatchEnvironment env)
    : env_(env),
      dispatcher_(env.Dispatcher ? env.Dispatcher : MainDispatcher()),
      hook_(effects_, [this](int32_t task, const std::string& message) {
          FFLogger().Log(&env_.Engine, llError, quorvia::msg::CustomHookError + message);
          if (onHookError_) onHookError_(JobOfTask(task), message);
      })
{
    TCustomFFmpegVCL& engine = env_.Engine;
    engine.SetDispatcher(dispatcher_);
    engine.SetPreviewBitmap(true);
    engine.SetOnProgress([this](TCustomFFmpegVCL&, PProgressInfo info) { HandleProgress(*info); });
    engine.SetOnPreviewBitmap([this](TCustomFFmpegVCL&, const TPreviewInfo& info) { HandlePreview(info); });
    engine.SetOnTerminate([this](TCustomFFmpegVCL&, const TTerminateInfo& info) { DeliverTerminate(info); });
    engine.SetOnCustomHook([this](TCustomFFmpegVCL&, PHookInfo info) { hook_.Process(*info); });
}

TBatchDriver::~TBatchDriver()
{
    TCustomFFmpegVCL& engine = env_.Engine;
    // No frame reaches the hook of a driver that is going away.
    engine.SetOnCustomHook({});
    {
        std::lock_guard<std::mutex> lock(deliveryMutex_);
        closing_ = true;
    }
    engine.Stop(true);
    // Deliveries that got past the closing check wait for the user-interface
    // thread, which is this one: let them through.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(deliveryMutex_);
            if (inFlight_ == 0) break;
        }
        dispatcher_->ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    engine.WaitForDeliveries();
    engine.SetOnTerminate({});
    engine.SetOnProgress({});
    engine.SetOnPreviewBitmap({});
}

void TBatchDriver::SetOnHookError(std::function<void(int, const std::string&)> fn) { onHookError_ = std::move(fn); }

bool TBatchDriver::Start(int count)
{
    TCustomFFmpegVCL& engine = env_.Engine;
    TJobList& list = env_.List;
    if (frameSizeCheck_) frameSizeCheck_();
    if (auto priority = PriorityFromSetting(env_.Settings.ReadInteger(jobs::msg::SettingsSection, jobs::msg::PriorityKey, 1)))
        engine.SetThreadPriority(*priority);

    std::vector<int> checked = list.CheckedRows();
    if (checked.empty()) return false;
    if (stopPreview_) stopPreview_();
    engine.ClearTasks();
    count_ = count;
    jobMap_ = std::move(checked);
    outputs_.clear();
    createErrors_.clear();
    pending_.clear();
    RemovePassLogs();

    const int code = ReadFormatCode(env_.Settings);
    const std::string section = ProfileSection(code);
    const std::string outputSuffix = OutputSuffix(env_.Settings, env_.Format);
    TReservedOutputs reserved;
    TAVProbe& probe = engine.AVProbe();
    try {
        // Every job's options now (their questions and errors belong to the
        // start); the engine's tasks a group at a time (BuildGroup).
        for (int row : jobMap_) {
            TlvFilesRecord& job = list.Record(row);
            const std::string& source = list.Row(row).Caption;

            TPendingJob pending;
            TInputOptions& input = pending.Input;
            InitInputOptions(input);
            input.FileName = source;
            if (!probe.LoadFile(source))
                throw std::runtime_error(StrFormat(jobs::msg::CannotAddJob, source.c_str(), probe.LastErrMsg().c_str()));
            input.FileFormat = probe.FormatName();
            if (job.TrimStart >= 0) input.StartTime = job.TrimStart;

            // The real output: no "_ipod" part, and never a name given to an
            // earlier job of this run.
            const std::string output =
                OutputName(probe.FileName(), outputSuffix, env_.Settings, env_.Prompts, &reserved);
            job.ZoomMode = env_.Settings.ReadString(section, jobs::msg::ZoomKey, jobs::msg::DefaultZoom);
            list.RecordChanged(row);

            outputs_.push_back(output);
            TOutputOptions& out = pending.Output;
            InitOutputOptions(out);
            out.FileName = output;
            TJobBuildInfo built;
            pending.Silence =
                BuildJobOptions(job, code, out, &probe, input, env_.Settings, env_.Format, env_.Prompts, &built);
            const std::string& streamNote = built.StreamNote;
            // A trimmed job ends with its range.
            if (job.TrimDuration > 0) out.RecordingTime = job.TrimDuration;
            if (!streamNote.empty()) {
                // Copied pictures can only start at a key frame: the copy
                // starts at the one at or before the trim and still ends
                // where the trim ends, and the row shows that length.
                if (job.TrimStart > 0) {
                    const int64_t start = KeyFrameAtOrBefore(probe.FormatContext(), job.TrimStart);
                    input.StartTime = start;
                    if (job.TrimDuration > 0) out.RecordingTime = job.TrimDuration + (job.TrimStart - start);
                    const int64_t length = job.TrimDuration > 0
                                               ? out.RecordingTime
                                               : static_cast<int64_t>(job.Duration) * 1000000 - start;
                    list.SetTrimmedLength(row, std::to_string(std::max<int64_t>(length, 0) / 1000000));
                }
                pending.CopiesStreams = true;
            }
            std::string note = streamNote;
            if (built.BitsPerPixel > 0 && built.BitsPerPixel < kWatchableBitsPerPixel) {
                const std::string advice =
                    built.WatchableSize.empty()
                        ? std::string(jobs::msg::SizeTryLargerTarget)
                        : StrFormat(jobs::msg::SizeTrySmallerFrame, built.WatchableSize.c_str());
                note = StrFormat(jobs::msg::SizeTooSmallNote, built.BitsPerPixel, advice.c_str());
            }
            list.SetNote(row, note);
            // The hook sees every frame of a job with effects. A job whose
            // settings are all at "no change" would come out the same through
            // it, only slower (every frame to BGR and back): it runs without.
            // Copied streams are never decoded: effects cannot apply.
            out.CustomHook = streamNote.empty() && !job.Effects.NoChange();
            passLogs_.emplace_back();
            if (built.TwoPass) PlanTwoPasses(pending, passLogs_.back());
            pending_.push_back(std::move(pending));
            probe.Close();
        }
        createErrors_.assign(jobMap_.size(), std::string());
        allEffects_ = CaptureJobEffects(jobMap_, list);
        groupFirst_ = 0;
        firstPasses_ = true;
        BuildGroup(true);
    } catch (...) {
        probe.Close();
        // Freeing the tasks also removes their still empty output files.
        engine.ClearTasks();
        jobMap_.clear();
        outputs_.clear();
        createErrors_.clear();
        pending_.clear();
        groupTasks_.clear();
        RemovePassLogs();
        throw;
    }

    for (int row : jobMap_) {
        list.SetError(row, {});
        list.SetProgress(row, {});
    }
    percents_.assign(jobMap_.size(), -1);
    summary_ = TRunSummary();
    // From here on every output may be incomplete until its task says so;
    // the saved list keeps that account through a crash.
    for (size_t k = 0; k < jobMap_.size(); ++k) list.SetRunState(jobMap_[k], rsConverting, outputs_[k]);
    tasksEnded_ = 0;
    lastFinished_ = false;
    paused_ = false;
    cancelled_ = false;
    // Running before the start: a modal view pumps the run's events inside
    // Show, and a run on this thread (count <= 0) may even end inside
    // StartTask, in which case there is nothing left to show.
    running_ = true;
    try {
        engine.StartTask(count);
    } catch (...) {
        running_ = false;
        for (int row : jobMap_) list.SetRunState(row, rsNone);
        throw;
    }
    if (running_) env_.View.Show();
    return true;
}

int TBatchDriver::GroupSize() const { return std::max(kGroupSize, 2 * count_); }

void TBatchDriver::BuildGroup(bool atStart)
{
    TCustomFFmpegVCL& engine = env_.Engine;
    groupTasks_.clear();
    std::vector<TJobEffects> effects;
    const int end = std::min(TaskCount(), groupFirst_ + GroupSize());
    groupEnd_ = end;
    // A group whose jobs fit sizes with two passes runs their first passes
    // before anything else: the second pass reads what the first wrote.
    bool twoPass = false;
    for (int k = groupFirst_; k < end; ++k) twoPass = twoPass || pending_[static_cast<size_t>(k)].FirstPass;
    if (!twoPass) firstPasses_ = false;
    for (int k = groupFirst_; k < end; ++k) {
        TPendingJob& job = pending_[static_cast<size_t>(k)];
        if (firstPasses_) {
            if (job.FirstPass) AddFirstPass(k, atStart);
            continue;
        }
        // Its first pass failed: the job ends with that reason.
        if (job.FirstPass && !createErrors_[static_cast<size_t>(k)].empty()) {
            lostJobs_.push_back(k);
            continue;
        }
        const std::string& source = job.Input.FileName;
        const int task = engine.AddTask(source, &job.Input);
        if (task < 0) {
            const std::string why = StrFormat(jobs::msg::CannotAddJob, source.c_str(), engine.LastErrMsg().c_str());
            if (atStart) throw std::runtime_error(why);
            // Gone since the start: this job fails, the others go on.
            createErrors_[static_cast<size_t>(k)] = why;
            lostJobs_.push_back(k);
            continue;
        }
        groupTasks_.push_back(k);
        if (job.CopiesStreams) engine.SetTaskPreviewBitmap(task, false);
        effects.push_back(allEffects_.at(static_cast<size_t>(k)));
        // Without its silent track the output cannot be written: the run
        // reports why, and the header refusal leaves no file.
        if (job.Silence && !engine.AddInput(task, job.Silence->FileName, &*job.Silence))
            createErrors_[static_cast<size_t>(k)] = StrFormat(jobs::msg::NoSilentTrack, engine.LastErrMsg().c_str());
        // A false result is left to the run: the task then ends at once,
        // reported with this reason (an unwritable folder, a full disk),
        // and the next jobs still run.
        if (!engine.SetOutputFile(task, outputs_[static_cast<size_t>(k)], &job.Output) &&
            createErrors_[static_cast<size_t>(k)].empty())
            createErrors_[static_cast<size_t>(k)] = engine.LastErrMsg();
        // The records are not needed again.
        job = TPendingJob();
    }
    effects_ = TJobEffectsTable(std::move(effects));
}

void TBatchDriver::Pause()
{
    if (!running_ || paused_) return;
    env_.Engine.Pause();
    paused_ = true;
}

void TBatchDriver::Resume()
{
    if (!paused_) return;
    env_.Engine.Resume();
    paused_ = false;
}

void TBatchDriver::Cancel()
{
    if (!running_) return;
    // No later group is built; its jobs end unstarted with the run.
    cancelled_ = true;
    env_.Engine.Stop(true);
}

int TBatchDriver::JobOfTask(int task) const
{
    if (task < 0 || task >= static_cast<int>(groupTasks_.size())) return -1;
    return groupTasks_[static_cast<size_t>(task)];
}

int TBatchDriver::RowOfJob(int job) const
{
    if (job < 0 || job >= TaskCount()) return -1;
    const int row = jobMap_[static_cast<size_t>(job)];
    return row < env_.List.Count() ? row : -1;
}

void TBatchDriver::HandleProgress(const TProgressInfo& engineInfo)
{
    TProgressInfo info = engineInfo;
    info.TaskIndex = JobOfTask(engineInfo.TaskIndex);
    const int row = RowOfJob(info.TaskIndex);
    if (!running_ || row < 0) return;
    // A job of two passes: the first is the first half of its progress.
    if (!passLogs_.at(static_cast<size_t>(info.TaskIndex)).empty() && info.TotalDuration > 0) {
        info.Time = (firstPasses_ ? 0 : info.TotalDuration) / 2 + info.Time / 2;
    }
    const int percent = ProgressPercent(info.Time, info.TotalDuration);
    percents_.at(static_cast<size_t>(info.TaskIndex)) = percent;
    env_.View.SetPosition(percent);
    env_.List.SetProgress(row, PercentText(percent));
    env_.View.SetTexts(ProgressTextsOf(info, TaskCount(), env_.List.Row(row).Caption,
                                       outputs_.at(static_cast<size_t>(info.TaskIndex))));
    if (onProgress_) onProgress_(row, info);
}

void TBatchDriver::HandlePreview(const TPreviewInfo& info)
{
    if (!info.Bitmap || info.Bitmap->Width() <= 0 || info.Bitmap->Height() <= 0) return;
    std::lock_guard<BgrPicture> lock(preview_);
    preview_.CopyFrom(*info.Bitmap);
}

void TBatchDriver::DeliverTerminate(const TTerminateInfo& info)
{
    {
        std::lock_guard<std::mutex> lock(deliveryMutex_);
        if (closing_) return;
        ++inFlight_;
    }
    try {
        dispatcher_->RunAndWait([this, info] { HandleTerminate(info); });
    } catch (...) {
        FFLogger().Log(&env_.Engine, llError, CurrentExceptionText(quorvia::msg::UnknownException));
    }
    std::lock_guard<std::mutex> lock(deliveryMutex_);
    --inFlight_;
}

void TBatchDriver::HandleTerminate(const TTerminateInfo& given)
{
    {
        std::lock_guard<std::mutex> lock(deliveryMutex_);
        if (closing_) return;
    }
    if (!running_) return;
    if (given.TaskIndex >= 0) {
        TTerminateInfo info = given;
        info.TaskIndex = JobOfTask(given.TaskIndex);
        if (info.TaskIndex >= 0 && firstPasses_) FirstPassEnded(info);
        else if (info.TaskIndex >= 0) JobEnded(info);
        return;
    }
    // The final event comes after every task's own event: the group (or its
    // first passes) is over.
    if (firstPasses_) {
        firstPasses_ = false;
        if (!cancelled_) {
            StartGroup();
            return;
        }
        // Stopped during the first passes: the group's jobs end where they were.
        for (int k = groupFirst_; k < groupEnd_; ++k) {
            TTerminateInfo info;
            info.TaskIndex = k;
            JobEnded(info);
        }
    }
    if (groupEnd_ < TaskCount() && !cancelled_) NextGroup();
    else EndRun();
}

void TBatchDriver::JobEnded(TTerminateInfo info)
{
    const size_t k = static_cast<size_t>(info.TaskIndex);
    if (!createErrors_[k].empty() && !info.Finished) {
        info.Exception = true;
        info.ExceptionMsg = createErrors_[k];
    }
    ++tasksEnded_;
    if (k < passLogs_.size() && !passLogs_[k].empty()) RemovePassLog(passLogs_[k]);
    {
        // The next file's picture starts from nothing.
        std::lock_guard<BgrPicture> lock(preview_);
        preview_.Clear();
    }
    const int row = RowOfJob(info.TaskIndex);
    const int percent = k < percents_.size() ? percents_[k] : -1;
    if (row >= 0 && info.Finished) {
        env_.List.SetRunState(row, rsFinished, outputs_[k]);
        env_.List.SetProgress(row, PercentText(100));
        // Done: a second Start does not convert it again.
        env_.List.SetChecked(row, false);
        env_.View.SetPosition(100);
    } else if (row >= 0) {
        // The cell says how the job ended, not only the tooltip.
        if (info.Exception)
            env_.List.SetProgress(row, StrFormat(jobs::msg::FailedProgress, info.ExceptionMsg.c_str()));
        else if (percent >= 0)
            env_.List.SetProgress(row, StrFormat(jobs::msg::StoppedProgress, percent));
        else
            env_.List.SetProgress(row, jobs::msg::NotStartedProgress);
    }
    if (info.Finished) ++summary_.Converted;
    else if (info.Exception)
        summary_.Failed.emplace_back(row >= 0 ? env_.List.Row(row).Caption : std::string(), info.ExceptionMsg);
    else if (percent >= 0) ++summary_.Stopped;
    else ++summary_.NotStarted;
    if (row >= 0 && info.Exception) env_.List.SetError(row, info.ExceptionMsg);
    if (row >= 0 && onTaskEnd_) onTaskEnd_(row, info);
    if (info.TaskIndex + 1 == TaskCount()) lastFinished_ = info.Finished;
    // After the last task of the run: with several tasks at once the task
    // with the last index need not be the last to end.
    if (tasksEnded_ == TaskCount() && lastFinished_) AfterConversion();
}

std::string RunSummaryText(const TRunSummary& summary)
{
    std::string text;
    auto line = [&text](const char* format, int count) {
        if (count > 0) text += StrFormat(format, count) + "\n";
    };
    line(jobs::msg::SummaryConverted, summary.Converted);
    line(jobs::msg::SummaryStopped, summary.Stopped);
    line(jobs::msg::SummaryNotStarted, summary.NotStarted);
    line(jobs::msg::SummaryFailed, static_cast<int>(summary.Failed.size()));
    for (const auto& [source, reason] : summary.Failed) text += "  " + source + ": " + reason + "\n";
    if (!text.empty()) text.pop_back();
    return text;
}

void TBatchDriver::NextGroup()
{
    groupFirst_ = groupEnd_;
    firstPasses_ = true;
    StartGroup();
}

void TBatchDriver::StartGroup()
{
    TCustomFFmpegVCL& engine = env_.Engine;
    engine.ClearTasks();
    lostJobs_.clear();
    BuildGroup(false);
    for (int k : lostJobs_) {
        TTerminateInfo info;
        info.TaskIndex = k;
        JobEnded(info);
    }
    if (groupTasks_.empty()) {
        // Nothing of this group (or of its first passes) could be added:
        // on to its second passes, or to the next group.
        if (firstPasses_) {
            firstPasses_ = false;
            StartGroup();
        } else if (groupEnd_ < TaskCount()) {
            NextGroup();
        } else {
            EndRun();
        }
        return;
    }
    // A paused batch converts nothing: its next group starts held.
    if (paused_) engine.Pause();
    engine.StartTask(count_);
}

void TBatchDriver::AfterConversion()
{
    if (env_.View.OpenFolderAfter()) {
        // As the "Open" button: the stored folder, when it says anything.
        const std::string folder =
            env_.Settings.ReadString(jobs::msg::SettingsSection, jobs::msg::OutPutDirKey, DefaultOutputFolder());
        if (folder.size() > 2) env_.Shell.Open(folder);
    }
    if (env_.View.ShutDownAfter()) env_.Shutdown.RequestShutdown();
}

void TBatchDriver::EndRun()
{
    // Jobs of groups never built (the run was cancelled) end unstarted.
    for (int k = groupEnd_; k < TaskCount(); ++k) {
        TTerminateInfo info;
        info.TaskIndex = k;
        JobEnded(info);
    }
    groupEnd_ = TaskCount();
    running_ = false;
    paused_ = false;
    for (int job = 0; job < TaskCount(); ++job)
        if (const int row = RowOfJob(job); row >= 0) env_.List.SetRunState(row, rsNone);
    env_.Engine.ClearTasks();
    groupTasks_.clear();
    pending_.clear();
    RemovePassLogs();
    env_.View.Close();
    if (onRunOver_) onRunOver_();
}

// ------------------------------------------------------------ two passes

void TBatchDriver::PlanTwoPasses(TPendingJob& job, std::string& passLog)
{
    // The statistics go to the system's temporary folder, one name per job
    // and program; the engine adds "-<stream>.log" (and the encoder its own
    // endings).
    static std::atomic<unsigned> counter{0};
    passLog = (std::filesystem::temp_directory_path() /
               ("quorvia-pass-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
                  .string();
    TOutputOptions first = job.Output;
    // The first pass must see the very pictures of the second: the frame
    // rate is kept as the real container keeps it (repeated pictures for a
    // constant rate), not as the muxer of nothing would.
    const std::string& f = first.FileFormat;
    const AVOutputFormat* real =
        av_guess_format(f.empty() ? nullptr : f.c_str(), f.empty() ? first.FileName.c_str() : nullptr, nullptr);
    if (first.VideoSync < 0) first.VideoSync = real && (real->flags & AVFMT_VARIABLE_FPS) ? 2 : 1;
    // A profile that leaves the codec to its container: the first pass
    // names it, or the muxer of nothing would pick raw pictures.
    if (first.VideoCodec.empty() && real)
        if (const AVCodec* encoder = avcodec_find_encoder(real->video_codec)) first.VideoCodec = encoder->name;
    // The first pass writes no file. It keeps the sound: a trim lines the
    // pictures up with it, and the second pass must get the same pictures.
    first.FileFormat = "null";
    first.CustomHook = false;
    first.ExtOptions = WithoutLine(first.ExtOptions, "movflags");
    first.ExtOptions += std::string(first.ExtOptions.empty() ? "" : "\n") + "pass=1\npasslogfile=" + passLog;
    job.Output.ExtOptions += std::string(job.Output.ExtOptions.empty() ? "" : "\n") + "pass=2\npasslogfile=" + passLog;
    job.FirstPass = std::make_unique<TOutputOptions>(std::move(first));
}

void TBatchDriver::AddFirstPass(int k, bool atStart)
{
    TCustomFFmpegVCL& engine = env_.Engine;
    TPendingJob& job = pending_[static_cast<size_t>(k)];
    TInputOptions input = job.Input;
    const int task = engine.AddTask(input.FileName, &input);
    if (task < 0) {
        const std::string why = StrFormat(jobs::msg::CannotAddJob, input.FileName.c_str(), engine.LastErrMsg().c_str());
        if (atStart) throw std::runtime_error(why);
        createErrors_[static_cast<size_t>(k)] = why;
        return;
    }
    groupTasks_.push_back(k);
    if (job.Silence) {
        TInputOptions silence = *job.Silence;
        if (!engine.AddInput(task, silence.FileName, &silence))
            createErrors_[static_cast<size_t>(k)] = StrFormat(jobs::msg::NoSilentTrack, engine.LastErrMsg().c_str());
    }
    TOutputOptions first = *job.FirstPass;
    if (!engine.SetOutputFile(task, outputs_[static_cast<size_t>(k)], &first))
        createErrors_[static_cast<size_t>(k)] = engine.LastErrMsg();
}

void TBatchDriver::FirstPassEnded(const TTerminateInfo& info)
{
    const size_t k = static_cast<size_t>(info.TaskIndex);
    if (info.Exception && createErrors_[k].empty()) createErrors_[k] = info.ExceptionMsg;
}

void TBatchDriver::RemovePassLog(const std::string& prefix)
{
    std::error_code ec;
    const std::filesystem::path base(prefix);
    for (const auto& entry : std::filesystem::directory_iterator(base.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(base.filename().string() + "-", 0) == 0) std::filesystem::remove(entry.path(), ec);
    }
}

void TBatchDriver::RemovePassLogs()
{
    for (const std::string& prefix : passLogs_)
        if (!prefix.empty()) RemovePassLog(prefix);
    passLogs_.clear();
}

}  // namespace quorvia
