/*
 * Runs the crop dialog for the job list's edited row. TPreviewTransport plays the job's source;
 * unless paused, each frame goes through painter_ and is copied into TCropPicture, which a 100 ms
 * timer repaints. showEvent queues ShowRow, which opens the source, and Opened then fits the
 * picture area, loads the job's crop and places the rubber band. last_ holds the four margins in
 * source pixels and is the state shared by TrackerChanged (band to fields), SpinChanged (fields to
 * band), the reset buttons and Ok. moving_ makes SpinChanged ignore the field changes the code
 * makes itself, and done stops the timer and the player on every close.
 */
#include "ui/FormCrop.h"

#include "app/BgrPicture.h"
#include "jobs/JobList.h"
#include "ui/EditWindowSupport.h"
#include "ui/FrameSinkWidget.h"
#include "ui/Messages.h"
#include "ui/PreviewTransport.h"
#include "ui/RubberBand.h"
#include "ui/SelectionSlider.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace quorvia::ui {

namespace {

constexpr int kSmallest = 10;  // preview pixels the fields do not shrink the band below

// The order matches last_ and every boxes array below, and opposite edges sit two apart, so
// Opposite maps mUp (0) to mDown (2) and mLeft (1) to mRight (3).
enum TMargin { mUp, mLeft, mDown, mRight };

bool Vertical(int margin) { return margin == mUp || margin == mDown; }
int Opposite(int margin) { return (margin + 2) % 4; }
// Integer division truncates toward zero, so 7 gives 6 and -3 gives -2.
int Even(int v) { return v / 2 * 2; }

// Negative times count as 0 and the time is rounded to whole seconds; hours are not padded. For
// example, 3723600000 us rounds to 3724 s and shows "1:02:04".
QString WholeSeconds(int64_t us)
{
    const int64_t s = std::llround(static_cast<double>(std::max<int64_t>(us, 0)) / 1000000.0);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Seconds and milliseconds are both truncated before going into kCropLengthFormat, and the unit is
// appended after it; 1234567 us passes 1 and 234.
QString LengthSeconds(int64_t us)
{
    us = std::max<int64_t>(us, 0);
    return QString::asprintf(kCropLengthFormat, static_cast<int>(us / 1000000), static_cast<int>(us / 1000 % 1000)) +
           QString::fromUtf8(kCropSecondUnit);
}

}  // namespace

// a and b are how much the picture must shrink to fit each side, and the larger one decides which
// side fills the area. For a 1920x1080 picture in 370x253, a is about 5.19 and b is about 4.27, so
// the width fills, the shown height is about 208.1, the margin is round(22.44) = 22, and the
// result is (0, 22, 370, 209).
QRect FitPicture(int width, int height, int areaWidth, int areaHeight)
{
    // A picture with no size takes the whole area.
    if (width <= 0 || height <= 0) return {0, 0, areaWidth, areaHeight};
    const double a = static_cast<double>(width) / areaWidth, b = static_cast<double>(height) / areaHeight;
    if (a >= b) {
        const int m = static_cast<int>(std::lround((areaHeight - height / a) / 2));
        return {0, m, areaWidth, areaHeight - 2 * m};
    }
    const int m = static_cast<int>(std::lround((areaWidth - width / b) / 2));
    return {m, 0, areaWidth - 2 * m, areaHeight};
}

// For example, 7 preview pixels with a 1920 source width and a 368 preview width give 36.52, which
// rounds to 37 and is made even as 36.
int32_t SourceMargin(int viewMargin, int sourceSize, int previewSize)
{
    double v = viewMargin;
    if (sourceSize != previewSize && previewSize > 0) v = v * sourceSize / previewSize;
    return static_cast<int32_t>(std::lround(v)) / 2 * 2;
}

// No evenness is applied here. Using the same sizes, 36 source pixels give 6.9, which rounds to 7,
// so the example round trip returns to 7. The margin comes back unchanged when the sizes are equal
// or the source size is not positive.
int PreviewMargin(int sourceMargin, int sourceSize, int previewSize)
{
    if (sourceSize == previewSize || sourceSize <= 0) return sourceMargin;
    return static_cast<int>(std::lround(static_cast<double>(sourceMargin) * previewSize / sourceSize));
}

TCropPicture::TCropPicture(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("imgPreview"));
    // paintEvent fills the whole rectangle itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The first QImage only wraps the frame's buffer. copy() makes a deep copy, so frame_ never points
// into the BgrPicture's memory after the call. The lock is held only for the assignment.
void TCropPicture::SetFrame(const BgrPicture& frame)
{
    QImage copy(frame.Data(), frame.Width(), frame.Height(), frame.Stride(), QImage::Format_BGR888);
    std::lock_guard<std::mutex> guard(lock_);
    frame_ = copy.copy();
}

QImage TCropPicture::Frame() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return frame_;
}

