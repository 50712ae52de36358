// The hook stage: a decoded picture's hooks (the BGR conversions and the
// handler, or the "vhook" libraries) run on a thread of the task's own while
// the task's thread hands on the picture before and decodes the next one.
//
// One picture at most is on the stage. When the next one comes, the stage is
// waited for, the new picture goes up, and then the one that came down is
// handed on with the input stream's time, quality and frame count set back
// to its own for the call: the outputs see exactly what they saw when the
// hooks ran on the task's thread, in the same order.
#include <atomic>
#include <climits>
#include <utility>

#include "engine/task/ConvertThread.h"
#include "engine/transcode/StartPoint.h"
#include "engine/transcode/video/VideoMessages.h"
#include "engine/transcode/video/VideoOutput.h"
#include "engine/transcode/video/VideoPathState.h"
#include "media/FFmpegException.h"

namespace quorvia::transcode {

namespace {

std::atomic<bool> gStageEnabled{true};

// Pictures handed on later keep their order and time only when nothing reads
// another stream's clock for them, and no limit counts what was written.
bool StageAllowed(const TTranscoder& tr, const TInputStream& ist)
{
    if (!HookStageEnabled()) return false;
    if (tr.Opt.FileSizeLimit != 0 || tr.Opt.MaxFrames[miVideo] != INT_MAX) return false;
    for (const TOutputStream* ost : tr.Consumers[tr.GlobalIndex(ist)]) {
        if (ost->EncodingNeeded && ost->SyncIst != &ist) return false;
    }
    return true;
}

// What the outputs read from the stream and the task while a picture is
// handed on, set to the picture's own and restored afterwards.
class TPictureScope {
public:
    TPictureScope(TTranscoder& tr, TVideoInputState& in, const TStagedPicture& p)
        : tr_(tr), in_(in), ist_(*p.Ist), pts_(ist_.Pts), quality_(ist_.Quality), count_(tr.HookFrameCount),
          heldBack_(in.HeldBack)
    {
        ist_.Pts = p.At.Pts;
        ist_.Quality = p.Quality;
        tr.HookFrameCount = p.At.FrameNumber;
        in.HeldBack = false;
    }
    ~TPictureScope()
    {
        ist_.Pts = pts_;
        ist_.Quality = quality_;
        tr_.HookFrameCount = count_;
        in_.HeldBack = heldBack_;
    }
    TPictureScope(const TPictureScope&) = delete;
    TPictureScope& operator=(const TPictureScope&) = delete;

private:
    TTranscoder& tr_;
    TVideoInputState& in_;
    TInputStream& ist_;
    int64_t pts_;
    int quality_;
    int count_;
    bool heldBack_;
};

void HandOn(TTranscoder& tr, TStagedPicture& p)
{
    if (!p.Active) return;
    p.Active = false;
    if (p.Started) {
        TPictureScope scope(tr, VideoPath(tr).Input(tr, *p.Ist), p);
        p.Distribute(tr, *p.Ist, p.Frame.get());
    }
    av_frame_unref(p.Frame.get());
}

// Waits for the stage; its picture becomes path.Ready. True when its hook
// asked the task to stop.
bool TakeFromStage(TTranscoder& tr, TVideoPathState& path)
{
    path.HookStage.Wait();
    std::swap(path.OnStage, path.Ready);
    return tr.Task.TakeHookStageStop();
}

}  // namespace

void SetHookStageEnabled(bool on) { gStageEnabled = on; }

bool HookStageEnabled() { return gStageEnabled; }

void PassVideoFrame(TTranscoder& tr, TInputStream& ist, AVFrame* frame, TVideoDistribute distribute)
{
    TVideoPathState& path = VideoPath(tr);
    TVideoInputState& in = path.Input(tr, ist);
    if (!DeinterlaceStep(tr, ist, in, frame)) return;
    // The hook state is read only once the stage is done with it. A stop from
    // the hook ends the task here, as before the next picture on its thread.
    if (TakeFromStage(tr, path)) {
        HandOn(tr, path.Ready);
        return;
    }
    ++tr.HookFrameCount;
    const THookFrame at{tr.HookFrameCount, ist.Pts};
    const bool started = DecodedStartReached(tr, ist);
    bool staged = false;
    if (HooksWanted(tr)) {
        if (StageAllowed(tr, ist)) {
            TStagedPicture& p = path.OnStage;
            if (!p.Frame) p.Frame.reset(av_frame_alloc());
            if (!p.Frame) throw FFmpegException(msg::VideoEncodeFail);
            av_frame_move_ref(p.Frame.get(), frame);
            p.Active = true;
            p.Ist = &ist;
            p.At = at;
            p.Quality = ist.Quality;
            p.Started = started;
            p.Distribute = distribute;
            AVFrame* picture = p.Frame.get();
            path.HookStage.Start([&tr, &in, picture, at] {
                TTaskHelperScope helper(tr.Task);
                RunFrameHooks(tr, in, picture, at);
            });
            staged = true;
        } else {
            RunFrameHooks(tr, in, frame, at);
        }
    }
    HandOn(tr, path.Ready);
    if (!staged && started) distribute(tr, ist, frame);
}

void SettleHookStage(TTranscoder& tr)
{
    if (!tr.VideoPath) return;
    tr.VideoPath->HookStage.Wait();
    tr.Task.TakeHookStageStop();
}

void AbandonHookStage(TTranscoder& tr) noexcept
{
    if (tr.VideoPath) tr.VideoPath->HookStage.Abandon();
}

void FinishStagedPicture(TTranscoder& tr)
{
    if (!tr.VideoPath) return;
    TVideoPathState& path = *tr.VideoPath;
    TakeFromStage(tr, path);
    HandOn(tr, path.Ready);
}

}  // namespace quorvia::transcode
