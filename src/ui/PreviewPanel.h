#pragma once
// The main window's preview: the player plays the selected job's source into
// a 243 x 171 frame sink, with the position and length labels, a seek slider,
// play/pause/stop, snapshots, "Mute" and a volume slider. The window around
// it supplies the job list, the log, the "Add" routine and the prompts.
#include "app/IniFile.h"
#include "jobs/JobList.h"
#include "jobs/JobPrompts.h"
#include "player/FFPlayer.h"
#include "ui/PreviewTransport.h"

#include <QFrame>
#include <QSlider>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QToolButton;

namespace quorvia::ui {

class TFrameSinkWidget;

// Position as "hh:mm:ss.mmm" (hours without limit).
QString PositionText(int64_t us);
// Length rounded to whole seconds as "h:mm:ss"; negative shows "0:00:00".
QString LengthText(int64_t us);

// A seek slider that sets its value where the mouse is (not page steps),
// is down while the left button holds it (the transport seeks on its
// release), and shows the time under the mouse as a tooltip.
class TSeekSlider : public QSlider {
    Q_OBJECT
public:
    explicit TSeekSlider(QWidget* parent = nullptr);
    void SetDuration(int64_t us) { duration_ = us; }
    // Slider value under a widget x position, and the tooltip shown there.
    int ValueAt(int x) const;
    QString TimeTipAt(int x) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int64_t duration_ = 0;
};

class TPreviewPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kScreenWidth = 243;
    static constexpr int kScreenHeight = 171;

    struct TSurroundings {
        TJobList* Jobs = nullptr;
        TIniFile* Settings = nullptr;
        IJobPrompts* Prompts = nullptr;
        std::function<void(const QString&)> Log;  // a line for mmoLog
        std::function<void()> Add;                // the "Add" routine
        std::function<void(const std::string&)> OpenFolder;
        std::function<void(const QString&)> Status;  // a line for the status bar
    };

    TPreviewPanel(TSurroundings surroundings, QWidget* parent = nullptr);
    ~TPreviewPanel() override;

    void Play();
    void Pause();
    // Preview stop: also called before editing windows, on an emptied list
    // and at the start of a batch.
    void StopPreview();
    void Snapshot();
    // Space: play when stopped or paused, otherwise pause.
    void TogglePlay();
    // After "Add": a pending play starts now.
    void FilesAdded();

    bool Stopped() const { return stopped_; }
    bool PausedFlag() const { return paused_; }
    bool PlayPending() const { return playPending_; }
    int64_t Duration() const { return transport_->Duration(); }
    TFFPlayer& Player() { return transport_->Player(); }
    TFrameSinkWidget* Screen() const { return screen_; }
    TSeekSlider* SeekSlider() const { return tbSeek_; }
    QSlider* VolumeSlider() const { return tbVolume_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class TButtons { Stopped, Playing, Paused };
    void SetButtons(TButtons state);
    void OpenSelected();
    void ResetToStopped();
    void FileOpened(int64_t duration);
    void VolumeChanged(int value);
    void MuteClicked(bool checked);
    bool eventFilter(QObject* watched, QEvent* event) override;

    TSurroundings env_;
    TPreviewTransport* transport_ = nullptr;
    bool stopped_ = true;
    bool paused_ = false;
    bool playPending_ = false;

    TFrameSinkWidget* screen_ = nullptr;
    QLabel* lblPosition_ = nullptr;
    QLabel* lblLength_ = nullptr;
    TSeekSlider* tbSeek_ = nullptr;
    QToolButton* btnPlay_ = nullptr;
    QToolButton* btnPause_ = nullptr;
    QToolButton* btnStop_ = nullptr;
    QToolButton* btnSnapshot_ = nullptr;
    QCheckBox* chkMute_ = nullptr;
    QSlider* tbVolume_ = nullptr;
};

}  // namespace quorvia::ui
