/*
 * Implements the conversion progress dialog and its letterboxed preview. While shown, a 100 ms
 * timer copies the engine's shared picture, under its lock, into TPreviewImage, which scales it to
 * fit between bars. The Pause, Resume, Cancel and snapshot buttons call the callbacks given to
 * SetActions. Show resets the dialog for a new run, and Close hides it for the run itself. reject
 * decides whether closing stops the run, asking first unless Cancel was pressed.
 */
#include "ui/FormProgress.h"

#include "ui/Application.h"
#include "ui/MessageBoxes.h"
#include "ui/Messages.h"
#include "ui/StatusLine.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>
#include <mutex>

namespace quorvia::ui {

// ---------------------------------------------------------------- preview

TPreviewImage::TPreviewImage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("imgPreview"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPreviewImage::SetFrame(const QImage& frame)
{
    // QImage shares data on copy, so keeping the frame is cheap; TimerTick builds a new image each
    // tick, so the engine's buffer is never shared.
    frame_ = frame;
    update();
}

void TPreviewImage::Clear()
{
    frame_ = QImage();
    update();
}

QRect TPreviewImage::FitRect(const QSize& frame, const QSize& area)
{
    // An empty frame or widget gives a null rect.
    if (frame.isEmpty() || area.isEmpty()) return {};
    const double a = double(frame.width()) / area.width();
    const double b = double(frame.height()) / area.height();
    // The side with the larger frame-to-area ratio fills; the other gets equal margins. Example:
    // 1920x1080 into 320x200 gives a=6 and b=5.4, a height of 1080/6=180 and a margin of 10, so
    // QRect(0,10,320,180).
    if (a >= b) {
        const int margin = static_cast<int>(std::lround((area.height() - frame.height() / a) / 2));
        return QRect(0, margin, area.width(), area.height() - 2 * margin);
    }
    // Example: 640x480 into 320x200 gives a=2 and b=2.4, a width of 640/2.4≈266.7 and a margin of
    // lround(26.7)=27, so QRect(27,0,266,200).
    const int margin = static_cast<int>(std::lround((area.width() - frame.width() / b) / 2));
    return QRect(margin, 0, area.width() - 2 * margin, area.height());
}

void TPreviewImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The whole area is filled first, as WA_OpaquePaintEvent requires; the fill shows as the bars
    // around the picture.
    p.fillRect(rect(), QColor(kBackground));
    if (frame_.isNull()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(FitRect(frame_.size(), size()), frame_);
}

// ---------------------------------------------------------------- window

QIcon SnapshotIcon(qreal devicePixelRatio)
{
    // A ratio of zero or less is taken as 1.
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // The pixmap's physical size scales with the ratio while drawing stays in 24x24 logical units,
    // so the icon is sharp on dense screens; at 2.0 the pixmap is 48x48.
    QPixmap pm(qRound(24 * dpr), qRound(24 * dpr));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x2C3E50), 1.2));
    p.setBrush(QColor(0x5D6D7E));
    p.drawRoundedRect(QRectF(2.5, 7.5, 19, 13), 2, 2);
    p.drawRect(QRectF(8.5, 4.5, 7, 3));
    p.setBrush(QColor(0xD6EAF8));
    p.drawEllipse(QPointF(12, 14), 4.2, 4.2);
    p.setBrush(QColor(0x2C3E50));
    p.drawEllipse(QPointF(12, 14), 1.8, 1.8);
    return QIcon(pm);
}

