#pragma once
// The one player transport of the program: the player, its display, the
// position slider, play and pause, and the time and length labels, with the
// rules every preview shares: the thumb follows playback except while held
// and until a seek's pictures arrive, a release or key on the slider seeks to
// the picture at its time, and the end rewinds and pauses.
//
// The editing windows take the transport's own widgets (a selection slider,
// push buttons), whose enabled states it keeps, and paint every frame through
// Painter. The main window's preview hands it widgets it made and keeps the
// enabled states itself, as it also has a stopped state and more buttons.
#include <QObject>
#include <QString>
#include <functional>
#include <atomic>
#include <memory>
#include <string>

#include "player/FFPlayer.h"

class QAbstractButton;
class QLabel;
class QSlider;

namespace quorvia::ui {

class TFrameSinkWidget;
class TSelectionSlider;

struct TTransportWidgets {
    TFrameSinkWidget* Screen = nullptr;
    QSlider* Slider = nullptr;
    QAbstractButton* Play = nullptr;
    QAbstractButton* Pause = nullptr;
    QLabel* Time = nullptr;
    QLabel* Length = nullptr;
};

class TPreviewTransport : public QObject {
    Q_OBJECT
public:
    // The editing windows' transport: its widgets are created as children of
    // parent; the buttons play and pause.
    explicit TPreviewTransport(QWidget* parent);
    // Over widgets the owner made; the owner connects the buttons to Play and
    // Pause and keeps what is enabled.
    TPreviewTransport(QObject* parent, const TTransportWidgets& widgets);
    ~TPreviewTransport() override;

    TFFPlayer& Player() { return *player_; }
    TFrameSinkWidget* Screen() const { return widgets_.Screen; }
    // The editing windows' slider (nullptr over an owner's widgets).
    TSelectionSlider* Slider() const { return selection_; }
    QAbstractButton* PlayButton() const { return widgets_.Play; }
    QAbstractButton* PauseButton() const { return widgets_.Pause; }
    QLabel* TimeLabel() const { return widgets_.Time; }
    QLabel* LengthLabel() const { return widgets_.Length; }

    // Texts of the labels; the defaults are "Time:    " / "Duration:    "
    // followed by hh:mm:ss.mmm.
    std::function<QString(int64_t)> PositionText;
    std::function<QString(int64_t)> LengthText;
    // Runs on the video decoding thread for every frame while playing (the
    // editing windows' transport only).
    std::function<void(BgrPicture&)> Painter;
    // After a successful open, with the file's duration (user-interface thread).
    std::function<void(int64_t duration)> OnOpened;
    // The preview reached its end and was rewound.
    std::function<void()> OnEnded;
    // The file could not be opened or played (user-interface thread).
    std::function<void(const std::string& message)> OnFailed;

    // Loads the media libraries when needed and starts opening the file, to
    // play it not paused; false when the opening cannot start. OnOpened or
    // OnFailed follows.
    bool Open(const std::string& fileName);
    void Stop(bool wait);
    // Play resumes painting too: an ended preview starts again from the start.
    void Play();
    void Pause();
    int64_t Duration() const { return duration_; }
    // Picture size of the open file; -1 without video.
    int VideoWidth() const { return videoWidth_; }
    int VideoHeight() const { return videoHeight_; }
    bool Ended() const { return ended_.load(); }
    bool Paused() const { return paused_.load(); }
    // Shows the picture at the time (not the key picture before it), the
    // slider following; playing goes on from there.
    void SeekTo(int64_t time);
    // Slider position of a time, and time of a slider position.
    int SliderPositionOf(int64_t time) const;
    int64_t TimeOfSlider(int position) const;

private:
    void Connect();
    void FileOpened(int64_t duration, int videoWidth, int videoHeight, int& screenWidth, int& screenHeight);
    void PositionChanged(int64_t pts);
    void StateChanged(TPlayState state);
    void SeekToSlider();
    void SetButtons(bool playing);

    // Positions that land this far from a seek's target are older pictures.
    static constexpr int64_t kSeekLandingUs = 500000;
    static constexpr int kSeekWaitLimit = 50;

    std::unique_ptr<TFFPlayer> player_;
    TTransportWidgets widgets_;
    TSelectionSlider* selection_ = nullptr;
    const bool editing_;
    int64_t duration_ = 0;
    int videoWidth_ = -1, videoHeight_ = -1;
    bool dragging_ = false;
    // Positions are not shown after a stop or the end until the next open,
    // play or seek (events already posted would overwrite the reset labels).
    bool quiet_ = false;
    // A seek's target while its pictures have not arrived yet (-1: none),
    // and how many older positions came meanwhile.
    int64_t seekTarget_ = -1;
    int seekWaits_ = 0;
    std::atomic<bool> ended_{false};
    std::atomic<bool> paused_{false};
};

}  // namespace quorvia::ui
