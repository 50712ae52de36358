/*
 * Paints the editing windows' preview frames. The painter keeps one set of effects and crop
 * margins under its mutex, filled from a stored job or from live edits. Paint copies that set
 * under the lock, then applies the effects and draws the crop outline from the copy without
 * holding the lock. In live mode Paint also turns the watermark percentages into pixel positions
 * for the frame's size and keeps them for LastPositions.
 */
#include "ui/JobPreviewPaint.h"

#include "app/BgrPicture.h"
#include "effects/EffectsError.h"
#include "jobs/JobRecord.h"

#include <algorithm>

namespace quorvia::ui {

namespace {

void FillRect(BgrPicture& picture, int left, int top, int right, int bottom)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, picture.Width());
    bottom = std::min(bottom, picture.Height());
    for (int y = top; y < bottom; ++y) {
        uint8_t* p = picture.ScanLine(y) + static_cast<ptrdiff_t>(left) * 3;
        for (int x = left; x < right; ++x, p += 3) {
            p[0] = 0;
            p[1] = 128;
            p[2] = 0;
        }
    }
}

int32_t PercentOf(int size, int32_t percent)
{
    // Truncates toward zero: 50 percent of 640 is 320, and 33 percent of 101 (33.33) is 33.
    return static_cast<int32_t>(size * (percent / 100.0));
}

}  // namespace

void DrawCropOutline(BgrPicture& picture, int left, int top, int right, int bottom)
{
    // An empty picture, or a rectangle with no width or height, draws nothing.
    if (picture.Empty() || right <= left || bottom <= top) return;
    constexpr int kPen = 2;
    FillRect(picture, left, top, right, top + kPen);
    FillRect(picture, left, bottom - kPen, right, bottom);
    FillRect(picture, left, top, left + kPen, bottom);
    FillRect(picture, right - kPen, top, right, bottom);
}

void TJobPreviewPainter::SetFromRecord(const TlvFilesRecord& job)
{
    std::lock_guard<std::mutex> guard(lock_);
    effects_ = job.Effects;
    crop_ = {job.CropTop, job.CropLeft, job.CropBottom, job.CropRight};
    inset_ = 0;
    fromPercent_ = false;
}

void TJobPreviewPainter::SetLive(const TJobEffects& effects, const TCropMargins& crop)
{
    std::lock_guard<std::mutex> guard(lock_);
    effects_ = effects;
    crop_ = crop;
    inset_ = 1;
    fromPercent_ = true;
}

void TJobPreviewPainter::Paint(BgrPicture& frame)
{
    TJobEffects fx;
    TCropMargins crop;
    int inset = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        fx = effects_;
        crop = crop_;
        inset = inset_;
        if (fromPercent_) {
            // The positions are written back into effects_ and worked out again on every frame, so
            // a change in frame size is followed on the next frame.
            effects_.WaterTextX = textX_ = PercentOf(frame.Width(), fx.WaterTextHorz);
            effects_.WaterTextY = textY_ = PercentOf(frame.Height(), fx.WaterTextVert);
            effects_.WaterImageX = imageX_ = PercentOf(frame.Width(), fx.WaterImageHorz);
            effects_.WaterImageY = imageY_ = PercentOf(frame.Height(), fx.WaterImageVert);
            fx = effects_;
        }
    }
    std::shared_ptr<const BgrPicture> mark;
    try {
        // If the cache throws, the picture's name is cleared, so ApplyJobEffects draws the frame
        // without that picture.
        if (fx.HasImage()) mark = watermarks_.Get(fx.WaterImage);
    } catch (const TEffectsError&) {
        fx.WaterImage.clear();
    }
    try {
        ApplyJobEffects(frame, fx, mark.get());
    } catch (const TEffectsError&) {
        // No fonts: the frame stays as decoded, as in the conversion.
    }
    // For a 640x480 frame with 10-pixel margins and inset 1, the outline runs from (11, 11) to
    // (628, 468), exclusive.
    DrawCropOutline(frame, crop.Left + inset, crop.Top + inset, frame.Width() - crop.Right - 2 * inset,
                    frame.Height() - crop.Bottom - 2 * inset);
}

void TJobPreviewPainter::LastPositions(int32_t& textX, int32_t& textY, int32_t& imageX, int32_t& imageY) const
{
    std::lock_guard<std::mutex> guard(lock_);
    textX = textX_;
    textY = textY_;
    imageX = imageX_;
    imageY = imageY_;
}

}  // namespace quorvia::ui