TfrmProgress::TfrmProgress(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(QString::fromUtf8(kProgressTitle));
    // Application modal, so the rest of the program takes no input while the dialog shows.
    setWindowModality(Qt::ApplicationModal);
    preview_ = new TPreviewImage(this);
    preview_->setMinimumSize(320, 200);

    auto* figures = new QGridLayout;
    const char* captions[] = {kLblCurrentTime, kLblLength, kLblFileSize, kLblProgress, kLblFile};
    const char* names[] = {"lblCurrentTime", "lblLength", "lblFileSize", "lblProgress", "lblFile"};
    // values_ keeps the caption order of current time, length, file size, progress and file;
    // SetTexts depends on that order.
    for (int i = 0; i < 5; ++i) {
        figures->addWidget(new QLabel(QString::fromUtf8(captions[i]), this), i, 0);
        values_[i] = new QLabel(this);
        values_[i]->setObjectName(QLatin1String(names[i]));
        values_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        figures->addWidget(values_[i], i, 1);
    }
    figures->setColumnStretch(1, 1);

    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("pbProgress"));
    bar_->setRange(0, 100);
    bar_->setTextVisible(true);

    btnPause_ = new QPushButton(QString::fromUtf8(kBtnPause), this);
    btnPause_->setObjectName(QStringLiteral("btnPause"));
    btnResume_ = new QPushButton(QString::fromUtf8(kBtnResume), this);
    btnResume_->setObjectName(QStringLiteral("btnResume"));
    btnCancel_ = new QPushButton(QString::fromUtf8(kBtnCancel), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    btnSnapshot_ = new QToolButton(this);
    btnSnapshot_->setObjectName(QStringLiteral("btnSnapshot"));
    btnSnapshot_->setToolTip(QString::fromUtf8(kHintSnapshot));
    btnSnapshot_->setIcon(SnapshotIcon(devicePixelRatioF()));
    btnSnapshot_->setIconSize(QSize(24, 24));
    btnSnapshot_->setAutoRaise(true);
    // Otherwise the focused push button would act as default and Return would press it; Show gives
    // Cancel the focus.
    for (QPushButton* b : {btnPause_, btnResume_, btnCancel_}) b->setAutoDefault(false);

    chkShutDown_ = new QCheckBox(QString::fromUtf8(kChkShutDown), this);
    chkShutDown_->setObjectName(QStringLiteral("chkShutDown"));
    chkOpenFolder_ = new QCheckBox(QString::fromUtf8(kChkOpenFolder), this);
    chkOpenFolder_->setObjectName(QStringLiteral("chkOpenFolder"));

    auto* previewRow = new QHBoxLayout;
    previewRow->addWidget(preview_, 1);
    auto* snapColumn = new QVBoxLayout;
    snapColumn->addWidget(btnSnapshot_);
    snapColumn->addStretch(1);
    previewRow->addLayout(snapColumn);

    lblStatus_ = new TStatusLine(this);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnPause_);
    buttons->addWidget(btnResume_);
    buttons->addWidget(btnCancel_);

    auto* column = new QVBoxLayout(this);
    column->addLayout(previewRow, 1);
    column->addLayout(figures);
    column->addWidget(bar_);
    // A line of its own, kept while empty so that nothing moves when it fills.
    lblStatus_->setMinimumHeight(lblStatus_->fontMetrics().height());
    column->addWidget(lblStatus_);
    column->addWidget(chkShutDown_);
    column->addWidget(chkOpenFolder_);
    column->addLayout(buttons);

    timer_ = new QTimer(this);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, &TfrmProgress::TimerTick);
    connect(btnPause_, &QPushButton::clicked, this, [this] { if (pause_) pause_(); });
    connect(btnResume_, &QPushButton::clicked, this, [this] { if (resume_) resume_(); });
    connect(btnCancel_, &QPushButton::clicked, this, [this] {
        // Set only around this call, so reject stops the run without asking.
        cancelClicked_ = true;
        reject();
        cancelClicked_ = false;
    });
    connect(btnSnapshot_, &QToolButton::clicked, this, [this] { if (snapshot_) snapshot_(); });
    resize(kWidth, kHeight);
}

void TfrmProgress::SetActions(std::function<void()> pause, std::function<void()> resume,
                              std::function<void()> cancel, std::function<void()> snapshot)
{
    pause_ = std::move(pause);
    resume_ = std::move(resume);
    cancel_ = std::move(cancel);
    snapshot_ = std::move(snapshot);
}

void TfrmProgress::Show()
{
    // Open-folder is ticked again for each run, while the shut-down tick stays as the last run
    // left it.
    for (QLabel* v : values_) v->clear();
    lblStatus_->Clear();
    chkOpenFolder_->setChecked(true);
    SetPaused(false);
    preview_->Clear();
    bar_->setValue(0);
    // Cleared so that a reject during this run can stop it.
    closingByRun_ = false;
    resize(kWidth, kHeight);
    timer_->start();
    show();
    raise();
    activateWindow();
    btnCancel_->setFocus();
}

void TfrmProgress::Close()
{
    timer_->stop();
    // Set only during hide(); if reject is reached then, it neither asks nor calls the cancel
    // action.
    closingByRun_ = true;
    hide();
    closingByRun_ = false;
}