// The lock is held while drawing, so SetFrame cannot replace frame_ halfway through a paint.
void TCropPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(166, 202, 240));
    std::lock_guard<std::mutex> guard(lock_);
    if (!frame_.isNull()) p.drawImage(fitted_, frame_);
}

TfrmCrop::TfrmCrop(TJobList& jobs, QWidget* parent) : QDialog(parent), jobs_(jobs)
{
    setObjectName(QStringLiteral("frmCrop"));
    setWindowTitle(QString::fromUtf8(kCropTitle));
    preview_ = new TPreviewTransport(this);
    preview_->Screen()->setObjectName(QStringLiteral("pan1"));
    preview_->Screen()->setFixedSize(33, 41);
    preview_->OnOpened = [this](int64_t) { Opened(); };
    preview_->PositionText = WholeSeconds;
    preview_->LengthText = LengthSeconds;
    // While the player is paused nothing is painted or stored, so the picture area keeps the last
    // frame it received.
    preview_->Painter = [this](BgrPicture& frame) {
        if (preview_->Paused()) return;
        painter_.Paint(frame);
        imgPreview_->SetFrame(frame);
    };

    imgPreview_ = new TCropPicture(this);
    imgPreview_->setFixedSize(kAreaWidth, kAreaHeight);
    // The band is a child of the picture area, so its geometry and picture_ are in the same
    // coordinates.
    tracker_ = new TRubberBand(imgPreview_);
    // The player's own display is not used: it sits behind the picture area.
    preview_->Screen()->move(16, 16);
    preview_->Screen()->lower();

    // Steps of 2 keep the arrow keys on even values; values that are typed may still be odd until
    // SpinLeft runs.
    const auto spin = [this](const char* name) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QLatin1String(name));
        s->setRange(0, 99999);
        s->setSingleStep(2);
        s->setToolTip(QString::fromUtf8(kHintCropMargin));
        return s;
    };
    spedUp_ = spin("spedUp");
    spedLeft_ = spin("spedLeft");
    spedDown_ = spin("spedDown");
    spedRight_ = spin("spedRight");
    cmbZoom_ = new QComboBox(this);
    cmbZoom_->setObjectName(QStringLiteral("cmbZoom"));
    cmbZoom_->addItems({QString::fromUtf8(kZoomFullScreenSettings), QString::fromUtf8(kZoomLetterBoxSettings)});
    // The combo box is never shown, but ShowRow sets it and Ok reads it, so the job's zoom mode is
    // written back only when it was "full" or "lbox".
    cmbZoom_->hide();
    lblSourceName_ = new QLabel(this);
    lblSourceName_->setObjectName(QStringLiteral("lblSourceName"));
    lblSourceName_->setWordWrap(true);
    lblResult_ = new QLabel(this);
    lblResult_->setObjectName(QStringLiteral("lblResult"));
    btnReset_ = EditButton(this, kBtnCropReset, "btnReset");
    btnDefault_ = EditButton(this, kBtnDefaultAccel, "btnDefault");
    btnOk_ = EditButton(this, kBtnOkPlain, "btnOk");
    btnOk_->setDefault(true);
    btnCancel_ = EditButton(this, kBtnCancelPlain, "btnCancel");

    auto* left = new QVBoxLayout;
    left->addWidget(imgPreview_);
    left->addWidget(preview_->Slider());
    auto* transport = new QHBoxLayout;
    transport->addWidget(preview_->PlayButton());
    transport->addWidget(preview_->PauseButton());
    transport->addSpacing(8);
    transport->addWidget(new QLabel(QString::fromUtf8(kLblCropTime), this));
    transport->addWidget(preview_->TimeLabel(), 1);
    transport->addWidget(new QLabel(QString::fromUtf8(kLblCropLength), this));
    transport->addWidget(preview_->LengthLabel(), 1);
    left->addLayout(transport);
    left->addStretch();

    auto* group = new QGroupBox(QString::fromUtf8(kGrpCropSize), this);
    auto* grid = new QGridLayout(group);
    int r = 0;
    for (auto [caption, box] : {std::pair{kLblCropUp, spedUp_}, std::pair{kLblCropLeft, spedLeft_},
                                std::pair{kLblCropDown, spedDown_}, std::pair{kLblCropRight, spedRight_}}) {
        auto* label = new QLabel(QString::fromUtf8(caption), group);
        label->setBuddy(box);
        grid->addWidget(label, r, 0);
        grid->addWidget(box, r++, 1);
    }
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QString::fromUtf8(kLblCropSource), this));
    right->addWidget(lblSourceName_);
    right->addWidget(group);
    right->addWidget(lblResult_);
    auto* resets = new QHBoxLayout;
    resets->addWidget(btnReset_);
    resets->addWidget(btnDefault_);
    right->addLayout(resets);
    right->addStretch();

    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addSpacing(8);
    top->addLayout(right, 1);
    LayOutEditWindow(this, top, btnOk_, btnCancel_, kCopyNoticeCrop);

    // Repaints the picture area every 100 ms whether or not a new frame has come in. It is started
    // in ShowRow and stopped in done.
    timer_ = new QTimer(this);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, imgPreview_, qOverload<>(&QWidget::update));
    connect(tracker_, &TRubberBand::Changed, this, &TfrmCrop::TrackerChanged);
    for (QSpinBox* s : {spedUp_, spedLeft_, spedDown_, spedRight_}) {
        connect(s, &QSpinBox::valueChanged, this, [this, s] { SpinChanged(s); });
        connect(s, &QSpinBox::editingFinished, this, [this, s] { SpinLeft(s); });
    }
    connect(btnReset_, &QPushButton::clicked, this, &TfrmCrop::btnResetClick);
    // Default does the same as Reset: all margins go to 0.
    connect(btnDefault_, &QPushButton::clicked, this, &TfrmCrop::btnResetClick);
    connect(btnOk_, &QPushButton::clicked, this, &TfrmCrop::btnOkClick);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

    ChainTabOrder({tracker_, preview_->Slider(), preview_->PlayButton(), preview_->PauseButton(), spedUp_, spedLeft_,
                   spedDown_, spedRight_, btnReset_, btnDefault_, btnOk_, btnCancel_});
    resize(kWidth, kHeight);
}

