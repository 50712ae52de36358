/*
 * Builds and runs the main window's preview: a fixed-size frame sink above position and length
 * labels, a seek slider, transport and snapshot buttons, a mute box and a volume slider.
 * TPreviewPanel hands its own widgets to a TPreviewTransport, which drives the player and updates
 * the slider and labels. The panel itself keeps the stopped, paused and pending-play flags and the
 * buttons' enabled states. Play goes from the job list's selected record to the transport, and the
 * transport's OnOpened and OnEnded callbacks come back into FileOpened and ResetToStopped. Volume
 * and mute are read from the settings at start and written back when the user changes them.
 */
#include "ui/PreviewPanel.h"

#include "jobs/SnapshotWriter.h"
#include "media/TextFormat.h"
#include "ui/SnapshotStatus.h"
#include "ui/FormProgress.h"
#include "ui/FrameSinkWidget.h"
#include "ui/Messages.h"
#include "ui/ProgramSettings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace quorvia::ui {
namespace {

// Makes a small flat tool button whose hint serves as both its tooltip and its accessible name.
QToolButton* MakeButton(QWidget* parent, const char* name, const char* hint, const QIcon& icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(QString::fromUtf8(hint));
    b->setAccessibleName(QString::fromUtf8(hint));
    b->setIcon(icon);
    b->setIconSize(QSize(16, 16));
    b->setAutoRaise(true);
    return b;
}

}  // namespace

QString PositionText(int64_t us)
{
    return QString::fromStdString(ClockText(us));
}

QString LengthText(int64_t us)
{
    // Negative lengths count as 0; e.g. 3725.4 s rounds to 3725 s and is split into 1 hour, 2
    // minutes and 5 seconds for kLengthFormat.
    const int64_t s = us < 0 ? 0 : std::llround(static_cast<double>(us) / 1e6);
    return QString::asprintf(kLengthFormat, static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                             static_cast<int>(s % 60));
}

// ---------------------------------------------------------------- seek slider

TSeekSlider::TSeekSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    // Tracking lets mouseMoveEvent show the time tooltip while no button is held.
    setMouseTracking(true);
}

int TSeekSlider::ValueAt(int x) const
{
    // Maps x proportionally across the whole width: with range 0..400 on a 200-pixel slider, x =
    // 50 gives 100.
    return QStyle::sliderValueFromPosition(minimum(), maximum(), x, width());
}

QString TSeekSlider::TimeTipAt(int x) const
{
    if (duration_ <= 0 || maximum() <= 0) return {};
    // The value's share of the range scales the duration: value 100 of 400 in a 60 s file shows 15
    // s.
    return PositionText(static_cast<int64_t>(static_cast<double>(ValueAt(x)) / maximum() * duration_));
}

void TSeekSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QSlider::mousePressEvent(event);
    // Setting the slider down emits sliderPressed, so the transport treats the click as a drag and
    // does not seek until the release.
    setSliderDown(true);
    setValue(ValueAt(event->position().toPoint().x()));
    event->accept();
}

void TSeekSlider::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    // Only a held slider follows the mouse; the tooltip is shown whether or not a button is down.
    if (isSliderDown()) setValue(ValueAt(x));
    const QString tip = TimeTipAt(x);
    if (!tip.isEmpty()) QToolTip::showText(event->globalPosition().toPoint(), tip, this);
    event->accept();
}

void TSeekSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isSliderDown()) return QSlider::mouseReleaseEvent(event);
    // The final value is set before setSliderDown(false), whose sliderReleased makes the transport
    // seek to it.
    setValue(ValueAt(event->position().toPoint().x()));
    setSliderDown(false);
    event->accept();
}

// ---------------------------------------------------------------- panel

