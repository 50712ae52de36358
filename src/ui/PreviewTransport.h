#pragma once
// The playing preview of an editing window: the player, its display, the
// position slider, play and pause, and the time and length labels, with the
// rules the editing windows share (seek on slider release, rewind and pause
// at the end, play resumes). The window sets the frame painter (run on the
// player's video thread) and places the widgets.
#include <QObject>
#include <QString>
#include <functional>
#include <atomic>
#include <memory>
#include <string>

#include "player/FFPlayer.h"

class QLabel;
class QPushButton;

namespace quorvia::ui {

class TFrameSinkWidget;
class TSelectionSlider;

class TPreviewTransport : public QObject {
    Q_OBJECT
public:
    // Widgets are created as children of parent.
    explicit TPreviewTransport(QWidget* parent);
    ~TPreviewTransport() override;

    TFFPlayer& Player() { return *player_; }
    TFrameSinkWidget* Screen() const { return screen_; }
    TSelectionSlider* Slider() const { return slider_; }
    QPushButton* PlayButton() const { return play_; }
    QPushButton* PauseButton() const { return pause_; }
    QLabel* TimeLabel() const { return lblPTS_; }
    QLabel* LengthLabel() const { return lblLength_; }

    // Texts of the labels; the defaults are "Time:    " / "Duration:    "
    // followed by hh:mm:ss.mmm.
    std::function<QString(int64_t)> PositionText;
    std::function<QString(int64_t)> LengthText;
    // Runs on the video decoding thread for every frame while playing.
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
    void FileOpened(int64_t duration, int videoWidth, int videoHeight, int& screenWidth, int& screenHeight);
    void PositionChanged(int64_t pts);
    void StateChanged(TPlayState state);
    void PlayClick();
    void PauseClick();
    void SeekToSlider();

    std::unique_ptr<TFFPlayer> player_;
    TFrameSinkWidget* screen_ = nullptr;
    TSelectionSlider* slider_ = nullptr;
    QPushButton* play_ = nullptr;
    QPushButton* pause_ = nullptr;
    QLabel* lblPTS_ = nullptr;
    QLabel* lblLength_ = nullptr;
    int64_t duration_ = 0;
    int videoWidth_ = -1, videoHeight_ = -1;
    bool dragging_ = false;
    std::atomic<bool> ended_{false};
    std::atomic<bool> paused_{false};
};

}  // namespace quorvia::ui
