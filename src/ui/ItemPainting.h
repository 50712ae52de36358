#pragma once
// The selection look shared by the owner-drawn lists (profile picker,
// parameter boxes, job list): a fill shrunk by 2 pixels and a frame grown by
// 1 pixel again.
#include <QColor>
#include <QRect>
#include <QStyledItemDelegate>

class QPainter;

namespace quorvia::ui {

inline constexpr QRgb kFocusFill = 0xB9CCEC;
inline constexpr QRgb kFocusFrame = 0x7AA0DA;
inline constexpr QRgb kSelectedFill = 0xE5ECF8;
inline constexpr QRgb kSelectedFrame = 0x98B5E2;

void PaintSelection(QPainter& p, const QRect& rect, QColor fill, QColor frame);
// The item under the focus.
inline void PaintFocusedItem(QPainter& p, const QRect& rect) { PaintSelection(p, rect, kFocusFill, kFocusFrame); }

// Items of the parameter boxes: the focused item as above, others white,
// black text inset by 3 pixels on one line, cut with an ellipsis.
class TChoiceItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace quorvia::ui