TfrmCrop::~TfrmCrop() = default;

void TfrmCrop::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    resize(kWidth, kHeight);
    // Queued, so the job is read and the source opened only after the show event has been handled.
    QMetaObject::invokeMethod(this, [this] { ShowRow(); }, Qt::QueuedConnection);
}

void TfrmCrop::ShowRow()
{
    row_ = EditedRow(jobs_);
    // With no edited row nothing is opened, and Opened never runs.
    if (row_ < 0) return;
    const TlvFilesRecord& job = jobs_.Record(row_);
    // Only the two entries the list has; other modes are kept as they are.
    cmbZoom_->setCurrentIndex(job.ZoomMode == "full" ? 0 : job.ZoomMode == "lbox" ? 1 : -1);
    painter_.SetFromRecord(job);
    timer_->start();
    // Opened reads row_ when the transport reports the source open, so row_ must already be set
    // here.
    preview_->Open(job.SourceFile);
}

void TfrmCrop::Opened()
{
    const TlvFilesRecord& job = jobs_.Record(row_);
    const int w = preview_->VideoWidth(), h = preview_->VideoHeight();
    // A source without a picture size hides and disables the band, zeroes and disables the fields
    // and clears last_. ShowResult then empties the result label.
    noVideo_ = w <= 0 || h <= 0;
    if (noVideo_) {
        tracker_->hide();
        tracker_->setEnabled(false);
        for (QSpinBox* s : {spedUp_, spedLeft_, spedDown_, spedRight_}) {
            // Blocking the signal keeps SpinChanged from running for this value, which the code
            // sets itself.
            const QSignalBlocker block(s);
            s->setValue(0);
            s->setEnabled(false);
        }
        for (int& v : last_) v = 0;
    } else {
        const QRect fitted = FitPicture(w, h, kAreaWidth, kAreaHeight);
        imgPreview_->SetFitted(fitted);
        // picture_ is the fitted rectangle less one pixel on each side. It bounds the band, and
        // every margin conversion is based on it. For example, (0, 22, 370, 209) becomes (1, 23,
        // 368, 207).
        picture_ = fitted.adjusted(1, 1, -1, -1);
        tracker_->SetBounds(picture_);
        // The job's crop as the conversion applies it.
        const int values[4] = {job.CropTop, job.CropLeft, job.CropBottom, job.CropRight};
        QSpinBox* boxes[4] = {spedUp_, spedLeft_, spedDown_, spedRight_};
        for (int i = 0; i < 4; ++i) {
            const QSignalBlocker block(boxes[i]);
            // A negative stored crop shows as 0. last_ is read back from the box, so it holds the
            // value after the box has clamped it to 0–99999.
            boxes[i]->setValue(std::max(values[i], 0));
            last_[i] = boxes[i]->value();
        }
        PlaceTracker();
        tracker_->show();
    }
    lblSourceName_->setText(EditSourceCaption(job.SourceFile));
    ShowResult();
}

