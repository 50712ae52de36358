/*
 * Draws and drives the job list. TJobListDelegate paints each cell with its check box, mark badges
 * and elided text. TJobListView lays out the columns, paints rows from TJobList's own selection
 * and focus marks, and passes local files dropped on it out through FilesDropped. Selection
 * travels both ways: currentChanged writes Qt's current row into the list, and SyncFromList writes
 * the list's row back into Qt's selection model, with syncing_ stopping each from bouncing into
 * the other.
 */
#include "ui/JobListView.h"

#include "jobs/JobList.h"

#include "ui/ItemPainting.h"
#include "ui/JobListModel.h"
#include "ui/Skins.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStringList>
#include <QUrl>

namespace quorvia::ui {
namespace {
// Remembered widths outside these are not taken.
constexpr int kMinColumnWidth = 30;
constexpr int kMaxColumnWidth = 4000;
}  // namespace

// ---------------------------------------------------------------- delegate

QRect TJobListDelegate::CheckRect(const QRect& cell)
{
    // The box sits 4 pixels in from the cell's left and is centred vertically. The division rounds
    // down, so an odd leftover puts the extra pixel below the box.
    return QRect(cell.left() + 4, cell.top() + (cell.height() - kCheckSize) / 2, kCheckSize, kCheckSize);
}

void TJobListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // save and restore keep the font, pen, brush and render hints set here from leaking into the
    // next cell the view paints.
    painter->save();
    QRect text = option.rect.adjusted(4, 0, -4, 0);
    const QVariant check = index.data(Qt::CheckStateRole);
    if (check.isValid()) {
        const QRect box = CheckRect(option.rect);
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->fillRect(box, Qt::white);
        painter->setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        // The 2-pixel pen straddles the path, so drawing it one pixel inside keeps the whole
        // border within the box.
        painter->drawRect(box.adjusted(1, 1, -1, -1));
        if (check.toInt() == Qt::Checked) {
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // The tick runs from a point on the left at about mid-height down to b near the
            // bottom, then up to c at the top right. Antialiasing is on only for these diagonal
            // strokes, not for the square border.
            const QPointF a(box.left() + 3.0, box.top() + box.height() * 0.52);
            const QPointF b(box.left() + box.width() * 0.42, box.bottom() - 3.0);
            const QPointF c(box.right() - 2.5, box.top() + 3.0);
            painter->drawLine(a, b);
            painter->drawLine(b, c);
        }
        // The text starts 5 pixels past the check box.
        text.setLeft(box.right() + 5);
    }
    // The marks of a job that trims, crops or treats the picture, at the
    // cell's right end.
    const QString marks = index.data(TJobListModel::kMarksRole).toString();
    if (!marks.isEmpty()) {
        QFont small = option.font;
        small.setBold(true);
        // A font sized in pixels reports pointSizeF as -1, so the 6-point floor covers that case
        // too.
        small.setPointSizeF(std::max(6.0, option.font.pointSizeF() * 0.75));
        painter->setFont(small);
        // A badge is kMarkSize square, but never taller than the row less 4 pixels.
        const int side = std::min(kMarkSize, option.rect.height() - 4);
        int right = option.rect.right() - 3;
        // Badges are laid right to left from the last letter, so the string reads in order. For
        // "TC", C is drawn at the right edge and T 3 pixels to its left.
        for (int i = static_cast<int>(marks.size()) - 1; i >= 0; --i) {
            const QRect badge(right - side + 1, option.rect.top() + (option.rect.height() - side) / 2, side, side);
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(Qt::NoPen);
            painter->setBrush(option.palette.color(QPalette::Highlight));
            painter->drawRoundedRect(badge, 3, 3);
            painter->setPen(Qt::white);
            painter->drawText(badge, Qt::AlignCenter, marks.mid(i, 1));
            right = badge.left() - 3;
        }
        // The text ends 2 pixels before the leftmost badge but never left of its own start, so a
        // crowded cell gets zero width rather than a negative one.
        text.setRight(std::max(text.left(), right - 2));
    }
    painter->setPen(Qt::black);
    painter->setFont(option.font);
    // Paths lose their middle, so that the file name stays in sight.
    const bool path = index.column() == jcSource || index.column() == jcDestinationFile;
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      option.fontMetrics.elidedText(index.data().toString(), path ? Qt::ElideMiddle : Qt::ElideRight,
                                                    text.width()));
    painter->restore();
}

