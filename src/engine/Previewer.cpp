/*
 * Shows the video path's pictures in a preview window made by an installed factory, running every
 * window call on the user-interface thread. Show creates the window lazily on its first call, and
 * Close frees it there again. Once the user closes the window, or no factory produces one, closed_
 * makes every later Show answer false at once.
 */
#include "engine/Previewer.h"

#include "app/Dispatcher.h"
#include "engine/transcode/video/VideoMessages.h"
#include "media/TextFormat.h"

#include <mutex>

namespace quorvia {
namespace {

// Guards the factory between SetPreviewWindowFactory and window creation inside Show, which run on
// different threads.
std::mutex factoryLock;
TPreviewWindowFactory& Factory()
{
    static TPreviewWindowFactory factory;
    return factory;
}

}  // namespace

void SetPreviewWindowFactory(TPreviewWindowFactory factory)
{
    std::lock_guard<std::mutex> lock(factoryLock);
    Factory() = std::move(factory);
}

std::string PreviewCaption(int64_t pts)
{
    if (pts < 0) return transcode::msg::PreviewCaptionMissing;
    return ClockText(pts);
}

TPreviewer::TPreviewer(std::shared_ptr<IDispatcher> dispatcher) : dispatcher_(std::move(dispatcher)) {}

TPreviewer::~TPreviewer() { Close(); }

void TPreviewer::OnMainThread(const std::function<void()>& fn)
{
    // Without a dispatcher of its own the previewer uses the main one.
    IDispatcher& d = dispatcher_ ? *dispatcher_ : *MainDispatcher();
    // Called from the user-interface thread, the function runs inline, since waiting on itself
    // would never return.
    if (d.IsMainThread()) fn();
    else d.RunAndWait(fn);
}

bool TPreviewer::Show(const BgrPicture& bitmap, int32_t frameNumber, int64_t pts)
{
    if (closed_) return false;
    frame_ = frameNumber;
    pts_ = pts;
    // The lambda captures bitmap and pts by reference; they stay valid because the call runs
    // inline or RunAndWait blocks until it is done.
    OnMainThread([&] {
        if (!window_) {
            std::lock_guard<std::mutex> lock(factoryLock);
            if (Factory()) window_ = Factory()();
            hasWindow_ = window_ != nullptr;
        }
        if (!window_ || window_->Closed()) {
            closed_ = true;
            return;
        }
        window_->ShowPicture(bitmap, PreviewCaption(pts));
    });
    return !closed_;
}

void TPreviewer::Close()
{
    // The exchange lets only one Close dispatch the reset, and only when Show created a window.
    if (!hasWindow_.exchange(false)) return;
    OnMainThread([this] { window_.reset(); });
}

}  // namespace quorvia
