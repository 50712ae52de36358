/*
 * Drives one TFFPlayer for a preview and keeps a slider and two labels in step with it. The
 * player's open, position, state and error callbacks, set in Connect, land in FileOpened,
 * PositionChanged, StateChanged and OnFailed. The slider's press, release and actions lead to
 * SeekToSlider. In editing mode the transport creates its own widgets, paints each frame through
 * Painter and keeps its buttons' enabled states; over an owner's widgets it leaves the buttons to
 * the owner. The flags quiet_, seekTarget_ and ended_ decide which late positions and frames still
 * change what is shown.
 */
#include "ui/PreviewTransport.h"

#include "ui/EditWindowSupport.h"
#include "ui/FrameSinkWidget.h"
#include "ui/Messages.h"
#include "ui/QtDispatcher.h"
#include "ui/SelectionSlider.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <cstdlib>

namespace quorvia::ui {

namespace {

QPushButton* TransportButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const char* hint)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(QString::fromUtf8(hint));
    b->setAccessibleName(QString::fromUtf8(hint));
    // Disabled until a file has opened.
    b->setEnabled(false);
    return b;
}

TTransportWidgets EditingWidgets(QWidget* parent)
{
    TTransportWidgets w;
    w.Screen = new TFrameSinkWidget(parent);
    w.Screen->setObjectName(QStringLiteral("imgPreview"));
    w.Slider = new TSelectionSlider(parent);
    w.Slider->setObjectName(QStringLiteral("trcPreview"));
    w.Play = TransportButton(parent, "imgbtnPlay", QStyle::SP_MediaPlay, kHintPlay);
    w.Pause = TransportButton(parent, "imgbtnpause", QStyle::SP_MediaPause, kHintPausePlay);
    w.Time = new QLabel(parent);
    w.Time->setObjectName(QStringLiteral("lblPTS"));
    w.Length = new QLabel(parent);
    w.Length->setObjectName(QStringLiteral("lblLength"));
    return w;
}

}  // namespace

TPreviewTransport::TPreviewTransport(QWidget* parent)
    : QObject(parent), player_(std::make_unique<TFFPlayer>(std::make_shared<TQtDispatcher>())),
      widgets_(EditingWidgets(parent)), editing_(true)
{
    // The cast holds because EditingWidgets creates this slider as a TSelectionSlider.
    selection_ = static_cast<TSelectionSlider*>(widgets_.Slider);
    Connect();
    player_->SetOnHook([this](TCustomPlayer*, BgrPicture& picture, int64_t) {
        // ended_ is atomic because this runs on the decoding thread; after a stop or the end no
        // frame reaches Painter.
        if (Painter && !ended_.load()) Painter(picture);
    });
    player_->SetHook(true);
    connect(widgets_.Play, &QAbstractButton::clicked, this, &TPreviewTransport::Play);
    connect(widgets_.Pause, &QAbstractButton::clicked, this, &TPreviewTransport::Pause);
}

TPreviewTransport::TPreviewTransport(QObject* parent, const TTransportWidgets& widgets)
    : QObject(parent), player_(std::make_unique<TFFPlayer>(std::make_shared<TQtDispatcher>())), widgets_(widgets),
      editing_(false)
{
    Connect();
}

void TPreviewTransport::Connect()
{
    // Both constructors set these defaults, and the main preview replaces them afterwards.
    PositionText = [](int64_t t) { return QString::fromUtf8(kPreviewTimePrefix) + EditTimeText(t); };
    LengthText = [](int64_t t) { return QString::fromUtf8(kPreviewDurationPrefix) + EditTimeText(t); };

    player_->SetOnFileOpen([this](TCustomPlayer*, int64_t duration, int vw, int vh, int& w, int& h) {
        FileOpened(duration, vw, vh, w, h);
    });
    player_->SetOnPosition([this](TCustomPlayer*, int64_t pts) { PositionChanged(pts); });
    player_->SetOnState([this](TCustomPlayer*, TPlayState state) { StateChanged(state); });
    player_->SetOnError([this](TCustomPlayer*, const std::string& message) {
        // In editing mode a failed file leaves neither button usable.
        if (editing_) {
            widgets_.Play->setEnabled(false);
            widgets_.Pause->setEnabled(false);
        }
        if (OnFailed) OnFailed(message);
    });

    QSlider* slider = widgets_.Slider;
    connect(slider, &QSlider::sliderPressed, this, [this] { dragging_ = true; });
    connect(slider, &QSlider::sliderReleased, this, [this] {
        dragging_ = false;
        SeekToSlider();
    });
    // Keys, the wheel and clicks on the groove move the slider without a drag.
    connect(slider, &QSlider::actionTriggered, this, [this](int action) {
        // actionTriggered comes before the new value is applied, so the seek is queued to read the
        // value afterwards; SliderMove is left to the drag's release.
        if (action != QAbstractSlider::SliderMove && !dragging_)
            QMetaObject::invokeMethod(this, [this] { SeekToSlider(); }, Qt::QueuedConnection);
    });
}

TPreviewTransport::~TPreviewTransport()
{
    // Nothing of the playback reaches the window once the player is stopped;
    // events still posted find no handler.
    player_->ClearHandlers();
    player_->Stop(true);
}

void TPreviewTransport::SetButtons(bool playing)
{
    if (!editing_) return;
    widgets_.Play->setEnabled(!playing);
    widgets_.Pause->setEnabled(playing);
}

