#pragma once
// What the editing windows paint into every preview frame: the job's effects
// and watermarks through the same routine the conversion uses, then the
// green outline of the job's stored crop.
//
// Threads: Set runs on the user-interface thread, Paint on the player's video
// decoding thread; the settings are swapped under the painter's own lock, so
// the video thread never reads a record or a control the user is changing.
#include <cstdint>
#include <mutex>
#include <string>

#include "effects/JobEffects.h"
#include "effects/WatermarkCache.h"

namespace quorvia {
class BgrPicture;
struct TlvFilesRecord;
}

namespace quorvia::ui {

struct TCropMargins {
    int32_t Top = 0, Left = 0, Bottom = 0, Right = 0;
};

// A rectangle from (left, top) to (right, bottom), exclusive, 2 pixels wide,
// solid green (red 0, green 128, blue 0), clipped to the picture.
void DrawCropOutline(BgrPicture& picture, int left, int top, int right, int bottom);

class TJobPreviewPainter {
public:
    // The job's stored settings (trim and crop windows).
    void SetFromRecord(const TlvFilesRecord& job);
    // Settings being edited (watermark window): the watermark pixel positions
    // are worked out on every frame from the percentages; the outline is
    // drawn one pixel inside the stored crop.
    void SetLive(const TJobEffects& effects, const TCropMargins& crop);
    // The effects, then the outline. A watermark picture that cannot be read
    // is left out of this frame (as the conversion hook does).
    void Paint(BgrPicture& frame);
    // Positions (pixels) of the text and the picture worked out from the
    // percentages on the last painted frame; -1 before any frame.
    void LastPositions(int32_t& textX, int32_t& textY, int32_t& imageX, int32_t& imageY) const;

private:
    mutable std::mutex lock_;
    TJobEffects effects_;
    TCropMargins crop_;
    int inset_ = 0;
    bool fromPercent_ = false;
    int32_t textX_ = -1, textY_ = -1, imageX_ = -1, imageY_ = -1;
    TWatermarkCache watermarks_;
};

}  // namespace quorvia::ui
