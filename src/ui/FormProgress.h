#pragma once
// The progress window shown while a batch runs: the current job's figures,
// a live picture of the frames being encoded, Pause/Resume/Cancel, a
// snapshot button and the two after-conversion choices. It is the batch
// driver's progress view. Modal for the user, but Show returns at once: the
// run's events keep arriving through the ordinary event loop.
#include "app/BgrPicture.h"
#include "jobs/BatchViews.h"

#include <QDialog>
#include <QImage>
#include <functional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace quorvia::ui {

// The live picture: a frame scaled to fit on the A6CAF0 background.
class TStatusLine;

class TPreviewImage : public QWidget {
public:
    static constexpr QRgb kBackground = 0xA6CAF0;
    explicit TPreviewImage(QWidget* parent = nullptr);
    void SetFrame(const QImage& frame);
    void Clear();
    const QImage& Frame() const { return frame_; }
    // Where a frame of this size is drawn: full width with equal bars at top
    // and bottom, or full height with equal bars left and right.
    static QRect FitRect(const QSize& frame, const QSize& area);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage frame_;
};

class TfrmProgress : public QDialog, public IProgressView {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 460;

    explicit TfrmProgress(QWidget* parent = nullptr);

    // The picture the engine reported last (locked while read).
    void SetPreviewSource(BgrPicture* source) { source_ = source; }
    // What the buttons do; the main window connects them to the driver.
    void SetActions(std::function<void()> pause, std::function<void()> resume, std::function<void()> cancel,
                    std::function<void()> snapshot);

    // IProgressView
    void Show() override;
    void Close() override;
    void SetPosition(int percent) override;
    void SetTexts(const TProgressTexts& texts) override;
    bool OpenFolderAfter() const override;
    bool ShutDownAfter() const override;

    // A line beside the buttons (where a snapshot went); cleared by Show.
    void ShowStatus(const QString& line);
    TStatusLine* StatusLine() const { return lblStatus_; }

    // Pause/Resume enabled states (also set from the main window's buttons).
    void SetPaused(bool paused);

    // The two pictures of a snapshot: the last frame, and the preview's content.
    bool CopyFullPicture(BgrPicture& out) const;
    void CopySmallPicture(BgrPicture& out) const;

    QPushButton* PauseButton() const { return btnPause_; }
    QPushButton* ResumeButton() const { return btnResume_; }
    QPushButton* CancelButton() const { return btnCancel_; }
    QToolButton* SnapshotButton() const { return btnSnapshot_; }
    QCheckBox* ShutDownBox() const { return chkShutDown_; }
    QCheckBox* OpenFolderBox() const { return chkOpenFolder_; }
    QProgressBar* Bar() const { return bar_; }
    TPreviewImage* Preview() const { return preview_; }
    QLabel* Value(int index) const { return values_[index]; }  // 0 time, 1 length, 2 size, 3 progress, 4 file

protected:
    void reject() override;

private:
    void TimerTick();

    BgrPicture* source_ = nullptr;
    std::function<void()> pause_, resume_, cancel_, snapshot_;
    bool closingByRun_ = false;
    bool cancelClicked_ = false;  // the Cancel button stops without a question

    TPreviewImage* preview_ = nullptr;
    QLabel* values_[5] = {};
    QProgressBar* bar_ = nullptr;
    QPushButton* btnPause_ = nullptr;
    QPushButton* btnResume_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QToolButton* btnSnapshot_ = nullptr;
    QCheckBox* chkShutDown_ = nullptr;
    QCheckBox* chkOpenFolder_ = nullptr;
    TStatusLine* lblStatus_ = nullptr;
    QTimer* timer_ = nullptr;
};

// A camera pictogram for snapshot buttons, drawn at the pixel ratio.
QIcon SnapshotIcon(qreal devicePixelRatio);

}  // namespace quorvia::ui
