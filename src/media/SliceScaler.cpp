/*
 * Builds libswscale contexts and lets a BgrPicture be used by frame-based calls. MakeSliceScaler
 * configures a context through the option interface. PlainFormat maps the full-range YUVJ formats
 * to their plain forms plus a range flag. ReadScalerColour and SetYuvSide rewrite one side's
 * coefficients and range while keeping the other side. TPictureFrame owns one AVFrame and points
 * it at a picture's bytes without copying them.
 */
#include "media/SliceScaler.h"

#include <memory>

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "app/BgrPicture.h"

namespace quorvia {

namespace {

// This deleter frees the context on every early return in MakeSliceScaler.
struct ScalerFree {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};

// The picture owns its bytes; the frame's reference only marks them in use.
void KeepBytes(void*, uint8_t*) {}

}  // namespace

// fullRange is always written: true for the five YUVJ formats, which map to their plain
// counterparts, and false otherwise, with the format returned unchanged.
AVPixelFormat PlainFormat(AVPixelFormat fmt, bool* fullRange)
{
    *fullRange = true;
    switch (fmt) {
    case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: return AV_PIX_FMT_YUV411P;
    default: *fullRange = false; return fmt;
    }
}

SwsContext* MakeSliceScaler(int srcWidth, int srcHeight, AVPixelFormat srcFormat, int dstWidth, int dstHeight,
                               AVPixelFormat dstFormat, int flags)
{
    // Checked first: a sliced context that fails to initialise is not fully
    // freed by the installed library.
    if (!sws_isSupportedInput(srcFormat) || !sws_isSupportedOutput(dstFormat)) return nullptr;
    std::unique_ptr<SwsContext, ScalerFree> c(sws_alloc_context());
    if (!c) return nullptr;
    SwsContext* s = c.get();
    // If any option fails to set, the call gives up and the unique_ptr frees the context.
    if (av_opt_set_int(s, "srcw", srcWidth, 0) < 0 || av_opt_set_int(s, "srch", srcHeight, 0) < 0 ||
        av_opt_set_int(s, "src_format", srcFormat, 0) < 0 || av_opt_set_int(s, "dstw", dstWidth, 0) < 0 ||
        av_opt_set_int(s, "dsth", dstHeight, 0) < 0 || av_opt_set_int(s, "dst_format", dstFormat, 0) < 0 ||
        av_opt_set_int(s, "sws_flags", flags, 0) < 0 || av_opt_set_int(s, "threads", 0, 0) < 0)
        return nullptr;
    if (sws_init_context(s, nullptr, nullptr) < 0) return nullptr;
    // Ownership passes to the caller only after a successful init.
    return c.release();
}

bool ReadScalerColour(SwsContext* scaler, TScalerColour& c)
{
    return sws_getColorspaceDetails(scaler, &c.Inverse, &c.SrcRange, &c.Table, &c.DstRange, &c.Brightness,
                                    &c.Contrast, &c.Saturation) >= 0;
}

// The current details are read first so that only the chosen side changes. With source set, the
// input coefficients and range are replaced; otherwise the output table and range are.
bool SetYuvSide(SwsContext* scaler, bool source, int space, int fullRange)
{
    TScalerColour c;
    if (!ReadScalerColour(scaler, c)) return false;
    if (source)
        sws_setColorspaceDetails(scaler, sws_getCoefficients(space), fullRange, c.Table, c.DstRange, c.Brightness,
                                 c.Contrast, c.Saturation);
    else
        sws_setColorspaceDetails(scaler, c.Inverse, c.SrcRange, sws_getCoefficients(space), fullRange, c.Brightness,
                                 c.Contrast, c.Saturation);
    return true;
}

TPictureFrame::TPictureFrame() : frame_(av_frame_alloc()) {}

TPictureFrame::~TPictureFrame() { av_frame_free(&frame_); }

// The frame is rebound only when the picture's pointer, size or stride has changed; otherwise the
// same frame comes back. It stays valid only while the picture keeps its bytes.
AVFrame* TPictureFrame::View(BgrPicture& picture)
{
    if (!frame_ || picture.Width() <= 0 || picture.Height() <= 0) return nullptr;
    const size_t size = static_cast<size_t>(picture.Stride()) * static_cast<size_t>(picture.Height());
    if (frame_->data[0] != picture.Data() || frame_->width != picture.Width() ||
        frame_->height != picture.Height() || frame_->linesize[0] != picture.Stride()) {
        av_frame_unref(frame_);
        // KeepBytes as the free callback means that dropping the frame's reference never frees the
        // picture's bytes. The buffer spans stride times height.
        frame_->buf[0] = av_buffer_create(picture.Data(), size, KeepBytes, nullptr, 0);
        if (!frame_->buf[0]) return nullptr;
        frame_->data[0] = picture.Data();
        frame_->linesize[0] = picture.Stride();
        frame_->width = picture.Width();
        frame_->height = picture.Height();
        frame_->format = AV_PIX_FMT_BGR24;
    }
    return frame_;
}

}  // namespace quorvia
