#pragma once
// The task's own preview window (preview bit 0): shows the pictures the video
// path hands it, captioned with their time stamp. The window belongs to the
// desktop program, which installs a factory; without one Show answers false
// and the task stops previewing.
//
// Threads: Show comes from the task's worker thread; every window call runs
// on the user-interface thread through the dispatcher, waiting for it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quorvia {

class BgrPicture;
class IDispatcher;

class IPreviewWindow {
public:
    virtual ~IPreviewWindow() = default;
    // Sizes the window to the picture on first use, sets the caption and draws.
    virtual void ShowPicture(const BgrPicture& bitmap, const std::string& caption) = 0;
    // True once the user has closed the window.
    virtual bool Closed() const = 0;
};

using TPreviewWindowFactory = std::function<std::unique_ptr<IPreviewWindow>()>;
void SetPreviewWindowFactory(TPreviewWindowFactory factory);

// "hh:mm:ss.mmm" of a time stamp in microseconds; "N/A" when it is missing.
std::string PreviewCaption(int64_t pts);

class TPreviewer {
public:
    explicit TPreviewer(std::shared_ptr<IDispatcher> dispatcher);
    ~TPreviewer();
    TPreviewer(const TPreviewer&) = delete;
    TPreviewer& operator=(const TPreviewer&) = delete;

    // False once the user has closed the window (at once, without drawing).
    bool Show(const BgrPicture& bitmap, int32_t frameNumber, int64_t pts);
    // Frees the window (preview switched off, task over); a later Show opens a new one.
    void Close();
    bool Closed() const { return closed_.load(); }
    int32_t LastFrame() const { return frame_.load(); }

private:
    void OnMainThread(const std::function<void()>& fn);

    std::shared_ptr<IDispatcher> dispatcher_;
    std::unique_ptr<IPreviewWindow> window_;  // user-interface thread
    std::atomic<bool> closed_{false};
    std::atomic<bool> hasWindow_{false};
    std::atomic<int32_t> frame_{0};
    std::atomic<int64_t> pts_{-1};
};

}  // namespace quorvia
