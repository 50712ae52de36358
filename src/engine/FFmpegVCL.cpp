// The engine component: tasks, runs and event delivery (see FFmpegVCL.h).
#include "engine/FFmpegVCL.h"

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/BgrPicture.h"
#include "app/Dispatcher.h"
#include "engine/Previewer.h"
#include "engine/ComponentMessages.h"
#include "engine/FFmpegList.h"
#include "engine/files/FileMessages.h"
#include "media/ExceptionText.h"
#include "media/Loader.h"
#include "media/Logger.h"
#include "media/TextFormat.h"

namespace quorvia {

namespace {

// A progress or preview handler runs on this thread: a stop with wait from
// inside it would wait for the worker that waits for the handler.
thread_local int tlHandlerDepth = 0;
// The component whose StartTask runs its tasks on this thread.
thread_local const TCustomFFmpegVCL* tlSyncRun = nullptr;

// The final event belongs to no task, so TaskIndex is -1; it always reports Finished and no
// exception.
TTerminateInfo FinalRecord()
{
    TTerminateInfo info;
    info.TaskIndex = -1;
    info.Finished = true;
    info.Exception = false;
    return info;
}

}  // namespace

// The task list exists from construction on, before any operation can touch it.
TCustomFFmpegVCL::TCustomFFmpegVCL() : Tasks(std::make_unique<TFFmpegList>()) {}

TCustomFFmpegVCL::~TCustomFFmpegVCL()
{
    std::vector<TFFmpegList::TTaskPtr> tasks;
    {
        std::lock_guard<std::mutex> lock(TerminateLock);
        // Destroying keeps DoTerminate and RaiseFinalAtStartEnd from raising events, and
        // RemainingToStart 0 keeps any task end from starting another task while the tasks go.
        Destroying = true;
        RemainingToStart = 0;
        tasks = Tasks->TakeAll();
    }
    // Freeing a task stops it and waits for its threads.
    tasks.clear();
    // Closed after the tasks are let go: anything still queued is dropped, and a delivery in
    // progress is waited for.
    Events.Close();
}

// Returns at once when called on the event thread itself, since WaitIdle does nothing there.
void TCustomFFmpegVCL::WaitForDeliveries() { Events.WaitIdle(); }

bool TCustomFFmpegVCL::LoadLibraries(const std::string&)
{
    // The argument is not used; the libraries loaded are those EngineLibraries names, and on
    // failure the loader's error text becomes LastErrMsg.
    if (FFLoader().Load(EngineLibraries())) return true;
    SetLastErrMsg(FFLoader().LastError());
    return false;
}

// ---- guarded operations ----

void TCustomFFmpegVCL::CheckNotWorking(const char* operation) const
{
    std::lock_guard<std::mutex> lock(TerminateLock);
    // Working_ is set by StartTask and, among these methods, cleared only by ClearTasks, so after
    // a run ends the guarded operations still throw until the list is cleared.
    if (Working_) throw std::runtime_error(StrFormat(msg::CannotWhileWorking, operation));
}

int TCustomFFmpegVCL::AddTask(const std::string& fileName, TInputOptions* inputOptions)
{
    CheckNotWorking(msg::OpAddTask);
    try {
        // The task is fully set up before it joins the list; on any failure it is released with
        // this pointer and -1 is returned.
        auto task = std::make_shared<TFFmpeg>();
        if (FFLoader().Loaded(EngineLibraries())) task->Reset();
        task->Options().Verbose = Verbose_;
        // The dispatcher is copied under HandlerLock by the immediately invoked lambda, which
        // holds the lock only for that copy.
        task->SetDispatcher([this] {
            std::lock_guard<std::mutex> lock(HandlerLock);
            return Dispatcher;
        }());
        SetPreviewFlag(*task, pfPreviewer, Preview_);
        SetPreviewFlag(*task, pfPreviewEvent, PreviewBitmap_);
        task->Control().OnPreview = [this](TCustomFFmpeg& t, const TPreviewInfo& i) { DoPreviewBitmap(t, i); };
        auto previewer = MakePreviewer();
        // Each task gets its own previewer; this callback and OnTerminate hold it shared, while
        // the component keeps only a weak entry for it.
        task->Control().ShowPreviewer = [previewer](TCustomFFmpeg&, const BgrPicture& b, int32_t n, int64_t pts) {
            return previewer->Show(b, n, pts);
        };

        if (inputOptions) {
            // An empty FileName in the caller's own record is filled in, and the caller sees that
            // change.
            if (inputOptions->FileName.empty()) inputOptions->FileName = fileName;
            task->InputRecord(0) = *inputOptions;
            ApplyInputOptions(*task, *inputOptions);
        }
        // The argument is opened, never the record's FileName.
        if (!task->OpenInput(fileName)) {
            SetLastErrMsg(task->LastError());
            return -1;
        }
        // The opened input is the last one, and its prober is attached to that input's context.
        const int input = task->InputFileCount() - 1;
        task->ProbeFor(input).AttachContext(task->Files.Input(input).Context());
        task->Control().OnProgress = [this](TCustomFFmpeg& t, const TProgressInfo& i) { DoProgress(t, i); };
        task->Control().OnTerminate = [this, previewer](TCustomFFmpeg& t) {
            previewer->Close();  // the task's window goes with its run
            DoTerminate(t);
        };

        std::lock_guard<std::mutex> lock(TerminateLock);
        // The returned index is the position at the time of adding; a later RemoveTask shifts it.
        return Tasks->Add(std::move(task));
    } catch (const std::exception& e) {
        SetLastErrMsg(e.what());
        return -1;
    }
}

bool TCustomFFmpegVCL::AddInput(int taskIndex, const std::string& fileName, TInputOptions* inputOptions)
{
    CheckNotWorking(msg::OpAddInput);
    // TaskAt throws std::out_of_range outside the try below, so a bad index reaches the caller;
    // the shared pointer keeps the task alive even if the list is cleared meanwhile.
    const std::shared_ptr<TFFmpeg> held = TaskAt(taskIndex);
    TFFmpeg& task = *held;
    const int slot = task.InputFileCount();
    // With MaxFiles inputs already open, the call fails with a message instead of throwing.
    if (slot >= MaxFiles) {
        SetLastErrMsg(StrFormat(msg::TooManyInputFiles, MaxFiles));
        return false;
    }
    try {
        if (inputOptions) {
            if (inputOptions->FileName.empty()) inputOptions->FileName = fileName;
            task.InputRecord(slot) = *inputOptions;
            ApplyInputOptions(task, *inputOptions);
        }
        if (!task.OpenInput(fileName)) {
            SetLastErrMsg(task.LastError());
            return false;
        }
        // slot equalled the input count before opening, so it is the index the new input got.
        task.ProbeFor(slot).AttachContext(task.Files.Input(slot).Context());
        return true;
    } catch (const std::exception& e) {
        SetLastErrMsg(e.what());
        return false;
    }
}

bool TCustomFFmpegVCL::SetOutputFile(int taskIndex, const std::string& fileName, TOutputOptions* outputOptions)
{
    CheckNotWorking(msg::OpSetOutputFile);
    const std::shared_ptr<TFFmpeg> held = TaskAt(taskIndex);
    TFFmpeg& task = *held;
    const int slot = task.OutputFileCount();
    if (slot >= MaxFiles) {
        SetLastErrMsg(StrFormat(msg::TooManyOutputFiles, MaxFiles));
        return false;
    }
    try {
        // Without a record, the output is opened with join false and default stream defaults.
        bool join = false;
        TStreamDefaults defaults;
        if (outputOptions) {
            if (outputOptions->FileName.empty()) outputOptions->FileName = fileName;
            task.OutputRecord(slot) = *outputOptions;
            defaults = ApplyOutputOptions(task, *outputOptions);
            if (outputOptions->CustomHook)
                task.Control().OnHook = [this](TCustomFFmpeg& t, THookInfo& i) { DoCustomHook(t, i); };
            join = outputOptions->Join;
        } else if (task.HasOutputRecord(slot)) {
            InitOutputOptions(task.OutputRecord(slot));
        }
        // The argument is created, never the record's FileName.
        if (task.OpenOutput(fileName, join) < 0) {
            SetLastErrMsg(task.LastError());
            // The output was not added, so the slot's record copy is reset again.
            if (task.HasOutputRecord(slot)) InitOutputOptions(task.OutputRecord(slot));
            return false;
        }
        // The extra stream options need the opened output, so they come after OpenOutput, using
        // the defaults from ApplyOutputOptions.
        if (outputOptions) ApplyExtraStreamOptions(task, *outputOptions, defaults);
        return true;
    } catch (const std::exception& e) {
        SetLastErrMsg(e.what());
        return false;
    }
}

void TCustomFFmpegVCL::RemoveTask(int index)
{
    CheckNotWorking(msg::OpRemoveTask);
    TFFmpegList::TTaskPtr task;
    {
        std::lock_guard<std::mutex> lock(TerminateLock);
        // The task leaves the list under the lock; the local pointer then lets go of it after the
        // lock is released, since freeing a task waits for its threads.
        task = Tasks->Take(index);
    }
}

void TCustomFFmpegVCL::ClearTasks()
{
    std::vector<TFFmpegList::TTaskPtr> tasks;
    {
        std::lock_guard<std::mutex> lock(TerminateLock);
        // Allowed when idle or after the run's final end; during a run it throws and nothing
        // changes.
        if (Working_ && !AllTerminated_) throw std::runtime_error(msg::CannotClearTasksWhileWorking);
        // Clears the list together with the run state, so the next StartTask starts fresh.
        tasks = Tasks->TakeAll();
        LastErrMsg_.clear();
        FinishedCount = 0;
        NextTaskIndex = -1;
        RemainingToStart = 0;
        AllTerminated_ = false;
        ThreadedMode = false;
        Working_ = false;
        PausedRun = false;
    }
    // Freed here, outside the lock (a snapshot held by a stop may keep them
    // a little longer).
}

// ---- runs ----

void TCustomFFmpegVCL::StartTask(int count)
{
    // A count above 0 runs threaded and starts at most count tasks now, with DoTerminate starting
    // one more per ended task; 0 or less runs the tasks one after another on this thread.
    const bool threaded = count > 0;
    {
        std::lock_guard<std::mutex> lock(TerminateLock);
        if (Working_) throw std::runtime_error(StrFormat(msg::CannotWhileWorking, msg::OpStartTask));
        FinishedCount = 0;
        NextTaskIndex = 0;
        RemainingToStart = Tasks->Count();
        AllTerminated_ = false;
        ThreadedMode = threaded;
        Working_ = true;
        // PausedRun stays: a pause between runs holds this one.
        ++StartDepth;
        // Each task learns its list index before any task starts.
        for (int i = 0; i < Tasks->Count(); ++i) Tasks->Item(i).Control().TaskIndex = i;
        // Nothing to run: the run is over at once.
        if (Tasks->Count() == 0) {
            AllTerminated_ = true;
            // No task end will raise the final event, so the scope's destructor raises it instead.
            FinalPending = true;
        }
    }
    // The final event waits for the end of this call: its handler may free
    // the tasks, and a task that ended inside this call may still be on the
    // stack.
    struct TStartScope {
        TCustomFFmpegVCL& c;
        bool threaded;
        const TCustomFFmpegVCL* outer;
        ~TStartScope()
        {
            bool final;
            {
                std::lock_guard<std::mutex> lock(c.TerminateLock);
                // Only the outermost StartTask to finish raises it, and only once, because
                // FinalPending is cleared by the exchange.
                final = --c.StartDepth == 0 && std::exchange(c.FinalPending, false);
            }
            if (final) c.RaiseFinalAtStartEnd(threaded);
            // Restores the component that was marked before, for a StartTask called from inside
            // another run's handler.
            tlSyncRun = outer;
        }
    } scope{*this, threaded, tlSyncRun};
    // Only a synchronous run marks this thread, so DoTerminate delivers that run's own events
    // here.
    if (!threaded) tlSyncRun = this;

    for (;;) {
        TFFmpegList::TTaskPtr next;
        {
            std::lock_guard<std::mutex> lock(TerminateLock);
            // The task is taken under the lock but started outside it, because a task that ends at
            // once comes back into DoTerminate, which takes the same lock.
            next = TakeNextTask();
        }
        if (!next) break;
        StartTaskNow(*next, threaded);
        // E.g. with StartTask(2) and 5 tasks, two start here and the other three start as earlier
        // tasks end.
        if (threaded && --count == 0) break;
    }
}

std::shared_ptr<TFFmpeg> TCustomFFmpegVCL::TakeNextTask()
{
    // The caller holds TerminateLock. Returns null once Stop has zeroed RemainingToStart or every
    // task has been taken.
    if (RemainingToStart <= 0 || NextTaskIndex >= Tasks->Count()) return nullptr;
    --RemainingToStart;
    TFFmpegList::TTaskPtr task = Tasks->Shared(NextTaskIndex++);
    // ProgressInterval_ is multiplied by 1000, so 500 becomes 500000.
    task->Control().ReportInterval = static_cast<int64_t>(ProgressInterval_) * 1000;
    // A pause made before this task was taken holds it from its start.
    if (PausedRun) task->Gate().Pause();
    return task;
}

void TCustomFFmpegVCL::StartTaskNow(TFFmpeg& task, bool threaded) { task.Start(threaded, ThreadPriority_); }

void TCustomFFmpegVCL::Pause()
{
    std::lock_guard<std::mutex> lock(TerminateLock);
    // PausedRun also makes any task taken later start paused.
    PausedRun = true;
    Tasks->PauseAll();
}

void TCustomFFmpegVCL::Resume()
{
    std::lock_guard<std::mutex> lock(TerminateLock);
    PausedRun = false;
    Tasks->ResumeAll();
}

void TCustomFFmpegVCL::Stop(bool wait)
{
    TFFmpegList snapshot;
    bool inRun;
    {
        std::lock_guard<std::mutex> lock(TerminateLock);
        // With nothing left to start, neither StartTask's loop nor DoTerminate takes another task.
        RemainingToStart = 0;
        PausedRun = false;
        inRun = Working_ && !AllTerminated_;
        // The copy shares the tasks, so waiting on them below stays valid even if a terminate
        // handler clears the list meanwhile.
        snapshot = *Tasks;
    }
    // Waiting from inside a progress or preview handler would wait for the
    // worker that waits for this handler.
    if (tlHandlerDepth > 0) wait = false;
    if (inRun) {
        // During a run every task is asked to stop before any is waited for; outside a run each
        // task's own Stop is called in turn.
        snapshot.StopAll(wait);
        return;
    }
    for (int i = 0; i < snapshot.Count(); ++i) snapshot.Item(i).Stop(wait);
}

int TCustomFFmpegVCL::TasksCount() const
{
    std::lock_guard<std::mutex> lock(TerminateLock);
    return Tasks->Count();
}

TAVProbe* TCustomFFmpegVCL::TaskProbe(int taskIndex, int inputIndex) const
{
    // TaskAt throws for a bad task index; a bad input index only gives nullptr.
    return TaskAt(taskIndex)->Probe(inputIndex);
}

std::shared_ptr<TFFmpeg> TCustomFFmpegVCL::TaskAt(int index) const
{
    std::lock_guard<std::mutex> lock(TerminateLock);
    // The task is returned shared, so the caller can use it after the lock is released.
    return Tasks->Shared(index);
}

int TCustomFFmpegVCL::IndexOfTask(const TCustomFFmpeg& task) const
{
    std::lock_guard<std::mutex> lock(TerminateLock);
    return Tasks->IndexOf(task);
}

std::string TCustomFFmpegVCL::LastErrMsg() const
{
    std::lock_guard<std::mutex> lock(TerminateLock);
    return LastErrMsg_;
}

void TCustomFFmpegVCL::SetLastErrMsg(std::string text)
{
    std::lock_guard<std::mutex> lock(TerminateLock);
    LastErrMsg_ = std::move(text);
}

bool TCustomFFmpegVCL::Working() const
{
    std::lock_guard<std::mutex> lock(TerminateLock);
    return Working_;
}

bool TCustomFFmpegVCL::AllTerminated() const
{
    std::lock_guard<std::mutex> lock(TerminateLock);
    return AllTerminated_;
}

// ---- properties ----

void TCustomFFmpegVCL::SetPreview(bool value)
{
    {
        std::lock_guard<std::mutex> lock(TerminateLock);
        Preview_ = value;
        // Tasks already listed get the flag now; tasks added later copy Preview_ in AddTask.
        Tasks->SetPreviewAll(value);
    }
    // Turning preview off also closes every previewer still alive; turning it on opens none.
    if (value) return;
    std::vector<std::shared_ptr<TPreviewer>> open;
    {
        std::lock_guard<std::mutex> lock(PreviewersLock);
        for (auto& weak : Previewers)
            if (auto p = weak.lock()) open.push_back(p);
    }
    // The previewers are collected under PreviewersLock and closed after it is released.
    for (auto& p : open) p->Close();
}

std::shared_ptr<TPreviewer> TCustomFFmpegVCL::MakePreviewer()
{
    auto previewer = std::make_shared<TPreviewer>(CurrentDispatcher());
    std::lock_guard<std::mutex> lock(PreviewersLock);
    // Entries of previewers already freed are pruned each time a new one is made.
    std::erase_if(Previewers, [](const std::weak_ptr<TPreviewer>& w) { return w.expired(); });
    Previewers.push_back(previewer);
    return previewer;
}

void TCustomFFmpegVCL::SetPreviewBitmap(bool value)
{
    std::lock_guard<std::mutex> lock(TerminateLock);
    PreviewBitmap_ = value;
    Tasks->SetPreviewBitmapAll(value);
}

void TCustomFFmpegVCL::SetTaskPreviewBitmap(int index, bool value)
{
    // Only this task's bit changes; PreviewBitmap_ stays as it is for tasks added later.
    if (const std::shared_ptr<TFFmpeg> task = TaskAt(index)) SetPreviewFlag(*task, pfPreviewEvent, value);
}

// Values of 100 or less become 100: 50 gives 100, 250 stays 250.
void TCustomFFmpegVCL::SetProgressInterval(int milliseconds) { ProgressInterval_ = milliseconds <= 100 ? 100 : milliseconds; }

void TCustomFFmpegVCL::SetDispatcher(std::shared_ptr<IDispatcher> dispatcher)
{
    {
        std::lock_guard<std::mutex> lock(HandlerLock);
        // Kept for tasks and previewers made later; a null dispatcher makes CurrentDispatcher fall
        // back to MainDispatcher.
        Dispatcher = dispatcher;
    }
    std::lock_guard<std::mutex> lock(TerminateLock);
    for (int i = 0; i < Tasks->Count(); ++i) Tasks->Item(i).SetDispatcher(dispatcher);
}

std::shared_ptr<IDispatcher> TCustomFFmpegVCL::CurrentDispatcher() const
{
    {
        std::lock_guard<std::mutex> lock(HandlerLock);
        if (Dispatcher) return Dispatcher;
    }
    return MainDispatcher();
}

void TCustomFFmpegVCL::SetOnCustomHook(TCustomHookEvent handler)
{
    std::lock_guard<std::mutex> lock(HandlerLock);
    // The Do methods copy the handler under this lock and call the copy outside it, so a handler
    // may replace handlers.
    OnCustomHook = std::move(handler);
}

void TCustomFFmpegVCL::SetOnPreviewBitmap(TPreviewBitmapEvent handler)
{
    std::lock_guard<std::mutex> lock(HandlerLock);
    OnPreviewBitmap = std::move(handler);
}

void TCustomFFmpegVCL::SetOnProgress(TProgressEvent handler)
{
    std::lock_guard<std::mutex> lock(HandlerLock);
    OnProgress = std::move(handler);
}

void TCustomFFmpegVCL::SetOnTerminate(TTerminateEvent handler)
{
    std::lock_guard<std::mutex> lock(HandlerLock);
    OnTerminate = std::move(handler);
}

// ---- events ----

void TCustomFFmpegVCL::RunHandler(const std::function<void()>& handler)
{
    const auto run = [&] {
        ++tlHandlerDepth;
        try {
            handler();
        } catch (...) {
            --tlHandlerDepth;
            // The depth is restored even when the handler throws, and the exception goes on to the
            // caller.
            throw;
        }
        --tlHandlerDepth;
    };
    const std::shared_ptr<IDispatcher> dispatcher = CurrentDispatcher();
    // With TriggerEventInMainThread_ set and off the main thread, the handler runs through the
    // dispatcher while this thread waits, so the depth is counted on the main thread, where the
    // handler runs.
    if (TriggerEventInMainThread_ && !dispatcher->IsMainThread()) dispatcher->RunAndWait(run);
    else run();
}

void TCustomFFmpegVCL::DoProgress(TCustomFFmpeg& task, const TProgressInfo& info)
{
    TProgressEvent handler;
    {
        std::lock_guard<std::mutex> lock(HandlerLock);
        handler = OnProgress;
    }
    if (!handler) return;
    TProgressInfo record = info;
    // The handler gets a copy carrying the task's current list index, or -1 once the task has left
    // the list.
    record.TaskIndex = IndexOfTask(task);
    RunHandler([&] { handler(*this, &record); });
}

void TCustomFFmpegVCL::DoPreviewBitmap(TCustomFFmpeg& task, const TPreviewInfo& info)
{
    TPreviewBitmapEvent handler;
    {
        std::lock_guard<std::mutex> lock(HandlerLock);
        handler = OnPreviewBitmap;
    }
    if (!handler) return;
    TPreviewInfo record = info;
    record.TaskIndex = IndexOfTask(task);
    RunHandler([&] { handler(*this, record); });
}

void TCustomFFmpegVCL::DoCustomHook(TCustomFFmpeg& task, THookInfo& info)
{
    TCustomHookEvent handler;
    {
        std::lock_guard<std::mutex> lock(HandlerLock);
        handler = OnCustomHook;
    }
    // Nothing runs without a handler or a picture to draw on.
    if (!handler || !info.Bitmap) return;
    THookInfo record = info;
    record.TaskIndex = IndexOfTask(task);
    {
        std::lock_guard<BgrPicture> canvas(*info.Bitmap);
        // Unlike progress and preview, the hook handler runs directly on the calling thread
        // without RunHandler, with the picture locked for its whole run.
        handler(*this, &record);
    }
    // Only Update and StopHook go back to the task; any other change to the copy is dropped.
    info.Update = record.Update;
    info.StopHook = record.StopHook;
}

void TCustomFFmpegVCL::DoTerminate(TCustomFFmpeg& task)
{
    TTerminateEvent handler;
    {
        std::lock_guard<std::mutex> lock(HandlerLock);
        handler = OnTerminate;
    }
    // A run on the caller's thread delivers there. Ends announced by other
    // threads (tasks stopped before their start) go to the event thread even
    // then: a handler may free the tasks, the announcing one included.
    const bool here = tlSyncRun == this;
    // Holds this task's event when it is delivered on this thread after the lock is released.
    std::optional<TTerminateInfo> own;
    TFFmpegList::TTaskPtr next;
    {
        std::lock_guard<std::mutex> lock(TerminateLock);
        const bool threaded = ThreadedMode;
        // No event is built without a handler or while the component is being destroyed, but the
        // end is counted either way.
        if (handler && !Destroying) {
            const TRunControl& c = task.Control();
            TTerminateInfo record;
            record.TaskIndex = Tasks->IndexOf(task);
            record.Finished = c.Finished;
            record.Exception = c.ErrorOccurred;
            record.ExceptionMsg = c.ExceptionMsg;
            // Queued under the lock: the final event, which the last task's
            // end makes due, is queued after every own event.
            if (here) own = std::move(record);
            else PostTerminate(handler, record);
        }
        ++FinishedCount;
        bool final = false;
        // The run ends when nothing is left to start and the ends reach the list's count; e.g. the
        // third end of 3 tasks makes FinishedCount 3, and AllTerminated_ lets the final event be
        // raised only once.
        if (RemainingToStart < 1 && FinishedCount >= Tasks->Count()) {
            if (Working_ && !AllTerminated_) {
                AllTerminated_ = true;
                final = true;
            }
        } else if (RemainingToStart >= 1 && threaded) {
            // In threaded mode each end starts the next waiting task, keeping the number of
            // concurrent tasks StartTask began with.
            next = TakeNextTask();
        }
        if (final) {
            // StartTask still on the stack raises it at its end.
            if (StartDepth > 0) FinalPending = true;
            else if (handler && !Destroying) PostTerminate(handler, FinalRecord());
        }
    }
    // The own event is delivered outside the lock and before any next task starts.
    if (own) DeliverTerminate(handler, *own);
    // Outside the lock: a task that cannot start announces its end from
    // inside Start, which comes back here.
    if (next) StartTaskNow(*next, true);
}

void TCustomFFmpegVCL::RaiseFinalAtStartEnd(bool threaded)
{
    TTerminateEvent handler;
    {
        std::lock_guard<std::mutex> lock(HandlerLock);
        handler = OnTerminate;
    }
    {
        std::lock_guard<std::mutex> lock(TerminateLock);
        // No final event without a handler or during destruction.
        if (!handler || Destroying) return;
        // Behind the own events still waiting on the event thread.
        if (threaded || tlSyncRun != this || !Events.Idle()) {
            PostTerminate(handler, FinalRecord());
            return;
        }
    }
    // Delivered here only for a synchronous run on this thread with nothing waiting on the event
    // thread, and outside the lock, since the handler may call back into the component.
    DeliverTerminate(handler, FinalRecord());
}

void TCustomFFmpegVCL::PostTerminate(const TTerminateEvent& handler, const TTerminateInfo& info)
{
    // Without an event thread (the system refused one) the event is lost; say so.
    if (!Events.Post([this, handler, info] { DeliverTerminate(handler, info); }))
        FFLogger().Log(this, llError, std::string(msg::TerminateHandlerError) + msg::NoEventThread);
}

void TCustomFFmpegVCL::DeliverTerminate(const TTerminateEvent& handler, const TTerminateInfo& info)
{
    try {
        // A handler's exception is logged with its text and goes no further, on whichever thread
        // delivered the event.
        handler(*this, info);
    } catch (...) {
        FFLogger().Log(this, llError, std::string(msg::TerminateHandlerError) + CurrentExceptionText(msg::UnknownException));
    }
}

}  // namespace quorvia