TPreviewPanel::TPreviewPanel(TSurroundings surroundings, QWidget* parent)
    : QFrame(parent), env_(std::move(surroundings))
{
    setObjectName(QStringLiteral("pnlPlayer"));
    screen_ = new TFrameSinkWidget(this);
    screen_->setObjectName(QStringLiteral("pnlScreen"));
    screen_->setFixedSize(kScreenWidth, kScreenHeight);
    screen_->setAutoFillBackground(true);
    QPalette grey = screen_->palette();
    grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    screen_->setPalette(grey);

    lblPosition_ = new QLabel(QString::fromUtf8(kZeroTime), this);
    lblPosition_->setObjectName(QStringLiteral("lblPosition"));
    lblLength_ = new QLabel(QString::fromUtf8(kZeroTime), this);
    lblLength_->setObjectName(QStringLiteral("lblLength"));
    lblLength_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tbSeek_ = new TSeekSlider(this);
    tbSeek_->setObjectName(QStringLiteral("tbSeek"));
    tbSeek_->setFocusPolicy(Qt::NoFocus);

    QStyle* st = style();
    btnPlay_ = MakeButton(this, "btnPlay", kHintPlay, st->standardIcon(QStyle::SP_MediaPlay));
    btnPause_ = MakeButton(this, "btnPausePlay", kHintPausePlay, st->standardIcon(QStyle::SP_MediaPause));
    btnStop_ = MakeButton(this, "btnStopPlay", kHintStopPlay, st->standardIcon(QStyle::SP_MediaStop));
    btnSnapshot_ = MakeButton(this, "btnCapture", kHintCapture, SnapshotIcon(devicePixelRatioF()));
    chkMute_ = new QCheckBox(QString::fromUtf8(kChkMute), this);
    chkMute_->setObjectName(QStringLiteral("chkMute"));
    tbVolume_ = new QSlider(Qt::Horizontal, this);
    tbVolume_->setObjectName(QStringLiteral("tbVolume"));
    tbVolume_->setRange(0, kMaxAudioVolume);
    tbVolume_->setPageStep(16);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(screen_, 0, Qt::AlignHCenter);
    auto* times = new QHBoxLayout;
    times->addWidget(lblPosition_);
    times->addStretch(1);
    times->addWidget(lblLength_);
    column->addLayout(times);
    column->addWidget(tbSeek_);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(1);
    for (QToolButton* b : {btnPlay_, btnPause_, btnStop_, btnSnapshot_}) controls->addWidget(b);
    controls->addSpacing(6);
    controls->addWidget(chkMute_);
    controls->addWidget(tbVolume_, 1);
    column->addLayout(controls);
    column->addStretch(1);

    // The transport works over the panel's widgets in its non-editing mode, so it leaves these
    // buttons alone and SetButtons here decides what is enabled.
    transport_ = new TPreviewTransport(this, {screen_, tbSeek_, btnPlay_, btnPause_, lblPosition_, lblLength_});
    // Replaces the transport's default label texts with the main window's formats.
    transport_->PositionText = PositionText;
    transport_->LengthText = LengthText;
    transport_->OnOpened = [this](int64_t duration) { FileOpened(duration); };
    transport_->OnEnded = [this] { ResetToStopped(); };

    // Volume and mute as stored; a volume outside the slider's range gives the middle.
    int volume = ReadSettingInteger(kKeyVolume, 0);
    if (volume < 0 || volume > kMaxAudioVolume) volume = 64;
    tbVolume_->setValue(volume);
    chkMute_->setChecked(ReadSettingInteger(kKeyMute, 0) == 1);
    // The player gets the stored values at once, before any file is opened.
    Player().SetAudioVolume(volume);
    Player().SetMute(chkMute_->isChecked());

    connect(btnPlay_, &QToolButton::clicked, this, &TPreviewPanel::Play);
    connect(btnPause_, &QToolButton::clicked, this, &TPreviewPanel::Pause);
    connect(btnStop_, &QToolButton::clicked, this, &TPreviewPanel::StopPreview);
    connect(btnSnapshot_, &QToolButton::clicked, this, &TPreviewPanel::Snapshot);
    connect(tbVolume_, &QSlider::valueChanged, this, &TPreviewPanel::VolumeChanged);
    connect(chkMute_, &QCheckBox::clicked, this, &TPreviewPanel::MuteClicked);
    // The filter stores the volume on release only, not at each valueChanged step.
    tbVolume_->installEventFilter(this);
    SetButtons(TButtons::Stopped);
}

// Deleting the transport in the body stops the player while screen_ and the labels, also children
// of this panel, still exist.
TPreviewPanel::~TPreviewPanel()
{
    // The sink outlives the playback; no event may reach a half-destroyed panel.
    delete transport_;
}

void TPreviewPanel::SetButtons(TButtons state)
{
    // Stopped leaves only Play usable, Playing enables everything but Play, and Paused enables
    // everything but Pause.
    btnPlay_->setEnabled(state != TButtons::Playing);
    btnPause_->setEnabled(state == TButtons::Playing);
    btnStop_->setEnabled(state != TButtons::Stopped);
    btnSnapshot_->setEnabled(state != TButtons::Stopped);
    tbSeek_->setEnabled(state != TButtons::Stopped);
}

void TPreviewPanel::Play()
{
    // A paused preview resumes in place without reopening the file.
    if (paused_) {
        paused_ = stopped_ = false;
        SetButtons(TButtons::Playing);
        transport_->Play();
        return;
    }
    // A library that fails to load only logs the player's message and leaves every flag unchanged.
    if (!Player().AVLibLoaded() && !Player().LoadAVLib(kLibAVFolder)) {
        if (env_.Log) env_.Log(QString::fromStdString(Player().LastErrMsg()));
        return;
    }
    TJobList& jobs = *env_.Jobs;
    // With no jobs the Add routine runs, and FilesAdded starts the deferred play once files
    // arrive.
    if (jobs.Empty()) {
        playPending_ = true;
        if (env_.Add) env_.Add();
        return;
    }
    // Without a selection the first job is selected and focused, so OpenSelected finds a record.
    if (jobs.SelectedIndex() < 0) {
        jobs.Select(0);
        jobs.SetFocused(0);
    }
    OpenSelected();
}