bool TPreviewTransport::Open(const std::string& fileName)
{
    // Returns false, with no flag changed, when the libraries cannot be loaded.
    if (!player_->AVLibLoaded() && !player_->LoadAVLib("")) return false;
    // Clearing the flags lets the new file's frames and positions through again.
    ended_ = false;
    paused_ = false;
    quiet_ = false;
    seekTarget_ = -1;
    if (editing_) {
        widgets_.Play->setEnabled(false);
        widgets_.Pause->setEnabled(false);
    }
    // The window stays usable while the file opens; FileOpened or the error
    // event follows.
    return player_->BeginOpen(fileName, widgets_.Screen, false);
}

void TPreviewTransport::Stop(bool wait)
{
    // ended_ stops painting and quiet_ ignores positions already on their way, so the reset labels
    // stay as they are.
    ended_ = true;
    quiet_ = true;
    seekTarget_ = -1;
    player_->Stop(wait);
}

int TPreviewTransport::SliderPositionOf(int64_t time) const
{
    if (duration_ <= 0) return 0;
    // E.g. with a 10 s duration and a maximum of 200, 2.5 s gives 50, and times past the end clamp
    // to 200.
    const double share = std::clamp(static_cast<double>(time) / static_cast<double>(duration_), 0.0, 1.0);
    return static_cast<int>(share * widgets_.Slider->maximum());
}

int64_t TPreviewTransport::TimeOfSlider(int position) const
{
    const int maximum = widgets_.Slider->maximum();
    if (maximum <= 0) return 0;
    // The inverse mapping: position 50 of 200 in a 10 s file gives 2.5 s.
    return static_cast<int64_t>(static_cast<double>(position) / maximum * static_cast<double>(duration_));
}

void TPreviewTransport::FileOpened(int64_t duration, int videoWidth, int videoHeight, int& screenWidth,
                                   int& screenHeight)
{
    videoWidth_ = videoWidth;
    videoHeight_ = videoHeight;
    // The out parameters tell the player to draw at the screen widget's size.
    screenWidth = widgets_.Screen->width();
    screenHeight = widgets_.Screen->height();
    duration_ = duration;
    widgets_.Length->setText(LengthText(duration));
    QSlider* slider = widgets_.Slider;
    {
        const QSignalBlocker block(slider);
        // One step per pixel of the slider's width and a page of a tenth of it; e.g. 300 pixels
        // gives a maximum of 300 and a page of 30.
        slider->setMaximum(std::max(slider->width(), 1));
        slider->setSingleStep(1);
        slider->setPageStep(std::max(slider->width() / 10, 1));
        slider->setValue(0);
    }
    if (editing_) {
        widgets_.Time->setText(QString::fromUtf8(kPreviewTimeZero));
        slider->setTickPosition(QSlider::NoTicks);
        selection_->ClearSelection();
        // Editing sliders stay disabled for a file without a duration.
        slider->setEnabled(duration > 0);
        SetButtons(true);
    }
    if (OnOpened) OnOpened(duration_);
}

void TPreviewTransport::PositionChanged(int64_t pts)
{
    if (quiet_) return;
    widgets_.Time->setText(PositionText(pts));
    // The thumb follows playback, except while the user holds it and until
    // the pictures of a seek arrive (the old ones would pull it back).
    if (seekTarget_ >= 0) {
        // E.g. after a seek to 10 s, a position of 3 s is skipped while one of 9.8 s lands; the
        // 50th far position is accepted anyway.
        if (std::llabs(pts - seekTarget_) > kSeekLandingUs && ++seekWaits_ < kSeekWaitLimit) return;
        seekTarget_ = -1;
    }
    if (duration_ > 0 && !dragging_ && !widgets_.Slider->isSliderDown()) {
        const QSignalBlocker block(widgets_.Slider);
        widgets_.Slider->setValue(SliderPositionOf(pts));
    }
}

void TPreviewTransport::StateChanged(TPlayState state)
{
    // Only the end state is handled: the file is rewound to 0 and paused rather than stopped, so
    // Play resumes from the start.
    if (state != psEnd) return;
    {
        const QSignalBlocker block(widgets_.Slider);
        widgets_.Slider->setValue(0);
    }
    seekTarget_ = -1;
    player_->Seek(kSeekAny, false, 0);
    player_->Pause();
    ended_ = true;
    paused_ = true;
    // quiet_ keeps positions still posted from the end off the reset label.
    quiet_ = true;
    widgets_.Time->setText(PositionText(0));
    SetButtons(false);
    if (OnEnded) OnEnded();
}

void TPreviewTransport::Play()
{
    ended_ = false;
    paused_ = false;
    quiet_ = false;
    // Resume also serves an ended preview, which StateChanged left paused at 0.
    player_->Resume();
    SetButtons(true);
    if (editing_) widgets_.Slider->setEnabled(duration_ > 0);
}

void TPreviewTransport::Pause()
{
    paused_ = true;
    player_->Pause();
    SetButtons(false);
}

void TPreviewTransport::SeekTo(int64_t time)
{
    if (time < 0 || duration_ <= 0) return;
    {
        const QSignalBlocker block(widgets_.Slider);
        // Unlike SeekToSlider, this moves the slider first, with its signals blocked.
        widgets_.Slider->setValue(SliderPositionOf(time));
    }
    quiet_ = false;
    // seekTarget_ and seekWaits_ make PositionChanged hold the thumb until the target's pictures
    // arrive.
    seekTarget_ = time;
    seekWaits_ = 0;
    player_->Seek(kSeekExact, false, time);
}

void TPreviewTransport::SeekToSlider()
{
    // Uses the slider's current value; it runs on release and, queued, after key, wheel and groove
    // actions.
    const int64_t target = TimeOfSlider(widgets_.Slider->value());
    // The picture at the slider's time, not the key picture before it.
    if (target < 0 || duration_ <= 0) return;
    quiet_ = false;
    seekTarget_ = target;
    seekWaits_ = 0;
    player_->Seek(kSeekExact, false, target);
}

}  // namespace quorvia::ui
