/*
 * Applies each task's effect settings to its decoded frames. Process looks the task up through the
 * job source, loads any watermark through the cache and draws, and it reports failures through the
 * error callback instead of throwing.
 */
#include "jobs/ConversionHook.h"

#include <exception>
#include <memory>

#include "app/BgrPicture.h"
#include "effects/Messages.h"
#include "media/ExceptionText.h"

namespace quorvia {

bool TJobEffectsTable::EffectsOfTask(int32_t taskIndex, TJobEffects& effects) const
{
    // Negative indices are refused before the size_t cast, which would otherwise turn them into
    // huge ones.
    if (taskIndex < 0 || static_cast<size_t>(taskIndex) >= jobs_.size()) return false;
    effects = jobs_[static_cast<size_t>(taskIndex)];
    return true;
}

TConversionHook::TConversionHook(const IJobEffectsSource& jobs, THookErrorEvent onError)
    : jobs_(jobs), onError_(std::move(onError))
{
}

void TConversionHook::Process(THookInfo& info)
{
    // An absent or empty frame is passed on unchanged and reports no error.
    if (!info.Bitmap || info.Bitmap->Empty()) {
        info.Update = false;
        return;
    }
    std::string error;
    try {
        TJobEffects fx;
        if (!jobs_.EffectsOfTask(info.TaskIndex, fx)) {
            info.Update = false;
            error = msg::HookNoJob + std::to_string(info.TaskIndex);
        } else if (fx.NoChange()) {
            info.Update = false;
        } else {
            // The picture is read before anything is drawn, so a missing
            // file leaves even the bitmap itself untouched.
            std::shared_ptr<const BgrPicture> watermark;
            if (fx.HasImage()) watermark = watermarks_.Get(fx.WaterImage);
            ApplyJobEffects(*info.Bitmap, fx, watermark.get());
        }
    } catch (...) {
        info.Update = false;
        error = CurrentExceptionText(msg::HookUnknownError);
    }
    // Reported after the try, once per failing frame.
    if (!error.empty() && onError_) onError_(info.TaskIndex, error);
}

}  // namespace quorvia
