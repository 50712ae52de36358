/*
 * Gives the engine a desktop window for its preview pictures. InstallPreviewWindows registers a
 * factory that makes a new TQtPreviewWindow on each request. Each adapter owns one TfrmPreviewer,
 * passes pictures to it, and reports it closed once the user closes it or the widget is gone. The
 * window copies each BGR picture into its own QImage, sizes itself to it, and is placed and shown
 * only with the first picture.
 */
#include "ui/FormPreviewer.h"

#include "app/BgrPicture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <cstring>

namespace quorvia::ui {
namespace {

class TQtPreviewWindow : public IPreviewWindow {
public:
    TQtPreviewWindow() : form_(new TfrmPreviewer) {}
    // QPointer becomes null if the widget was deleted elsewhere, and deleting null does nothing.
    ~TQtPreviewWindow() override { delete form_.data(); }
    void ShowPicture(const BgrPicture& bitmap, const std::string& caption) override
    {
        if (form_) form_->ShowPicture(bitmap, QString::fromStdString(caption));
    }
    // Also true when the widget no longer exists, so the engine does not keep sending to it.
    bool Closed() const override { return !form_ || form_->Closed(); }

private:
    QPointer<TfrmPreviewer> form_;
};

}  // namespace

TfrmPreviewer::TfrmPreviewer()
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmPreviewer"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TfrmPreviewer::ShowPicture(const BgrPicture& bitmap, const QString& caption)
{
    // After a close, pictures are ignored, so a closed window is never shown again.
    if (closed_ || bitmap.Empty()) return;
    if (picture_.size() != QSize(bitmap.Width(), bitmap.Height()))
        picture_ = QImage(bitmap.Width(), bitmap.Height(), QImage::Format_BGR888);
    for (int y = 0; y < bitmap.Height(); ++y)
        std::memcpy(picture_.scanLine(y), bitmap.ScanLine(y), static_cast<size_t>(bitmap.Width()) * 3);
    setWindowTitle(caption);
    if (size() != picture_.size()) setFixedSize(picture_.size());
    if (!placed_) {
        placed_ = true;
        // Centred once on the primary screen's free area: a 640x360 picture on a 1920x1040 area
        // puts the top-left near (640, 340). Later pictures leave the position to the user.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r(QPoint(), picture_.size());
            r.moveCenter(screen->availableGeometry().center());
            move(r.topLeft());
        }
        show();
    }
    update();
}

void TfrmPreviewer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // WA_OpaquePaintEvent requires every pixel to be painted, hence the black fill before the
    // first picture.
    if (picture_.isNull()) painter.fillRect(rect(), Qt::black);
    else painter.drawImage(0, 0, picture_);
}

void TfrmPreviewer::closeEvent(QCloseEvent* event)
{
    closed_ = true;
    event->accept();
}

// The picture is a handle for moving the window.
void TfrmPreviewer::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

void InstallPreviewWindows()
{
    SetPreviewWindowFactory([] { return std::make_unique<TQtPreviewWindow>(); });
}

QList<TfrmPreviewer*> OpenPreviewWindows()
{
    // topLevelWidgets also lists hidden widgets, so windows the user closed remain listed until
    // they are deleted.
    QList<TfrmPreviewer*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TfrmPreviewer*>(w)) out << p;
    return out;
}

}  // namespace quorvia::ui