// Source and picture-rectangle sizes along a margin's direction.
int TfrmCrop::SourceSize(int margin) const
{
    return Vertical(margin) ? preview_->VideoHeight() : preview_->VideoWidth();
}

int TfrmCrop::PreviewSize(int margin) const
{
    return Vertical(margin) ? picture_.height() : picture_.width();
}

// Each source margin is scaled to preview pixels and cut from picture_. With all margins at 36 on
// a 1920x1080 source shown at 368x207, each side becomes 7, and the band is (8, 30, 354, 193).
void TfrmCrop::PlaceTracker()
{
    int view[4];
    for (int i = 0; i < 4; ++i) view[i] = PreviewMargin(last_[i], SourceSize(i), PreviewSize(i));
    tracker_->Place(QRect(picture_.left() + view[mLeft], picture_.top() + view[mUp],
                          picture_.width() - view[mLeft] - view[mRight], picture_.height() - view[mUp] - view[mDown]));
}

void TfrmCrop::ShowResult()
{
    const int w = preview_->VideoWidth(), h = preview_->VideoHeight();
    if (noVideo_ || w <= 0 || h <= 0) {
        lblResult_->clear();
        return;
    }
    // Even is applied because a field can hold an odd value while it is being typed. Margins of 36
    // on 1920x1080 show 1848 by 1008.
    lblResult_->setText(QString::fromUtf8(kLblCropResult)
                            .arg(w - Even(last_[mLeft]) - Even(last_[mRight]))
                            .arg(h - Even(last_[mUp]) - Even(last_[mDown])));
}

// Only the edges the user moved take new source margins: scaling the others
// there and back could shift them by a pixel or two.
void TfrmCrop::TrackerChanged()
{
    // These are the band's gaps from the picture rectangle: up, left, down and right. The band (8,
    // 30, 354, 193) inside (1, 23, 368, 207) gives 7 for each side.
    const QRect t = tracker_->geometry();
    const int values[4] = {t.top() - picture_.top(), t.left() - picture_.left(),
                           picture_.height() + picture_.top() - t.height() - t.top(),
                           picture_.width() + picture_.left() - t.width() - t.left()};
    // moving_ makes SpinChanged return at once, so setting the fields does not run the size check
    // or move the band while it is being dragged.
    moving_ = true;
    QSpinBox* boxes[4] = {spedUp_, spedLeft_, spedDown_, spedRight_};
    for (int i = 0; i < 4; ++i) {
        const int view = std::max(values[i], 0);
        // An edge whose preview margin is unchanged keeps its source value. For example, last_ =
        // 40 on a 1920/368 side shows as 8; converting 8 back would give 42.
        if (view != PreviewMargin(last_[i], SourceSize(i), PreviewSize(i)))
            last_[i] = SourceMargin(view, SourceSize(i), PreviewSize(i));
        boxes[i]->setValue(last_[i]);
    }
    moving_ = false;
    ShowResult();
}

