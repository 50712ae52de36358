#pragma once
// A rubber-band rectangle laid over a picture: moved by dragging its inside,
// resized by its eight handles, nudged with the arrow keys (Shift + arrows
// move the right and bottom edges), always kept inside its bounds.
#include <QRect>
#include <QWidget>

namespace quorvia::ui {

class TRubberBand : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHandle = 6;
    static constexpr int kMinimum = 2;

    explicit TRubberBand(QWidget* parent = nullptr);

    // In parent coordinates; the band is moved inside when needed.
    void SetBounds(const QRect& bounds);
    QRect Bounds() const { return bounds_; }
    // Places the band (clamped to the bounds) without a Changed signal.
    void Place(const QRect& rect);

signals:
    void Pressed();
    // The user moved or resized the band.
    void Changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum THit { hNone = 0, hLeft = 1, hTop = 2, hRight = 4, hBottom = 8, hMove = 16 };
    int HitAt(const QPoint& p) const;
    QRect Clamped(QRect r, int edges) const;
    void UpdateCursor(int hit);

    QRect bounds_;
    int drag_ = hNone;
    QPoint pressAt_;
    QRect pressRect_;
};

}  // namespace quorvia::ui
