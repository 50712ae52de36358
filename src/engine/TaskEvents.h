#pragma once
// Event records the engine component hands to its handlers, and the worker
// priorities it offers: what the windows, jobs and tools see of a run.
#include <cstdint>
#include <string>

namespace quorvia {

class BgrPicture;

// Handed to OnProgress (through PProgressInfo).
struct TProgressInfo {
    int32_t TaskIndex = 0;
    int32_t FileIndex = -1;       // input file read last; -1 in the final report
    int32_t FrameNumber = -1;     // frames of the first active video output; -1 without video
    int32_t FPS = -1;             // -1 without video output
    float Quality = -1.0f;        // -1 for stream copy or without video output
    float BitRate = 0;            // kbit/s
    int64_t TotalSize = 0;        // bytes of output file 0
    int64_t Time = 0;             // microseconds of output
    int64_t TotalDuration = -1;   // microseconds, -1 unknown
};
using PProgressInfo = TProgressInfo*;

// Handed to OnCustomHook (through PHookInfo). The handler draws on Bitmap in
// place; Update and StopHook are in/out.
struct THookInfo {
    int32_t TaskIndex = 0;
    BgrPicture* Bitmap = nullptr;  // the frame at its own size
    int32_t FrameNumber = 0;       // HookFrameCount, the first frame is 1
    int64_t PTS = 0;               // microseconds (the input stream's Pts)
    bool Update = true;            // false: the bitmap was not changed, nothing is copied back
    bool StopHook = false;         // true: no more hooks for the rest of the task
};
using PHookInfo = THookInfo*;

// Handed to OnPreviewBitmap by value.
struct TPreviewInfo {
    int32_t TaskIndex = 0;
    const BgrPicture* Bitmap = nullptr;  // the picture handed to the encoder
    int32_t FrameNumber = 0;             // HookFrameCount at the time of the preview
    int64_t PTS = 0;                     // encoded frame's pts, microseconds
};

// Handed to OnTerminate by value; every delivery has its own copy.
struct TTerminateInfo {
    int32_t TaskIndex = 0;      // -1 in the final event after the last task of a run
    bool Finished = false;      // the transcode reached its end without a stop request
    bool Exception = false;     // an exception ended the run or the start
    std::string ExceptionMsg;   // empty when none
};

// Priorities of worker threads: SCHED_IDLE, nice 10, nice 5, nice 0.
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal };

}  // namespace quorvia
