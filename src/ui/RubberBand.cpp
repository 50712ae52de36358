/*
 * Implements a rectangle widget that the user moves, resizes by handles, or nudges by keys, kept
 * inside bounds in parent coordinates. A press records the hit zone, the global press point and
 * the starting geometry. Each move rebuilds the rectangle from those starting values plus the
 * total offset, then clamps it. Changed is emitted only when the geometry really changes.
 */
#include "ui/RubberBand.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace quorvia::ui {

TRubberBand::TRubberBand(QWidget* parent) : QWidget(parent)
{
    // No background is filled before paintEvent, which draws only the outline and the handles.
    setObjectName(QStringLiteral("RectTracker"));
    setFocusPolicy(Qt::StrongFocus);
    // Tracking lets hover, with no button held, update the cursor.
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TRubberBand::SetBounds(const QRect& bounds)
{
    bounds_ = bounds;
    // Re-clamps the current geometry against the new bounds.
    Place(geometry());
}

void TRubberBand::Place(const QRect& rect)
{
    // Clamped as a move: the size shrinks only when it exceeds the bounds, and the band shifts
    // inside.
    setGeometry(Clamped(rect, hMove));
}

// Moving keeps the size and shifts the band inside; resizing an edge stops
// it at the bounds and at the minimum size.
QRect TRubberBand::Clamped(QRect r, int edges) const
{
    // Empty bounds mean no constraint.
    if (bounds_.isEmpty()) return r;
    if (edges & hMove) {
        r.setWidth(std::clamp(r.width(), kMinimum, bounds_.width()));
        r.setHeight(std::clamp(r.height(), kMinimum, bounds_.height()));
        // With bounds 0..99 and a band 30 wide at left 90, left becomes 99-30+1 = 70.
        r.moveLeft(std::clamp(r.left(), bounds_.left(), bounds_.right() - r.width() + 1));
        r.moveTop(std::clamp(r.top(), bounds_.top(), bounds_.bottom() - r.height() + 1));
        return r;
    }
    // Each dragged edge stays between its bound and kMinimum from the opposite edge: left 50,
    // right 60, dragged to 65 stops at 59.
    if (edges & hLeft) r.setLeft(std::clamp(r.left(), bounds_.left(), r.right() - kMinimum + 1));
    if (edges & hRight) r.setRight(std::clamp(r.right(), r.left() + kMinimum - 1, bounds_.right()));
    if (edges & hTop) r.setTop(std::clamp(r.top(), bounds_.top(), r.bottom() - kMinimum + 1));
    if (edges & hBottom) r.setBottom(std::clamp(r.bottom(), r.top() + kMinimum - 1, bounds_.bottom()));
    return r;
}

int TRubberBand::HitAt(const QPoint& p) const
{
    // Handle zones are kHandle pixels deep. A side counts only near its middle and a corner where
    // two zones meet; in 100x100, (2,50) hits hLeft, while (2,20) gives hMove.
    int hit = hNone;
    const int w = width(), h = height();
    const bool middleX = std::abs(p.x() - w / 2) <= kHandle / 2;
    const bool middleY = std::abs(p.y() - h / 2) <= kHandle / 2;
    const bool left = p.x() < kHandle, right = p.x() >= w - kHandle;
    const bool top = p.y() < kHandle, bottom = p.y() >= h - kHandle;
    if ((left || right) && (top || bottom || middleY)) hit |= left ? hLeft : hRight;
    if ((top || bottom) && (left || right || middleX)) hit |= top ? hTop : hBottom;
    return hit ? hit : hMove;
}

void TRubberBand::UpdateCursor(int hit)
{
    switch (hit) {
    case hLeft: case hRight: setCursor(Qt::SizeHorCursor); break;
    case hTop: case hBottom: setCursor(Qt::SizeVerCursor); break;
    // Top-left and bottom-right share the falling diagonal cursor.
    case hLeft | hTop: case hRight | hBottom: setCursor(Qt::SizeFDiagCursor); break;
    case hRight | hTop: case hLeft | hBottom: setCursor(Qt::SizeBDiagCursor); break;
    default: setCursor(Qt::SizeAllCursor); break;
    }
}

void TRubberBand::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A white solid line under a black dotted one keeps the outline visible on light and dark
    // pictures.
    p.setPen(QPen(Qt::white, 1, Qt::SolidLine));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const int w = width(), h = height(), s = kHandle;
    // A 3x3 grid without its centre gives the eight handles.
    for (int x : {0, w / 2 - s / 2, w - s})
        for (int y : {0, h / 2 - s / 2, h - s}) {
            if (x == w / 2 - s / 2 && y == h / 2 - s / 2) continue;
            p.fillRect(QRect(x, y, s, s), Qt::black);
            p.fillRect(QRect(x + 1, y + 1, s - 2, s - 2), Qt::white);
        }
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
        // The focus outline sits inside the handles.
        p.drawRect(rect().adjusted(s, s, -s - 1, -s - 1));
    }
}

void TRubberBand::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    drag_ = HitAt(event->position().toPoint());
    // The global press point is the fixed reference, so the band's own movement during a drag does
    // not shift it.
    pressAt_ = event->globalPosition().toPoint();
    pressRect_ = geometry();
    emit Pressed();
}

void TRubberBand::mouseMoveEvent(QMouseEvent* event)
{
    // Without a drag a move only updates the cursor.
    if (drag_ == hNone) {
        UpdateCursor(HitAt(event->position().toPoint()));
        return;
    }
    const QPoint d = event->globalPosition().toPoint() - pressAt_;
    QRect r = pressRect_;
    // Built from pressRect_ each time, so clamping never accumulates across moves.
    if (drag_ & hMove) r.translate(d);
    if (drag_ & hLeft) r.setLeft(r.left() + d.x());
    if (drag_ & hRight) r.setRight(r.right() + d.x());
    if (drag_ & hTop) r.setTop(r.top() + d.y());
    if (drag_ & hBottom) r.setBottom(r.bottom() + d.y());
    r = Clamped(r, drag_);
    if (r != geometry()) {
        setGeometry(r);
        emit Changed();
    }
}

void TRubberBand::mouseReleaseEvent(QMouseEvent* event)
{
    // Only the left release ends a drag.
    if (event->button() == Qt::LeftButton) drag_ = hNone;
    QWidget::mouseReleaseEvent(event);
}

void TRubberBand::keyPressEvent(QKeyEvent* event)
{
    int dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    default: return QWidget::keyPressEvent(event);
    }
    QRect r = geometry();
    int edges = hMove;
    // Shift grows or shrinks from the right and bottom edges; plain arrows move by one pixel.
    if (event->modifiers() & Qt::ShiftModifier) {
        r.setRight(r.right() + dx);
        r.setBottom(r.bottom() + dy);
        edges = hRight | hBottom;
    } else {
        r.translate(dx, dy);
    }
    r = Clamped(r, edges);
    if (r != geometry()) {
        setGeometry(r);
        emit Changed();
    }
}

}  // namespace quorvia::ui
