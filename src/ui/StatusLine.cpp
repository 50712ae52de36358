/*
 * Keeps the whole line in line_ and shows a copy with its middle left out, which Fit recomputes on
 * each Show and each resize; a single-shot timer clears the line.
 */
#include "ui/StatusLine.h"

#include <QTimer>

namespace quorvia::ui {

TStatusLine::TStatusLine(QWidget* parent) : QLabel(parent)
{
    // Ignored: a long path never widens the window or pushes the buttons.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &TStatusLine::Clear);
}

void TStatusLine::Show(const QString& line, int shownMs)
{
    line_ = line;
    setToolTip(line);
    Fit();
    // Stopping the timer on 0 keeps an earlier line's pending timeout from clearing this one.
    if (shownMs > 0)
        timer_->start(shownMs);
    else
        timer_->stop();
}

void TStatusLine::Clear()
{
    timer_->stop();
    line_.clear();
    setToolTip({});
    clear();
}

void TStatusLine::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    Fit();
}

void TStatusLine::Fit() { setText(fontMetrics().elidedText(line_, Qt::ElideMiddle, contentsRect().width())); }

}  // namespace quorvia::ui