QSize TJobListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // The height ignores the base hint: it is the font height plus 6, but at least 20, and
    // setUniformRowHeights applies it to every row.
    s.setHeight(std::max(20, option.fontMetrics.height() + 6));
    return s;
}

bool TJobListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    // Only checkable cells react. A left-button release must land inside the box, so a click
    // elsewhere in the cell only selects; Space also toggles.
    if (!(index.flags() & Qt::ItemIsUserCheckable)) return false;
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !CheckRect(option.rect).contains(mouse->position().toPoint()))
            return false;
    } else if (event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Space) return false;
    } else {
        return false;
    }
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // The flip goes through the model's setData, which writes it into TJobList.
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

// ---------------------------------------------------------------- view

TJobListView::TJobListView(TJobListModel& model, QWidget* parent) : QTreeView(parent), model_(model)
{
    setObjectName(QStringLiteral("lvFiles"));
    setModel(&model_);
    setItemDelegate(new TJobListDelegate(this));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    // The view never starts drags; dragEnterEvent and dropEvent below decide which drops are
    // taken.
    setDragDropMode(QAbstractItemView::DropOnly);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    BuildColumns();
    connect(&model_, &TJobListModel::ListSelectionChanged, this, &TJobListView::SyncFromList);
    // When the list gets its first row, the columns are built again, which re-applies remembered
    // or default widths and refits them.
    connect(&model_, &QAbstractItemModel::rowsInserted, this, [this] {
        if (model_.rowCount() == 1) BuildColumns();
    });
}

// The listed widths, widened where the caption would be clipped in the
// current font.
void TJobListView::BuildColumns()
{
    const QFontMetrics metrics(header()->font());
    for (int c = 0; c < kJobColumnCount; ++c) {
        const auto column = static_cast<TJobColumn>(c);
        // The caption's width plus 14 pixels of header padding is the floor for each listed
        // default.
        const int caption = metrics.horizontalAdvance(QString::fromUtf8(JobColumnCaption(column))) + 14;
        // A full remembered set is used as it is, without the caption floor.
        setColumnWidth(c, remembered_.size() == kJobColumnCount ? remembered_[c]
                                                                : std::max(JobColumnWidth(column), caption));
    }
    // FitColumns then rescales Source and Destination, so only their ratio survives from the
    // widths set here.
    FitColumns();
}

QString TJobListView::ColumnWidthsText() const
{
    QStringList widths;
    for (int c = 0; c < kJobColumnCount; ++c) widths << QString::number(columnWidth(c));
    // Produces text such as "300,80,120" in column order, which RestoreColumnWidths reads back.
    return widths.join(u',');
}

void TJobListView::RestoreColumnWidths(const QString& text)
{
    QList<int> widths;
    for (const QString& part : text.split(u',')) {
        bool ok = false;
        const int w = part.trimmed().toInt(&ok);
        // A part that is not a number or is out of range drops the whole text and leaves the
        // current widths; an empty text fails here too.
        if (!ok || w < kMinColumnWidth || w > kMaxColumnWidth) return;
        widths << w;
    }
    // A list of the wrong length is refused as well, so remembered_ only ever holds a full set.
    if (widths.size() != kJobColumnCount) return;
    remembered_ = widths;
    BuildColumns();
}

void TJobListView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    FitColumns();
}

void TJobListView::FitColumns()
{
    // Skipped while the viewport has no width, for example before the view is first laid out.
    const int room = viewport()->width();
    if (room <= 0) return;
    int others = 0;
    for (int c = 0; c < kJobColumnCount; ++c)
        if (c != jcSource && c != jcDestinationFile) others += columnWidth(c);
    const int source = columnWidth(jcSource), destination = columnWidth(jcDestinationFile);
    // The other columns keep their width, and Source and Destination split the rest in their
    // current ratio. With a 1000-pixel viewport, 400 pixels of other columns, Source 300 and
    // Destination 100, shared is 600, Source becomes 450 and Destination 150.
    const int shared = std::max(room - others, 2 * kMinColumnWidth);
    // total is at least 1, so two zero widths cannot cause a division by zero.
    const int total = std::max(1, source + destination);
    // The product is taken in 64 bits. Each column keeps at least 30 pixels, and when the room is
    // too small the 60-pixel floor makes the row wider than the viewport, which then scrolls.
    const int newSource = std::max(kMinColumnWidth, static_cast<int>(static_cast<int64_t>(shared) * source / total));
    setColumnWidth(jcSource, newSource);
    setColumnWidth(jcDestinationFile, std::max(kMinColumnWidth, shared - newSource));
}

void TJobListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QRect row = option.rect;
    row.setLeft(0);
    // The background spans the whole viewport width, so the space right of the last column is
    // tinted too.
    row.setRight(viewport()->width());
    TJobList& list = model_.List();
    painter->fillRect(row, index.row() % 2 ? SkinOddRowTint(CurrentSkin()) : QColor(Qt::white));
    // Selection comes from TJobList, not from Qt's selection model. The focus colours need the row
    // to be the list's focused row and the view to have keyboard focus; otherwise the paler
    // selected colours are used.
    if (index.row() == list.SelectedIndex()) {
        const bool focusMark = index.row() == list.FocusedIndex() && hasFocus();
        PaintSelection(*painter, row, focusMark ? kFocusFill : kSelectedFill,
                       focusMark ? kFocusFrame : kSelectedFrame);
    }
    // The delegate paints the cells over it: keep Qt's own selection look out.
    QStyleOptionViewItem plain(option);
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    plain.features &= ~QStyleOptionViewItem::Alternate;
    const int columns = model_.columnCount();
    for (int c = 0; c < columns; ++c) {
        if (isColumnHidden(c)) continue;
        const QModelIndex cell = model_.index(index.row(), c);
        QStyleOptionViewItem o(plain);
        // Each cell's rect is rebuilt from the column's viewport position, which already accounts
        // for horizontal scrolling.
        o.rect = QRect(columnViewportPosition(c), option.rect.top(), columnWidth(c), option.rect.height());
        itemDelegateForIndex(cell)->paint(painter, o, cell);
    }
}

void TJobListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    // If Select or SetFocused lead to a ListSelectionChanged signal, the SyncFromList call it
    // triggers returns at once because syncing_ is set.
    if (syncing_) return;
    syncing_ = true;
    // No current index maps to -1, which clears the list's selection and focus.
    const int row = current.isValid() ? current.row() : -1;
    model_.List().Select(row);
    model_.List().SetFocused(row);
    syncing_ = false;
    // drawRow reads the list's marks, so the whole viewport is repainted after they move.
    viewport()->update();
}

void TJobListView::SyncFromList(int row)
{
    if (syncing_) return;
    syncing_ = true;
    if (row >= 0) {
        const QModelIndex index = model_.index(row, 0);
        // setCurrentIndex fires currentChanged, which sees syncing_ and leaves the list alone.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    } else {
        selectionModel()->clearSelection();
        // With -1 both the selection and the current index are cleared and nothing new is
        // selected.
        selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    }
    syncing_ = false;
    viewport()->update();
}

void TJobListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        // Delete with no modifiers goes out as DeletePressed and is not passed on to QTreeView.
        emit DeletePressed();
        return;
    }
    // Space flips the selected row's check mark, whichever cell has the focus.
    TJobList& list = model_.List();
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && list.SelectedIndex() >= 0) {
        list.SetChecked(list.SelectedIndex(), !list.Checked(list.SelectedIndex()));
        return;
    }
    // Other keys, and Space with modifiers or with no selected row, get QTreeView's own handling.
    QTreeView::keyPressEvent(event);
}

namespace {
QStringList LocalPaths(const QMimeData* data)
{
    QStringList paths;
    // Only local file URLs are kept, so a drag carrying only web links yields an empty list.
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}
}  // namespace

void TJobListView::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag is accepted only if it carries at least one local file; dragMoveEvent repeats the
    // check for each move.
    if (!LocalPaths(event->mimeData()).isEmpty()) event->acceptProposedAction();
    else event->ignore();
}

void TJobListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!LocalPaths(event->mimeData()).isEmpty()) event->acceptProposedAction();
    else event->ignore();
}

void TJobListView::dropEvent(QDropEvent* event)
{
    const QStringList paths = LocalPaths(event->mimeData());
    // With mixed URLs only the local paths are emitted; a drop with none is ignored.
    if (paths.isEmpty()) return event->ignore();
    event->acceptProposedAction();
    emit FilesDropped(paths);
}

}  // namespace quorvia::ui
