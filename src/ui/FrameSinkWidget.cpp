/*
 * Carries pictures from the play thread to the screen. ShowFrame or ShowPicture fill back_ on the
 * play thread, Present swaps it with front_ under lock_ and posts a queued RepaintLatest, and
 * paintEvent draws front_ at frontRect_ on the user-interface thread. resizeEvent stores the
 * widget's size in atomics, so ClientSize can be read on the play thread without the lock, and
 * then tells the listener.
 */
#include "ui/FrameSinkWidget.h"

#include <QMetaObject>
#include <QPainter>
#include <QResizeEvent>

#include "app/BgrPicture.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace quorvia::ui {

namespace {
// A display scaler: bilinear is sharp enough on screen and far cheaper than
// bicubic when a large picture goes into a small window.
constexpr int kDisplayScaler = SWS_BILINEAR;
}  // namespace

TFrameSinkWidget::TFrameSinkWidget(QWidget* parent) : QWidget(parent)
{
    // paintEvent covers every pixel with the panel colour, or with black bands plus the picture,
    // so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(16, 16);
    // Seeds the size ClientSize reports until the first resizeEvent arrives.
    width_ = width();
    height_ = height();
}

TFrameSinkWidget::~TFrameSinkWidget() { sws_freeContext(scaler_); }

void TFrameSinkWidget::ClientSize(int& width, int& height) const
{
    width = width_.load();
    height = height_.load();
}

void TFrameSinkWidget::SetListener(IFrameSinkListener* listener)
{
    std::lock_guard<std::mutex> lock(lock_);
    listener_ = listener;
}

void TFrameSinkWidget::ShowFrame(const AVFrame& frame, const TDisplayRect& rect, int, int, int64_t)
{
    // A zero or negative target is skipped, and the previous picture stays on screen.
    if (rect.Width <= 0 || rect.Height <= 0) return;
    // back_ is reallocated only when the target size changes; otherwise the buffer swapped back
    // from front_ is reused.
    if (back_.width() != rect.Width || back_.height() != rect.Height || back_.format() != QImage::Format_RGB32)
        back_ = QImage(rect.Width, rect.Height, QImage::Format_RGB32);
    // sws_getCachedContext keeps the same scaler while source size, format and target stay the
    // same, and rebuilds it otherwise. AV_PIX_FMT_BGRA's byte order B,G,R,A is the memory layout
    // of Format_RGB32 on a little-endian machine.
    scaler_ = sws_getCachedContext(scaler_, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                                   rect.Width, rect.Height, AV_PIX_FMT_BGRA, kDisplayScaler, nullptr, nullptr,
                                   nullptr);
    if (!scaler_) return;
    uint8_t* dst[1] = {back_.bits()};
    const int dstStride[1] = {static_cast<int>(back_.bytesPerLine())};
    // Scales every source row in one call, writing straight into back_'s pixels with back_'s own
    // stride.
    sws_scale(scaler_, frame.data, frame.linesize, 0, frame.height, dst, dstStride);
    Present(rect);
}

void TFrameSinkWidget::ShowPicture(const BgrPicture& picture)
{
    if (picture.Empty()) return;
    // This QImage wraps the picture's memory without copying it; convertToFormat makes the copy
    // that outlives the call.
    const QImage wrapped(picture.Data(), picture.Width(), picture.Height(), picture.Stride(),
                         QImage::Format_BGR888);
    back_ = wrapped.convertToFormat(QImage::Format_RGB32);
    // A still picture is placed at the top-left at its own size, with no scaling.
    Present({0, 0, picture.Width(), picture.Height()});
}

void TFrameSinkWidget::Present(const TDisplayRect& rect)
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        // After the swap back_ holds the previous front picture, which the next ShowFrame of the
        // same size writes over.
        std::swap(front_, back_);
        frontRect_ = rect;
    }
    ++shown_;
    // Only the call that flips updatePending_ from false to true posts a repaint. Frames that
    // arrive before RepaintLatest runs just replace front_, so the paint shows the latest one.
    if (!updatePending_.exchange(true)) QMetaObject::invokeMethod(this, "RepaintLatest", Qt::QueuedConnection);
}

void TFrameSinkWidget::RepaintLatest()
{
    // The flag is cleared before update(), so a frame presented after this point posts a new
    // repaint instead of being missed.
    updatePending_ = false;
    update();
}

QImage TFrameSinkWidget::DisplayedImage() const
{
    QImage out(size(), QImage::Format_RGB32);
    QPainter painter(&out);
    std::lock_guard<std::mutex> lock(lock_);
    // Matches paintEvent: the panel colour when there is no picture, otherwise black with the
    // picture drawn at frontRect_.
    out.fill(front_.isNull() ? palette().color(QPalette::Window) : QColor(Qt::black));
    if (!front_.isNull()) painter.drawImage(QPoint(frontRect_.Left, frontRect_.Top), front_);
    return out;
}

void TFrameSinkWidget::Clear()
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        front_ = QImage();
    }
    update();
}

void TFrameSinkWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    std::lock_guard<std::mutex> lock(lock_);
    const QRect picture(frontRect_.Left, frontRect_.Top, front_.width(), front_.height());
    // Without a picture the area is empty, in the colour of the panel.
    if (front_.isNull()) {
        painter.fillRect(rect(), palette().color(QPalette::Window));
        return;
    }
    // Black bands around the picture; the picture itself is opaque.
    const QRegion bands = QRegion(rect()).subtracted(front_.isNull() ? QRegion() : QRegion(picture));
    for (const QRect& band : bands) painter.fillRect(band, Qt::black);
    if (!front_.isNull()) painter.drawImage(picture.topLeft(), front_);
}

void TFrameSinkWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    width_ = event->size().width();
    height_ = event->size().height();
    // The listener is called while lock_ is held, so a SinkResized handler must not call
    // SetListener, which takes the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(lock_);
    if (listener_) listener_->SinkResized(width_.load(), height_.load());
}

}  // namespace quorvia::ui