void TfrmProgress::SetPosition(int percent) { bar_->setValue(percent); }

void TfrmProgress::SetTexts(const TProgressTexts& t)
{
    const std::string* texts[] = {&t.CurrentTime, &t.Length, &t.FileSize, &t.Progress, &t.File};
    // The first four labels take their texts unchanged; the fifth is built below.
    for (int i = 0; i < 4; ++i) values_[i]->setText(QString::fromStdString(*texts[i]));
    // The source and, beside it, the file being written.
    QString file = QString::fromStdString(t.File);
    // Example: file a.avi and output b.mp4 show as a.avi, then kOutputArrow, then b.mp4; an empty
    // output shows the source alone.
    if (!t.Output.empty()) file += QString::fromUtf8(kOutputArrow) + QString::fromStdString(t.Output);
    values_[4]->setText(file);
}

bool TfrmProgress::OpenFolderAfter() const { return chkOpenFolder_->isChecked(); }
bool TfrmProgress::ShutDownAfter() const { return chkShutDown_->isChecked(); }

void TfrmProgress::ShowStatus(const QString& line) { lblStatus_->Show(line, 0); }

void TfrmProgress::SetPaused(bool paused)
{
    btnPause_->setEnabled(!paused);
    // Exactly one of Pause and Resume is enabled at a time.
    btnResume_->setEnabled(paused);
}

void TfrmProgress::TimerTick()
{
    // With no source picture set, the preview keeps what it shows.
    if (!source_) return;
    // The BgrPicture is its own mutex, shared with the engine, and it stays locked for the whole
    // copy so a half-written frame is never shown.
    std::lock_guard<BgrPicture> lock(*source_);
    // Emptied between files: the next file starts without the last one's picture.
    if (source_->Width() <= 0 || source_->Height() <= 0) {
        // The check keeps an already empty preview from being repainted every tick.
        if (!preview_->Frame().isNull()) preview_->Clear();
        return;
    }
    // The engine overwrites its picture: the window keeps its own copy.
    QImage image(source_->Width(), source_->Height(), QImage::Format_BGR888);
    const size_t rowBytes = static_cast<size_t>(source_->Width()) * 3;
    // Width times 3 bytes, copied line by line because QImage pads its scan lines.
    for (int y = 0; y < source_->Height(); ++y) std::memcpy(image.scanLine(y), source_->ScanLine(y), rowBytes);
    preview_->SetFrame(image);
}

bool TfrmProgress::CopyFullPicture(BgrPicture& out) const
{
    if (!source_) return false;
    std::lock_guard<BgrPicture> lock(*source_);
    // Also false for an empty picture; otherwise the result of CopyFrom.
    if (source_->Width() <= 0 || source_->Height() <= 0) return false;
    return out.CopyFrom(*source_);
}

// The picture as large as it is shown, in its own shape (without the bars).
void TfrmProgress::CopySmallPicture(BgrPicture& out) const
{
    // With no picture shown, out is emptied.
    if (preview_->Frame().isNull()) {
        out.Clear();
        return;
    }
    // Scaled to the widget with its aspect kept, the size FitRect gives give or take rounding:
    // 1920x1080 in a 320x200 widget gives 320x180.
    const QImage shown = preview_->Frame()
                             .scaled(preview_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_BGR888);
    out.SetSize(shown.width(), shown.height());
    for (int y = 0; y < shown.height(); ++y)
        std::memcpy(out.ScanLine(y), shown.constScanLine(y), static_cast<size_t>(shown.width()) * 3);
}

// Cancel, Escape and the close button (QDialog::closeEvent) all come here
// and stop the run, Escape and the close button once the user says so; a
// close by the run itself stops nothing.
void TfrmProgress::reject()
{
    if (!closingByRun_ && cancel_) {
        // Escape or the close button asks first; a No keeps the dialog open and the run going.
        if (!cancelClicked_ && !MessageBoxes()->Question(ApplicationTitle(), QString::fromUtf8(kStopQuestion)))
            return;
        // The timer stops before the cancel action, so no more frames are copied from a stopping
        // task.
        timer_->stop();
        cancel_();
    }
    // Also reached after a close by the run, or when no cancel action is set; then the dialog just
    // closes.
    QDialog::reject();
}

}  // namespace quorvia::ui
