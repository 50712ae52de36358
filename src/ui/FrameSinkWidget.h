#pragma once
// The player's display in a window: a widget that is the player's frame sink.
// Pictures arrive on the player's play thread, are scaled there in one pass
// straight to their place on the widget (into a 32-bit buffer Qt paints
// without converting) and swapped in under a lock; the user-interface thread
// only paints the finished buffer. Repaints are coalesced: at most one
// queued update is outstanding.
#include <QImage>
#include <QWidget>
#include <atomic>
#include <mutex>

#include "player/FrameSink.h"

struct SwsContext;

namespace quorvia::ui {

class TFrameSinkWidget : public QWidget, public IFrameSink {
    Q_OBJECT
public:
    explicit TFrameSinkWidget(QWidget* parent = nullptr);
    ~TFrameSinkWidget() override;

    // IFrameSink (ShowFrame and ShowPicture on the play thread).
    void ClientSize(int& width, int& height) const override;
    void ShowFrame(const AVFrame& frame, const TDisplayRect& rect, int surfaceWidth, int surfaceHeight,
                   int64_t pts) override;
    void ShowPicture(const BgrPicture& picture) override;
    void SetListener(IFrameSinkListener* listener) override;

    // Drops the picture shown (nothing plays any more); user-interface thread,
    // with no playback sending pictures.
    void Clear();

    // What is on the widget now (a copy), for snapshots of the screen and tests.
    QImage DisplayedImage() const;
    // Pictures received so far.
    int64_t PicturesShown() const { return shown_.load(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    // Posted by name from the play thread: the queued call is then built and
    // freed inside Qt, whose hand-over the race checker cannot see.
    void RepaintLatest();

private:
    void Present(const TDisplayRect& rect);

    mutable std::mutex lock_;  // front_, frontRect_, listener_
    QImage front_;             // painted by the user-interface thread
    TDisplayRect frontRect_;
    IFrameSinkListener* listener_ = nullptr;

    QImage back_;  // play thread only
    SwsContext* scaler_ = nullptr;

    std::atomic<int> width_{0}, height_{0};
    std::atomic<bool> updatePending_{false};
    std::atomic<int64_t> shown_{0};
};

}  // namespace quorvia::ui
