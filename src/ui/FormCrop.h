#pragma once
// The crop window: a rubber band over the playing, treated preview and four
// margin fields in step with it. The fields and the "Result:" size are in
// pixels of the source picture (even numbers once a field is left); the band
// shows them scaled into the picture area. "Ok" stores the source margins as
// the job's crop and, scaled back, the band's margins in preview pixels as
// the window's own values. Created anew each time it opens.
#include <QDialog>
#include <QImage>
#include <QRect>
#include <mutex>

#include "ui/JobPreviewPaint.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

namespace quorvia {
class TJobList;
}

namespace quorvia::ui {

class TPreviewTransport;
class TRubberBand;

// The rectangle a w x h picture takes when fitted into an area of the given
// size, centred, keeping its shape.
QRect FitPicture(int width, int height, int areaWidth, int areaHeight);
// A margin in preview pixels as source pixels: scaled when the sizes differ,
// rounded, made even by halving with truncation and doubling.
int32_t SourceMargin(int viewMargin, int sourceSize, int previewSize);
// A margin in source pixels as preview pixels, rounded.
int PreviewMargin(int sourceMargin, int sourceSize, int previewSize);

// The picture area: the last treated frame stretched into its fitted
// rectangle on sky blue.
class TCropPicture : public QWidget {
    Q_OBJECT
public:
    explicit TCropPicture(QWidget* parent = nullptr);
    void SetFitted(const QRect& rect) { fitted_ = rect; }
    // Any thread.
    void SetFrame(const BgrPicture& frame);
    QImage Frame() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect fitted_;
    mutable std::mutex lock_;
    QImage frame_;
};

class TfrmCrop : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 615;
    static constexpr int kHeight = 435;
    static constexpr int kAreaWidth = 370;
    static constexpr int kAreaHeight = 253;

    explicit TfrmCrop(TJobList& jobs, QWidget* parent = nullptr);
    ~TfrmCrop() override;

    TPreviewTransport& Preview() { return *preview_; }
    TRubberBand* Tracker() const { return tracker_; }
    TCropPicture* Picture() const { return imgPreview_; }
    // The picture rectangle (L0, T0, W, H) in picture-area coordinates.
    QRect PictureRect() const { return picture_; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowRow();
    void Opened();
    void TrackerChanged();
    void SpinChanged(QSpinBox* changed);
    void SpinLeft(QSpinBox* box);
    void PlaceTracker();
    void ShowResult();
    int SourceSize(int margin) const;
    int PreviewSize(int margin) const;
    void btnResetClick();
    void btnOkClick();

    TJobList& jobs_;
    int row_ = -1;
    QRect picture_;
    int last_[4] = {0, 0, 0, 0};  // up, left, down, right, in source pixels
    bool moving_ = false;
    bool noVideo_ = false;
    TJobPreviewPainter painter_;
    TPreviewTransport* preview_ = nullptr;

    TCropPicture* imgPreview_ = nullptr;
    TRubberBand* tracker_ = nullptr;
    QSpinBox* spedUp_ = nullptr;
    QSpinBox* spedLeft_ = nullptr;
    QSpinBox* spedDown_ = nullptr;
    QSpinBox* spedRight_ = nullptr;
    QComboBox* cmbZoom_ = nullptr;
    QLabel* lblSourceName_ = nullptr;
    QLabel* lblResult_ = nullptr;
    QPushButton* btnReset_ = nullptr;
    QPushButton* btnDefault_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QTimer* timer_ = nullptr;
};

}  // namespace quorvia::ui
