// The hooks of the pre-processing: the custom hook (the frame as a 24-bit
// BGR picture to the task's OnHook callback, copied back when the handler
// says it changed it) or else the loaded "vhook" libraries.
//
// Runs on the task's thread or on its hook stage (VideoHookStage.cpp): it
// reads only the frame, its number and time, and the hook state of the path.
//
// The decoder keeps reading its frames (references for prediction), so the
// hooks write into a buffer of the work pool unless the frame's own buffer
// is free. The custom hook overwrites every pixel when it copies back, so it
// needs no copy of the original; the "vhook" libraries change pixels in
// place, so they get one.
#include <cstring>
#include <exception>
#include <string>

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "engine/ComponentMessages.h"
#include "engine/task/CustomFFmpeg.h"
#include "media/ExceptionText.h"
#include "media/FastConversion.h"
#include "media/Logger.h"
#include "media/SliceScaler.h"
#include "engine/transcode/video/VideoHooks.h"
#include "engine/transcode/video/VideoMessages.h"
#include "engine/transcode/video/VideoPathState.h"

namespace quorvia::transcode {

namespace {

// Sets the RGB -> YUV matrix and range of the frame, the inverse of what the
// conversion to BGR used, so an unchanged picture comes back as it went out.
void MatchColourSetup(TVideoPathState& path, const AVFrame* frame, AVPixelFormat plain, bool jFormat)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(plain);
    if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BAYER))) return;
    const bool gray = desc->nb_components <= 2;
    const int space = (gray || frame->colorspace == AVCOL_SPC_UNSPECIFIED || frame->colorspace == AVCOL_SPC_RESERVED)
                          ? SWS_CS_DEFAULT
                          : static_cast<int>(frame->colorspace);
    int range = (jFormat || gray) ? 1 : 0;
    if (frame->color_range == AVCOL_RANGE_JPEG) range = 1;
    else if (frame->color_range == AVCOL_RANGE_MPEG) range = 0;
    if (space == path.FromRgbColorSpace && range == path.FromRgbRange) return;
    if (!SetYuvSide(path.FromRgb.get(), false, space, range)) return;
    path.FromRgbColorSpace = space;
    path.FromRgbRange = range;
    path.FastFromRgbTried = false;
}

// The scaler from BGR back to the frame's format, cached; null when none can be made.
SwsContext* FromRgbScaler(TVideoPathState& path, const AVFrame* frame)
{
    bool jFormat = false;
    const AVPixelFormat plain = PlainFormat(static_cast<AVPixelFormat>(frame->format), &jFormat);
    // A context made for another geometry is replaced, so its colour set-up is redone.
    const TVideoPathState::TFromRgbKey key{frame->width, frame->height, plain};
    if (!path.FromRgb || !(key == path.FromRgbKey)) {
        path.FromRgbColorSpace = path.FromRgbRange = -1;
        path.FromRgbKey = key;
        path.FastFromRgbTried = false;
        path.FromRgb.reset(MakeSliceScaler(frame->width, frame->height, AV_PIX_FMT_BGR24, frame->width, frame->height,
                                           plain, SWS_BICUBIC));
        if (!path.FromRgb) {
            path.FromRgbKey = {};
            return nullptr;
        }
    }
    MatchColourSetup(path, frame, plain, jFormat);
    if (!path.FastFromRgbTried) {
        path.FastFromRgbTried = true;
        path.FastFromRgb.Reset();
        if (plain == AV_PIX_FMT_YUV420P && FastConversionEnabled() && TBgrToYuv420::Faster())
            path.FastFromRgb.Learn(path.FromRgb.get(), frame->width, frame->height);
    }
    return path.FromRgb.get();
}

// Gives `frame` planes it may write: its own when nobody else reads them,
// else a buffer of the work pool, with the pixels copied when `keepPixels`
// (the caller overwrites every pixel otherwise). False when memory runs out;
// the frame is then unchanged.
bool WritablePicture(TVideoInputState& in, AVFrame* frame, bool keepPixels)
{
    if (av_frame_is_writable(frame)) return true;
    if (!in.Copy) in.Copy.reset(av_frame_alloc());
    AVFrame* copy = in.Copy.get();
    if (!copy || !in.WorkPool.Get(copy, static_cast<AVPixelFormat>(frame->format), frame->width, frame->height))
        return false;
    if (av_frame_copy_props(copy, frame) < 0 || (keepPixels && av_frame_copy(copy, frame) < 0)) {
        av_frame_unref(copy);
        return false;
    }
    av_frame_unref(frame);
    av_frame_move_ref(frame, copy);
    return true;
}

