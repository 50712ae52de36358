/*
 * Turns a picture into a BGR24 target, either by copying rows or through a cached sliced scaler.
 * Same-size YUV420P frames can instead go through the faster exact converter. Every
 * ConvertToBitmap overload ends in Convert, which checks the input, locks the target and either
 * copies rows or calls Scale. Scale makes a new scaler only when the geometry changes and resends
 * the colour set-up only when matrix or range change. Either change clears fastTried_, so the fast
 * converter learns again for the new set-up.
 */
#include "media/BitmapConverter.h"

#include <cstring>
#include <mutex>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "media/FastConversion.h"

namespace quorvia {

namespace {

// Bicubic, as the preview has always used.
constexpr int kScaleFlags = SWS_BICUBIC;

}  // namespace

void BitmapConverter::SwsFree::operator()(SwsContext* c) const
{
    sws_freeContext(c);
}

BitmapConverter::BitmapConverter(TSameSize sameSize) : fastSameSize_(sameSize == TSameSize::Fast) {}
BitmapConverter::~BitmapConverter() = default;

void BitmapConverter::Reset()
{
    // Clears under the picture's own lock, like every write to it.
    std::lock_guard<BgrPicture> lock(bitmap_);
    bitmap_.Clear();
    scaler_.reset();
    scalerKey_ = {};
}

bool BitmapConverter::ConvertToBitmap(const uint8_t* const data[4], const int linesize[4],
                                      int pixFmt, int height, int width)
{
    if (!data || !linesize) return false;
    // Raw planes carry no colour matrix, range or frame, so Scale uses the format's convention and
    // plain sws_scale.
    const Source src{data, linesize, pixFmt, width, height, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, nullptr};
    return Convert(src, bitmap_, width, height);
}

bool BitmapConverter::ConvertToBitmap(const AVFrame* frame)
{
    if (!frame) return false;
    return ConvertToBitmap(frame, bitmap_, frame->width, frame->height);
}

bool BitmapConverter::ConvertToBitmap(const AVFrame* frame, int width, int height)
{
    return ConvertToBitmap(frame, bitmap_, width, height);
}

bool BitmapConverter::ConvertToBitmap(const AVFrame* frame, BgrPicture& target, int width, int height)
{
    if (!frame) return false;
    const Source src{frame->data, frame->linesize, frame->format,
                     frame->width, frame->height, frame->colorspace, frame->color_range, frame};
    return Convert(src, target, width, height);
}

bool BitmapConverter::Convert(const Source& src, BgrPicture& target, int width, int height)
{
    if (!src.data[0] || src.linesize[0] == 0) return false;
    if (src.width <= 0 || src.height <= 0 || width <= 0 || height <= 0) return false;
    // Rejects sizes the library cannot hold before anything is allocated.
    if (av_image_check_size(static_cast<unsigned>(src.width), static_cast<unsigned>(src.height), 0, nullptr) < 0 ||
        av_image_check_size(static_cast<unsigned>(width), static_cast<unsigned>(height), 0, nullptr) < 0)
        return false;
    // The range check comes before the cast to AVPixelFormat and the descriptor lookup.
    if (src.pixFmt < 0 || src.pixFmt >= AV_PIX_FMT_NB) return false;
    if (!av_pix_fmt_desc_get(static_cast<AVPixelFormat>(src.pixFmt))) return false;

    std::lock_guard<BgrPicture> lock(target);
    if (src.pixFmt != static_cast<int>(TargetPixFmt) || src.width != width || src.height != height) return Scale(src, target, width, height);

    // Already BGR24 at the wanted size: copy the rows, whatever the source's stride.
    if (!target.SetSize(width, height)) return false;
    // Copies row by row, because the source stride may be larger than the width times three bytes.
    const size_t rowBytes = static_cast<size_t>(width) * BgrPicture::kBytesPerPixel;
    for (int r = 0; r < height; ++r)
        std::memcpy(target.ScanLine(r), src.data[0] + static_cast<ptrdiff_t>(r) * src.linesize[0], rowBytes);
    return true;
}

bool BitmapConverter::Scale(const Source& src, BgrPicture& target, int width, int height)
{
    bool jFormat = false;
    // jFormat, set here, later chooses full range when the frame gives no range.
    const AVPixelFormat format = PlainFormat(static_cast<AVPixelFormat>(src.pixFmt), &jFormat);
    // colorSpace and fullRange stay -1 for RGB, palette and Bayer sources.
    ScalerKey key{src.width, src.height, format, width, height, -1, -1};

    // Same geometry keeps the context (and its colour set-up); another one replaces it.
    const bool sameGeometry = scaler_ && key.srcWidth == scalerKey_.srcWidth && key.srcHeight == scalerKey_.srcHeight &&
                              key.srcFormat == scalerKey_.srcFormat && key.dstWidth == scalerKey_.dstWidth &&
                              key.dstHeight == scalerKey_.dstHeight;
    if (!sameGeometry) {
        // A cleared key never equals a filled one, so the colour set-up below is always sent to a
        // new scaler.
        scalerKey_ = {};
        fastTried_ = false;
        scaler_.reset(MakeSliceScaler(src.width, src.height, format, width, height, TargetPixFmt, kScaleFlags));
        // The key is left cleared, so the next call tries again to make a scaler.
        if (!scaler_) return false;
    }

    // Colour matrix and range matter only for YUV and gray sources.
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    const bool hasLuma = !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BAYER));
    if (hasLuma) {
        const bool gray = desc->nb_components <= 2;
        // Gray sources and unknown matrices use the scaler's default matrix.
        key.colorSpace = (gray || src.colorSpace == AVCOL_SPC_UNSPECIFIED || src.colorSpace == AVCOL_SPC_RESERVED)
                             ? SWS_CS_DEFAULT
                             : static_cast<int>(src.colorSpace);
        if (src.colorRange == AVCOL_RANGE_JPEG) key.fullRange = 1;
        else if (src.colorRange == AVCOL_RANGE_MPEG) key.fullRange = 0;
        else key.fullRange = (jFormat || gray) ? 1 : 0;  // the format's own convention
    }
    if (hasLuma && !(key == scalerKey_)) {
        SetYuvSide(scaler_.get(), true, key.colorSpace, key.fullRange);
        fastTried_ = false;
    }
    // Stored for every source, so the geometry check on the next frame works.
    scalerKey_ = key;

    if (!target.SetSize(width, height)) return false;
    // A reference-counted frame is scaled in slices over the cores, or
    // converted to the same bytes by the faster converter.
    if (fastSameSize_ && src.frame && src.frame->buf[0] && format == AV_PIX_FMT_YUV420P && width == src.width &&
        height == src.height && TYuv420ToBgr::Faster() && FastConversionEnabled()) {
        // Learned once per scaler and colour set-up; a refusal is remembered, so it is not retried
        // on each frame.
        if (!fastTried_) {
            fastTried_ = true;
            fast_.Learn(scaler_.get(), width, height);
        }
        if (fast_.Ready()) {
            fast_.Convert(src.frame, target.Data(), target.Stride());
            return true;
        }
    }
    // Sliced scaling needs a reference-counted frame. If the target cannot be viewed as a frame,
    // the code falls back to sws_scale.
    if (src.frame && src.frame->buf[0]) {
        AVFrame* view = targetView_.View(target);
        if (view) return sws_scale_frame(scaler_.get(), view, src.frame) >= 0;
    }
    uint8_t* dst[4] = {target.Data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {target.Stride(), 0, 0, 0};
    // sws_scale returns the height of the slice it wrote, so zero or less means failure.
    return sws_scale(scaler_.get(), src.data, src.linesize, 0, src.height, dst, dstStride) > 0;
}

}  // namespace quorvia
