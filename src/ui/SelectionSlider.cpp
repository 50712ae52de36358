/*
 * Implements a horizontal QSlider that paints a translucent highlight band over its groove after
 * the normal slider painting. Values are mapped to pixels with the style's groove and handle
 * rectangles.
 */
#include "ui/SelectionSlider.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace quorvia::ui {

TSelectionSlider::TSelectionSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void TSelectionSlider::SetSelection(int start, int end)
{
    // An unchanged range causes no repaint.
    if (start == selStart_ && end == selEnd_) return;
    selStart_ = start;
    selEnd_ = end;
    update();
}

void TSelectionSlider::paintEvent(QPaintEvent* event)
{
    QSlider::paintEvent(event);
    // Nothing is drawn for an empty or reversed range, or a slider with no span.
    if (selStart_ >= selEnd_ || maximum() <= minimum()) return;
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    // Maps values to handle centres: a groove of 200 and a handle of 20 give a span of 180,
    // placing the minimum at 10 and the maximum at 190.
    const int span = groove.width() - handle.width();
    const auto x = [&](int v) {
        return groove.left() + handle.width() / 2 +
               QStyle::sliderPositionFromValue(minimum(), maximum(), v, span);
    };
    QPainter p(this);
    QColor band = palette().color(QPalette::Highlight);
    band.setAlpha(150);
    // The band is 6 pixels high, centred on the groove.
    const int top = groove.center().y() - 3;
    p.fillRect(QRect(QPoint(x(selStart_), top), QPoint(x(selEnd_), top + 6)), band);
}

}  // namespace quorvia::ui
