/*
 * Paints the shared selection box and the items of the parameter boxes.
 */
#include "ui/ItemPainting.h"

#include <QPainter>

namespace quorvia::ui {

void PaintSelection(QPainter& p, const QRect& rect, QColor fill, QColor frame)
{
    const QRect inner = rect.adjusted(2, 2, -2, -2);
    p.fillRect(inner, fill);
    p.save();
    p.setPen(frame);
    p.setBrush(Qt::NoBrush);
    // For a rect 100 pixels wide, the fill spans x 2..97. The one-pixel frame is drawn from the
    // fill grown back by one at the top-left, so it lands on x 1 and 98 and hugs the fill.
    p.drawRect(inner.adjusted(-1, -1, 0, 0));
    p.restore();
}

void TChoiceItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    // A selected item and a focused item get the same focus look.
    const bool focused = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    painter->fillRect(option.rect, Qt::white);
    if (focused) PaintFocusedItem(*painter, option.rect);
    const QRect text = option.rect.adjusted(3, 0, -3, 0);
    painter->setPen(option.state & QStyle::State_Enabled ? QColor(Qt::black) : QColor(0x808080));
    painter->setFont(option.font);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
}

QSize TChoiceItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // Rows are never shorter than the font height plus 6 pixels.
    s.setHeight(std::max(s.height(), option.fontMetrics.height() + 6));
    return s;
}

}  // namespace quorvia::ui