// Writes the handler's picture into the frame (BGR24 frames take the rows
// as they are). The frame stays as it was when a step fails.
enum class TCopyBack { Done, NoScaler, NoMemory };
TCopyBack CopyBack(TVideoPathState& path, TVideoInputState& in, BgrPicture& bitmap, AVFrame* frame)
{
    const bool bgr = frame->format == AV_PIX_FMT_BGR24;
    SwsContext* scaler = bgr ? nullptr : FromRgbScaler(path, frame);
    if (!bgr && !scaler) return TCopyBack::NoScaler;
    if (!WritablePicture(in, frame, false)) return TCopyBack::NoMemory;
    const int height = frame->height;
    if (bgr) {
        const size_t rowBytes = static_cast<size_t>(frame->width) * BgrPicture::kBytesPerPixel;
        for (int r = 0; r < height; ++r)
            std::memcpy(frame->data[0] + static_cast<ptrdiff_t>(r) * frame->linesize[0], bitmap.ScanLine(r),
                        rowBytes);
        return TCopyBack::Done;
    }
    // Sliced over the cores when both sides are reference-counted frames; the
    // fast conversion gives the same bytes as that.
    if (frame->buf[0] && path.FastFromRgb.Ready() && FastConversionEnabled()) {
        path.FastFromRgb.Convert(bitmap.Data(), bitmap.Stride(), frame);
        return TCopyBack::Done;
    }
    if (frame->buf[0]) {
        if (AVFrame* view = path.HookView.View(bitmap)) {
            sws_scale_frame(scaler, frame, view);
            return TCopyBack::Done;
        }
    }
    const uint8_t* src[4] = {bitmap.Data(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {bitmap.Stride(), 0, 0, 0};
    sws_scale(scaler, src, srcStride, 0, height, frame->data, frame->linesize);
    return TCopyBack::Done;
}

// StopHook or a failed conversion: no hook of any kind for the rest of the task.
void EndHooks(TTranscoder& tr)
{
    VideoPath(tr).HooksEnded = true;
    tr.Control.OnHook = nullptr;
    tr.Opt.VideoHooksUsed = false;
}

void RunCustomHook(TTranscoder& tr, TVideoInputState& in, AVFrame* frame, const THookFrame& at)
{
    TVideoPathState& path = VideoPath(tr);
    BitmapConverter& converter = path.HookConverter;
    if (!converter.ConvertToBitmap(frame)) {
        FFLogger().Log(&tr.Task, llError, msg::ToRgbFail);
        EndHooks(tr);
        return;
    }
    THookInfo info;
    info.TaskIndex = tr.Control.TaskIndex;
    info.Bitmap = &converter.Bitmap();
    info.FrameNumber = at.FrameNumber;
    info.PTS = at.Pts;
    info.Update = true;
    info.StopHook = false;
    try {
        tr.Control.OnHook(tr.Task, info);
    } catch (...) {
        FFLogger().Log(&tr.Task, llError,
                       std::string(quorvia::msg::CustomHookError) + CurrentExceptionText(quorvia::msg::UnknownException));
        info.Update = false;
    }
    if (info.Update) {
        switch (CopyBack(path, in, converter.Bitmap(), frame)) {
        case TCopyBack::Done:
            break;
        case TCopyBack::NoScaler:
            FFLogger().Log(&tr.Task, llError, msg::FromRgbFail);
            info.StopHook = true;
            break;
        case TCopyBack::NoMemory:
            FFLogger().Log(&tr.Task, llError, msg::HookBufferFail);
            break;
        }
    }
    if (info.StopHook) EndHooks(tr);
}

}  // namespace

void RunFrameHooks(TTranscoder& tr, TVideoInputState& in, AVFrame* frame, const THookFrame& at)
{
    if (VideoPath(tr).HooksEnded) return;
    if (tr.Control.OnHook) {
        RunCustomHook(tr, in, frame, at);
        return;
    }
    if (!tr.Opt.VideoHooksUsed) return;
    auto* registry = dynamic_cast<TVideoHookRegistry*>(&tr.Task.VideoHookRegistry());
    if (!registry || registry->Empty()) return;
    if (!WritablePicture(in, frame, true)) {
        FFLogger().Log(&tr.Task, llError, msg::HookBufferFail);
        return;
    }
    registry->Process(frame->data, frame->linesize, frame->format, frame->width, frame->height, at.Pts);
}

}  // namespace quorvia::transcode
