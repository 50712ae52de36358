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
#include <atomic>

namespace quorvia::ui {

TPreviewTransport::TPreviewTransport(QWidget* parent)
    : QObject(parent), player_(std::make_unique<TFFPlayer>(std::make_shared<TQtDispatcher>()))
{
    screen_ = new TFrameSinkWidget(parent);
    screen_->setObjectName(QStringLiteral("imgPreview"));
    slider_ = new TSelectionSlider(parent);
    slider_->setObjectName(QStringLiteral("trcPreview"));
    play_ = new QPushButton(parent);
    play_->setObjectName(QStringLiteral("imgbtnPlay"));
    play_->setIcon(parent->style()->standardIcon(QStyle::SP_MediaPlay));
    play_->setToolTip(QString::fromUtf8(kHintPlay));
    play_->setAccessibleName(QString::fromUtf8(kHintPlay));
    pause_ = new QPushButton(parent);
    pause_->setObjectName(QStringLiteral("imgbtnpause"));
    pause_->setIcon(parent->style()->standardIcon(QStyle::SP_MediaPause));
    pause_->setToolTip(QString::fromUtf8(kHintPausePlay));
    pause_->setAccessibleName(QString::fromUtf8(kHintPausePlay));
    play_->setEnabled(false);
    pause_->setEnabled(false);
    lblPTS_ = new QLabel(parent);
    lblPTS_->setObjectName(QStringLiteral("lblPTS"));
    lblLength_ = new QLabel(parent);
    lblLength_->setObjectName(QStringLiteral("lblLength"));

    PositionText = [](int64_t t) { return QString::fromUtf8(kPreviewTimePrefix) + EditTimeText(t); };
    LengthText = [](int64_t t) { return QString::fromUtf8(kPreviewDurationPrefix) + EditTimeText(t); };

    player_->SetOnFileOpen([this](TCustomPlayer*, int64_t duration, int vw, int vh, int& w, int& h) {
        FileOpened(duration, vw, vh, w, h);
    });
    player_->SetOnPosition([this](TCustomPlayer*, int64_t pts) { PositionChanged(pts); });
    player_->SetOnState([this](TCustomPlayer*, TPlayState state) { StateChanged(state); });
    player_->SetOnError([this](TCustomPlayer*, const std::string& message) {
        play_->setEnabled(false);
        pause_->setEnabled(false);
        if (OnFailed) OnFailed(message);
    });
    player_->SetOnHook([this](TCustomPlayer*, BgrPicture& picture, int64_t) {
        if (Painter && !ended_.load()) Painter(picture);
    });
    player_->SetHook(true);

    connect(play_, &QPushButton::clicked, this, &TPreviewTransport::PlayClick);
    connect(pause_, &QPushButton::clicked, this, &TPreviewTransport::PauseClick);
    connect(slider_, &QSlider::sliderPressed, this, [this] { dragging_ = true; });
    connect(slider_, &QSlider::sliderReleased, this, [this] {
        dragging_ = false;
        SeekToSlider();
    });
    // Keys and clicks on the groove move the slider without a drag.
    connect(slider_, &QSlider::actionTriggered, this, [this](int action) {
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

bool TPreviewTransport::Open(const std::string& fileName)
{
    if (!player_->AVLibLoaded() && !player_->LoadAVLib("")) return false;
    ended_ = false;
    paused_ = false;
    play_->setEnabled(false);
    pause_->setEnabled(false);
    // The window stays usable while the file opens; FileOpened or the error
    // event follows.
    return player_->BeginOpen(fileName, screen_, false);
}

void TPreviewTransport::Stop(bool wait)
{
    ended_ = true;
    player_->Stop(wait);
}

int TPreviewTransport::SliderPositionOf(int64_t time) const
{
    if (duration_ <= 0) return 0;
    return static_cast<int>(static_cast<int64_t>(slider_->maximum()) * time / duration_);
}

int64_t TPreviewTransport::TimeOfSlider(int position) const
{
    if (slider_->maximum() <= 0) return 0;
    return static_cast<int64_t>(static_cast<double>(position) / slider_->maximum() * static_cast<double>(duration_));
}

void TPreviewTransport::FileOpened(int64_t duration, int videoWidth, int videoHeight, int& screenWidth,
                                   int& screenHeight)
{
    videoWidth_ = videoWidth;
    videoHeight_ = videoHeight;
    screenWidth = screen_->width();
    screenHeight = screen_->height();
    duration_ = duration;
    lblLength_->setText(LengthText(duration));
    lblPTS_->setText(QString::fromUtf8(kPreviewTimeZero));
    const QSignalBlocker block(slider_);
    slider_->setTickPosition(QSlider::NoTicks);
    slider_->setMaximum(std::max(slider_->width(), 1));
    slider_->setSingleStep(1);
    slider_->setPageStep(std::max(slider_->width() / 10, 1));
    slider_->ClearSelection();
    slider_->setEnabled(duration > 0);
    slider_->setValue(0);
    pause_->setEnabled(true);
    play_->setEnabled(false);
    if (OnOpened) OnOpened(duration_);
}

void TPreviewTransport::PositionChanged(int64_t pts)
{
    lblPTS_->setText(PositionText(pts));
    if (!dragging_ && !slider_->isSliderDown()) {
        const QSignalBlocker block(slider_);
        slider_->setValue(SliderPositionOf(pts));
    }
}

void TPreviewTransport::StateChanged(TPlayState state)
{
    if (state != psEnd) return;
    {
        const QSignalBlocker block(slider_);
        slider_->setValue(0);
    }
    player_->Seek(kSeekAny, false, 0);
    player_->Pause();
    ended_ = true;
    paused_ = true;
    play_->setEnabled(true);
    pause_->setEnabled(false);
    if (OnEnded) OnEnded();
}

// Play resumes painting too: an ended preview starts again from the start.
void TPreviewTransport::PlayClick()
{
    ended_ = false;
    paused_ = false;
    player_->Resume();
    pause_->setEnabled(true);
    play_->setEnabled(false);
    slider_->setEnabled(duration_ > 0);
}

void TPreviewTransport::PauseClick()
{
    paused_ = true;
    player_->Pause();
    play_->setEnabled(true);
    pause_->setEnabled(false);
}

void TPreviewTransport::SeekTo(int64_t time)
{
    if (time < 0 || duration_ <= 0) return;
    {
        const QSignalBlocker block(slider_);
        slider_->setValue(SliderPositionOf(time));
    }
    player_->Seek(kSeekExact, false, time);
}

void TPreviewTransport::SeekToSlider()
{
    const int64_t target = TimeOfSlider(slider_->value());
    // The picture at the slider's time, not the key picture before it.
    if (target >= 0 && duration_ > 0) player_->Seek(kSeekExact, false, target);
}

}  // namespace quorvia::ui