// A file the player cannot open still leaves the playing states: stop
// returns from there.
void TPreviewPanel::OpenSelected()
{
    const TlvFilesRecord* record = env_.Jobs->SelectedRecord();
    if (!record) return;
    const std::string source = record->SourceFile;
    transport_->Open(source);
    // The buttons switch to Playing right away, before the transport reports the file as opened or
    // failed.
    paused_ = stopped_ = false;
    tbSeek_->setEnabled(true);
    SetButtons(TButtons::Playing);
}

void TPreviewPanel::FilesAdded()
{
    if (!playPending_) return;
    // The pending flag is cleared even when the list is still empty, so no later call starts play
    // for this request.
    playPending_ = false;
    if (!env_.Jobs->Empty()) Play();
}

void TPreviewPanel::Pause()
{
    // A second pause is ignored, so the transport is not paused twice.
    if (paused_) return;
    transport_->Pause();
    paused_ = true;
    stopped_ = false;
    SetButtons(TButtons::Paused);
}

void TPreviewPanel::StopPreview()
{
    // An already stopped preview skips the transport; otherwise the transport is stopped with
    // waiting requested before the labels are reset.
    if (!stopped_) {
        transport_->Stop(true);
        ResetToStopped();
    }
    // Nothing playing shows nothing, not the last picture.
    screen_->Clear();
}

// Also the transport's OnEnded handler. After the end the transport sits paused at the start, but
// stopped_ is set and paused_ cleared here, so the next Play reopens the selected file instead of
// resuming.
void TPreviewPanel::ResetToStopped()
{
    tbSeek_->setValue(0);
    stopped_ = true;
    paused_ = false;
    SetButtons(TButtons::Stopped);
    lblPosition_->setText(QString::fromUtf8(kZeroTime));
    lblLength_->setText(QString::fromUtf8(kZeroTime));
}

void TPreviewPanel::TogglePlay()
{
    if (stopped_ || paused_) Play();
    else Pause();
}

void TPreviewPanel::FileOpened(int64_t duration)
{
    // Logs the duration in seconds and the picture size, which is -1 x -1 for a file without
    // video.
    if (env_.Log)
        env_.Log(QString::asprintf(kFileOpenedLine, static_cast<double>(duration) / 1e6, transport_->VideoWidth(),
                                   transport_->VideoHeight()));
    tbSeek_->setTickInterval(1);
    tbSeek_->SetDuration(duration);
    // The thumb only means something when there is a length to move along.
    tbSeek_->setStyleSheet(duration > 0 ? QString() : QStringLiteral("QSlider::handle { background: transparent; }"));
}

void TPreviewPanel::VolumeChanged(int value)
{
    // Only the player is told here; eventFilter writes the setting.
    Player().SetAudioVolume(value);
}

void TPreviewPanel::MuteClicked(bool checked)
{
    Player().SetMute(checked);
    WriteSettingInteger(kKeyMute, checked ? 1 : 0);
}

// The volume is stored when the mouse button is released on the slider, and
// after keys moved it.
bool TPreviewPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tbVolume_ && (event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease))
        WriteSettingInteger(kKeyVolume, tbVolume_->value());
    // The event is passed on, so the slider still handles it.
    return QFrame::eventFilter(watched, event);
}

void TPreviewPanel::keyPressEvent(QKeyEvent* event)
{
    // Only a plain Space toggles; with a modifier, or for any other key, QFrame handles the key.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        TogglePlay();
        return;
    }
    QFrame::keyPressEvent(event);
}

void TPreviewPanel::Snapshot()
{
    const BgrPicture& shown = Player().CurrentFrame();
    // A frame of zero width means none has been shown yet, and nothing is written.
    if (shown.Width() <= 0) return;
    BgrPicture full;
    // Works on a copy, and the QImage below wraps full's pixels without copying them.
    full.CopyFrom(shown);
    const QImage wrapped(full.Data(), full.Width(), full.Height(), full.Stride(), QImage::Format_BGR888);
    // The small picture fits the preview area and keeps the picture's shape.
    const QImage fitted = wrapped.scaled(kScreenWidth, kScreenHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_BGR888);
    // E.g. a 1920 x 1080 frame fits as 243 x 136; the BGR888 conversion gives the 3 bytes per
    // pixel that the copy below relies on.
    BgrPicture small(fitted.width(), fitted.height());
    // Copied line by line because QImage pads its lines, so its stride can differ from small's.
    for (int y = 0; y < fitted.height(); ++y)
        std::memcpy(small.ScanLine(y), fitted.constScanLine(y), static_cast<size_t>(fitted.width()) * 3);
    std::vector<std::string> written;
    // The status line lists the written files when there are any, and a non-empty returned folder
    // is opened.
    const std::string folder = WriteSnapshots(full, small, *env_.Settings, *env_.Prompts, &written);
    if (!written.empty() && env_.Status) env_.Status(SnapshotSavedText(written));
    if (!folder.empty() && env_.OpenFolder) env_.OpenFolder(folder);
}

}  // namespace quorvia::ui