// A field that would leave less of the picture than the band's smallest size
// goes back to its last value; smaller margins are always taken.
void TfrmCrop::SpinChanged(QSpinBox* changed)
{
    // Ignores the values set by TrackerChanged and the reset buttons, and any change while there
    // is no video.
    if (moving_ || noVideo_) return;
    // Any box that is not one of the first three is taken as the right margin.
    const int index = changed == spedUp_ ? mUp : changed == spedLeft_ ? mLeft : changed == spedDown_ ? mDown : mRight;
    const int size = SourceSize(index);
    const int opposite = last_[Opposite(index)];
    // The band's smallest size in source pixels, rounded up to even.
    const int preview = std::max(PreviewSize(index), 1);
    // With a 1920 source side and a 368 preview side, this gives (19200 + 367) / 368 = 53, plus 1
    // is 54, which is already even, so kept is 54.
    const int kept = Even((kSmallest * size + preview - 1) / preview + 1);
    int value = std::max(changed->value(), 0);
    // Only growth is checked. With size 1920, an opposite margin of 36 and kept = 54, the largest
    // margin allowed is 1830, so a typed 1900 becomes 1830. A value already above that limit stays
    // at last_ and is never lowered.
    if (value > last_[index] && size - value - opposite < kept)
        value = std::max(last_[index], std::min(value, size - opposite - kept));
    if (value != changed->value()) {
        // Blocked so that this correction does not call SpinChanged again.
        const QSignalBlocker block(changed);
        changed->setValue(value);
    }
    // Odd values are kept here; SpinLeft, ShowResult and Ok make them even.
    last_[index] = value;
    PlaceTracker();
    ShowResult();
}

// The conversion cuts even numbers of pixels: a field left odd shows the
// margin that will be cut.
void TfrmCrop::SpinLeft(QSpinBox* box)
{
    // setValue is not blocked here, so SpinChanged runs again with the even value. That value is
    // smaller, so it is always taken.
    if (box->value() % 2 != 0) box->setValue(Even(box->value()));
}

void TfrmCrop::btnResetClick()
{
    // Each field is zeroed while moving_ is set, so SpinChanged skips them all. last_ is cleared
    // afterwards and the band is placed once.
    moving_ = true;
    for (QSpinBox* s : {spedUp_, spedLeft_, spedDown_, spedRight_}) s->setValue(0);
    moving_ = false;
    for (int& v : last_) v = 0;
    PlaceTracker();
    ShowResult();
}

void TfrmCrop::btnOkClick()
{
    // Only a row still in the list is written; in every case the dialog is accepted.
    if (row_ >= 0 && row_ < jobs_.Count()) {
        TlvFilesRecord& job = jobs_.Record(row_);
        // The fields are made even here too, because Ok can be pressed while a field still holds
        // an odd value that was just typed.
        job.CropTop = Even(spedUp_->value());
        job.CropLeft = Even(spedLeft_->value());
        job.CropBottom = Even(spedDown_->value());
        job.CropRight = Even(spedRight_->value());
        // The window's own values stay in preview pixels.
        job.CropUpView = PreviewMargin(job.CropTop, SourceSize(mUp), PreviewSize(mUp));
        job.CropLeftView = PreviewMargin(job.CropLeft, SourceSize(mLeft), PreviewSize(mLeft));
        job.CropDownView = PreviewMargin(job.CropBottom, SourceSize(mDown), PreviewSize(mDown));
        job.CropRightView = PreviewMargin(job.CropRight, SourceSize(mRight), PreviewSize(mRight));
        // An index of -1 leaves the job's zoom mode as it was.
        if (cmbZoom_->currentIndex() == 0) job.ZoomMode = "full";
        if (cmbZoom_->currentIndex() == 1) job.ZoomMode = "lbox";
        jobs_.RecordChanged(row_);  // the saved job list follows
    }
    accept();
}

void TfrmCrop::done(int result)
{
    // done runs for both accept and reject, so the repaint timer and the player stop however the
    // dialog closes.
    timer_->stop();
    preview_->Stop(true);
    QDialog::done(result);
}

}  // namespace quorvia::ui
