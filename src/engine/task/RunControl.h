#pragma once
// The engine-side callbacks that carry a task's event records to whoever
// drives it, and the run-control block a task shares with its driver.
//
// Threads: the callbacks run on the thread that runs the transcode (the
// task's worker in a threaded run, else the caller of Start), except OnHook,
// which runs on the hook stage's thread when the video path uses one, and
// OnTerminate, which runs on whichever thread announces the end (the worker,
// the caller of a synchronous Start, or a TDoTerminateThread). StopRequested
// is written by any thread and polled by the packet loop and the video
// duplication loop. PreviewFlags is read and written only under PreviewLock
// (the component switches previews on and off while a task runs).
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "engine/TaskEvents.h"

namespace quorvia {

class TCustomFFmpeg;

// Engine callbacks, bound by the component. The engine fills TaskIndex from
// TRunControl::TaskIndex.
using TProgressCallback = std::function<void(TCustomFFmpeg& sender, const TProgressInfo& info)>;
// May throw: the video path logs "Error occurs OnCustomHook: ..." and encodes the
// frame unchanged.
using THookCallback = std::function<void(TCustomFFmpeg& sender, THookInfo& info)>;
using TPreviewCallback = std::function<void(TCustomFFmpeg& sender, const TPreviewInfo& info)>;
// The task's own preview window (bit pfPreviewer), made by whoever drives the
// task on first use: shows the picture; false once the window was closed or
// cannot be shown (the video path then clears the bit).
using TPreviewerCallback =
    std::function<bool(TCustomFFmpeg& sender, const BgrPicture& bitmap, int32_t frameNumber, int64_t pts)>;

// The end of a task (run over, failed start, or stopped before its start);
// the component builds TTerminateInfo from the task's run flags.
using TTerminateCallback = std::function<void(TCustomFFmpeg& sender)>;

// Bits of TRunControl::PreviewFlags.
inline constexpr int pfPreviewer = 1;     // the task's own preview window
inline constexpr int pfPreviewEvent = 2;  // OnPreviewBitmap

// Run state of one task (read by the transcode, written by its driver).
struct TRunControl {
    int32_t TaskIndex = 0;
    std::atomic<bool> StopRequested{false};
    // A stop asked by a hook on the task's hook stage: the task's thread makes
    // it StopRequested once it took that hook's picture, so the pictures
    // before it are encoded as when the hook runs on the task's thread.
    std::atomic<bool> StopFromHookStage{false};
    bool Running = false;
    bool Finished = false;       // the transcode reached its end without a stop request
    bool Terminated = false;
    bool ErrorOccurred = false;
    std::string ExceptionMsg;

    int64_t ReportInterval = 500000;   // microseconds between progress reports
    int64_t PreviewInterval = 100000;  // microseconds between preview pictures

    TProgressCallback OnProgress;
    THookCallback OnHook;  // set only when an output asked for the custom hook
    TPreviewCallback OnPreview;
    TPreviewerCallback ShowPreviewer;
    TTerminateCallback OnTerminate;  // called once the end was announced (TaskControl.cpp)

    std::mutex PreviewLock;
    int PreviewFlags = 0;  // guarded by PreviewLock

    // Called at the top of every packet loop iteration, outside any codec
    // lock: the threaded run puts its pause gate here.
    std::function<void()> SafePoint;
};

}  // namespace quorvia
