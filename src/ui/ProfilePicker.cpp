/*
 * Implements the profile picker: a read-only field with a drop button, and an owner-drawn popup
 * list that shows the catalogue rows of a TCatalogueModel. TProfilePicker owns the model and the
 * list. The list keeps references back to both, so it must not outlive the picker. Presses and
 * keys on the field reach the picker through its event filter, which opens or hides the list.
 * OpenList syncs the selection, places the list and focuses it. A pick in the list comes back
 * through RowPicked, which records the profile, hides the list and writes the field; a changed
 * field text emits ProfileChanged.
 */
#include "ui/ProfilePicker.h"

#include "profiles/FormatProfile.h"
#include "ui/CatalogueIcons.h"
#include "ui/ItemPainting.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>

namespace quorvia::ui {
namespace {
// The model defines the row height, so painting and hit-testing here use the same row pitch as the
// model.
constexpr int kItemHeight = TCatalogueModel::kItemHeight;
constexpr int kInset = 3;  // rows are painted from here
}  // namespace

// ---------------------------------------------------------------- list

TCatalogueList::TCatalogueList(TProfilePicker& picker, TCatalogueModel& model)
    : QAbstractScrollArea(nullptr), picker_(picker), model_(model)
{
    // Qt::Popup makes the list a top-level popup window: presses outside it are delivered to its
    // mousePressEvent, which hides it.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("lstFormat"));
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Mouse tracking on both the viewport and the frame lets mouseMoveEvent arrive with no button
    // held, so hovering moves the selection.
    viewport()->setMouseTracking(true);
    setMouseTracking(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, QColor(TProfilePicker::kBackground));
    pal.setColor(QPalette::Window, QColor(TProfilePicker::kBackground));
    setPalette(pal);
    viewport()->setAutoFillBackground(true);
    // One scroll step is one whole row.
    verticalScrollBar()->setSingleStep(kItemHeight);
}

// Adds the scroll value to y and divides by the row height; with 20-pixel rows, y 10 at scroll 45
// gives (10+45)/20 = row 2.
int TCatalogueList::RowAt(const QPoint& viewportPos) const
{
    // Integer division truncates toward zero, so a y of -5 at scroll 0 would otherwise give row 0.
    if (viewportPos.y() < 0) return -1;
    const int row = (viewportPos.y() + verticalScrollBar()->value()) / kItemHeight;
    return row < model_.RowCount() ? row : -1;
}

QRect TCatalogueList::RowRect(int row) const
{
    // The row's content offset minus the scroll value; the row spans the full viewport width.
    return QRect(0, row * kItemHeight - verticalScrollBar()->value(), viewport()->width(), kItemHeight);
}

void TCatalogueList::UpdateScrollRange()
{
    // The scroll maximum is the content height minus the viewport height, floored at 0: 10 rows of
    // 20 in a 150-pixel viewport give a range of 0..50.
    const int content = model_.RowCount() * kItemHeight;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    viewport()->update();
}

// Scrolls as little as needed: a row above the top is aligned to the top, a row below the bottom
// to the bottom, and a visible row changes nothing. A row of -1 (no selection) is ignored.
void TCatalogueList::ScrollToRow(int row)
{
    if (row < 0) return;
    const QRect r = RowRect(row);
    if (r.top() < 0) verticalScrollBar()->setValue(row * kItemHeight);
    else if (r.bottom() >= viewport()->height())
        verticalScrollBar()->setValue(row * kItemHeight + kItemHeight - viewport()->height());
}

void TCatalogueList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Page step and maximum depend on the viewport height, so they are recomputed after the base
    // class has resized.
    UpdateScrollRange();
}

void TCatalogueList::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), QColor(TProfilePicker::kBackground));
    // Starts at the row cut by the top edge and stops after the first row whose top lies past the
    // bottom edge, so only visible rows are painted.
    const int first = verticalScrollBar()->value() / kItemHeight;
    for (int row = first; row < model_.RowCount(); ++row) {
        const QRect r = RowRect(row);
        if (r.top() > viewport()->height()) break;
        PaintRow(p, row, r);
    }
}

void TCatalogueList::PaintRow(QPainter& p, int row, const QRect& rect) const
{
    const TPickerRow& item = model_.Rows()[static_cast<size_t>(row)];
    // The focus background is painted first so the glyphs and text land on top of it.
    if (row == model_.Selected()) PaintFocusedItem(p, rect);
    const qreal dpr = devicePixelRatioF();
    const int x = rect.left() + kInset;
    const int y = rect.top();
    // A copy of the widget font; making it bold for a category row leaves the widget's own font
    // unchanged.
    QFont font = this->font();
    if (item.Info.IsCategory) {
        // Centres the icons vertically in the row.
        const int iconTop = y + (kItemHeight - kCatalogueIconSize) / 2;
        p.drawPixmap(x + 1, iconTop, ExpandGlyph(!item.Info.Collapsed, dpr));
        p.drawPixmap(x + 20, iconTop, CategoryIcon(item.Info.Code, dpr));
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::black);
        // Category names start after the glyph and the icon, and are elided to the width left up
        // to the row's right edge.
        p.drawText(QRect(x + 45, y + 2, rect.right() - x - 45, kItemHeight - 2),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(QString::fromStdString(item.Text), Qt::ElideRight,
                                              rect.right() - x - 45));
    } else {
        p.setFont(font);
        // Entry rows are indented less than category names and drawn in navy, or in black on the
        // focus background.
        p.setPen(row == model_.Selected() ? QColor(Qt::black) : QColor(0x000080));
        p.drawText(QRect(x + 25, y + 2, rect.right() - x - 25, kItemHeight - 2),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(QString::fromStdString(item.Text), Qt::ElideRight,
                                              rect.right() - x - 25));
    }
}

void TCatalogueList::Press(int row, int x)
{
    // A picker that does not store picks takes an entry row itself through Select and RowPicked,
    // without the model's MousePress.
    if (!picker_.StoresPicks() && row >= 0 && row < model_.RowCount() &&
        model_.Rows()[static_cast<size_t>(row)].Info.IsEntry) {
        model_.Select(row);
        picker_.RowPicked(row);
        return;
    }
    // Every other row goes to the model, including -1 and every row of a storing picker. A toggle
    // changes how many rows are visible, so the scroll range is refreshed; a pick is reported to
    // the picker.
    switch (model_.MousePress(row, x)) {
    case TPressResult::prToggled: UpdateScrollRange(); break;
    case TPressResult::prPicked: picker_.RowPicked(row); break;
    case TPressResult::prNone: break;
    }
}

void TCatalogueList::mousePressEvent(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    // Because of Qt::Popup, presses outside the list arrive here too, so the global position is
    // tested against the list's own rect.
    if (!rect().contains(mapFromGlobal(global))) {
        // A press elsewhere hides the list; on the field or the drop button
        // it must not open it again.
        const QWidget* under = QApplication::widgetAt(global);
        // WA_NoMouseReplay stops Qt from replaying this press to the widget under the pointer
        // after the popup closes.
        if (under == picker_.Field() || under == picker_.DropButton()) setAttribute(Qt::WA_NoMouseReplay);
        picker_.HideList();
        return;
    }
    const QPoint pos = viewport()->mapFromGlobal(global);
    // Only left presses inside the viewport count, not those on the frame or scroll bar. The x
    // given to Press is measured from the rows' inset.
    if (event->button() == Qt::LeftButton && viewport()->rect().contains(pos))
        Press(RowAt(pos), pos.x() - kInset);
}

void TCatalogueList::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = viewport()->mapFromGlobal(event->globalPosition().toPoint());
    if (!viewport()->rect().contains(pos)) return;
    const int row = RowAt(pos);
    // Positions below the last row give -1 and keep the selection. A repaint happens only when the
    // hovered row changes.
    if (row >= 0 && row != model_.Selected()) {
        model_.Select(row);
        viewport()->update();
    }
}

void TCatalogueList::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = viewport()->mapFromGlobal(event->globalPosition().toPoint());
    // The model decides what a double click does; a true result means the visible rows changed and
    // the scroll range needs refreshing.
    if (model_.DoubleClick(RowAt(pos))) UpdateScrollRange();
}

void TCatalogueList::keyPressEvent(QKeyEvent* event)
{
    const int selected = model_.Selected();
    // The selected row's kind is read once, before any key changes the selection.
    const bool category = selected >= 0 && model_.Rows()[static_cast<size_t>(selected)].Info.IsCategory;
    const bool collapsed = category && model_.Rows()[static_cast<size_t>(selected)].Info.Collapsed;
    switch (event->key()) {
    case Qt::Key_Escape: picker_.HideList(); return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int step = event->key() == Qt::Key_Up ? -1 : 1;
        // With no selection either arrow starts at row 0; otherwise the step is clamped to the
        // rows, so Down on row 4 of 5 stays on row 4.
        const int next = std::clamp(selected < 0 ? 0 : selected + step, 0, model_.RowCount() - 1);
        model_.Select(next);
        ScrollToRow(next);
        viewport()->update();
        return;
    }
    case Qt::Key_Right:
        // Right only expands a collapsed category and Left only collapses an expanded one. Both go
        // through the same Press path as a click at x 0.
        if (category && collapsed) Press(selected, 0);
        return;
    case Qt::Key_Left:
        if (category && !collapsed) Press(selected, 0);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Return, Enter and Space act like a click at x 0 on the selected row.
        if (selected >= 0) Press(selected, 0);
        return;
    // Any other key goes to the scroll area's own handling.
    default: QAbstractScrollArea::keyPressEvent(event);
    }
}

// ---------------------------------------------------------------- picker

TProfilePicker::TProfilePicker(std::string settingsFile, bool storePicks, QWidget* parent)
    : QWidget(parent), model_(std::move(settingsFile)), storePicks_(storePicks)
{
    auto* layout = new QHBoxLayout(this);
    // Zero margins and spacing put the field and the drop button flush together.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("edtFormat"));
    // The field only displays the name: it is read-only, has no context menu and shows the arrow
    // cursor, and the event filter takes its presses.
    field_->setReadOnly(true);
    field_->setContextMenuPolicy(Qt::NoContextMenu);
    QPalette pal = field_->palette();
    pal.setColor(QPalette::Base, QColor(kBackground));
    field_->setPalette(pal);
    field_->setCursor(Qt::ArrowCursor);
    field_->installEventFilter(this);
    dropButton_ = new QToolButton(this);
    dropButton_->setObjectName(QStringLiteral("btnFormatDrop"));
    dropButton_->setArrowType(Qt::DownArrow);
    // Without focus the drop button leaves keyboard focus in the field, where the event filter
    // sees the keys.
    dropButton_->setFocusPolicy(Qt::NoFocus);
    dropButton_->setFixedWidth(22);
    layout->addWidget(field_, 1);
    layout->addWidget(dropButton_);
    // Focusing the picker focuses the field.
    setFocusProxy(field_);
    connect(dropButton_, &QToolButton::clicked, this, &TProfilePicker::DropClick);
    // Fires on every text change, including the setText in SetFieldText.
    connect(field_, &QLineEdit::textChanged, this, [this] { emit ProfileChanged(); });
    // Made after model_ is constructed, since model_ is declared first. The list gets no Qt parent
    // because it is a top-level popup.
    list_ = new TCatalogueList(*this, model_);
}

// The list has no Qt parent, so it is deleted here, before model_, which it references, is
// destroyed.
TProfilePicker::~TProfilePicker() { delete list_; }

void TProfilePicker::Build()
{
    // The list is hidden before the model rebuilds the rows it paints.
    list_->hide();
    model_.Build();
    current_ = model_.Current();
    list_->UpdateScrollRange();
    SetFieldText(current_.Name);
}

void TProfilePicker::SetCurrent(const std::string& name, int code)
{
    // The code is stored as text; CurrentCode parses it back.
    current_ = {name, std::to_string(code)};
    model_.Select(model_.FindRow(name));
    SetFieldText(name);
}

int TProfilePicker::CurrentCode() const
{
    try {
        // std::stoi throws on text without a leading number, or on one out of int range; either
        // falls back to the default code. Text like "12x" yields 12.
        return std::stoi(current_.Code);
    } catch (...) {
        return kDefaultFormatCode;
    }
}

void TProfilePicker::SetFieldText(const std::string& text)
{
    const QString t = QString::fromStdString(text);
    // setText only on a real change, so the same name does not emit ProfileChanged again. The
    // cursor goes to 0 so a long name shows its start.
    if (field_->text() != t) field_->setText(t);
    field_->setCursorPosition(0);
}

bool TProfilePicker::ListVisible() const { return list_->isVisible(); }

void TProfilePicker::HideList()
{
    list_->hide();
}

void TProfilePicker::FieldClick()
{
    // A click on the field toggles the list. Opening from the field recomputes the height and
    // moves the pointer to the selected row, but does not rewrite the field.
    if (ListVisible()) return HideList();
    OpenList(false, true, true);
}

void TProfilePicker::DropClick()
{
    if (ListVisible()) return HideList();
    // The drop button also rewrites the field from the model when picks are stored, and leaves the
    // pointer where it is.
    OpenList(true, true, false);
}

void TProfilePicker::FieldDoubleClick()
{
    // A double click only opens the list. It keeps the list's last height unless that is less than
    // one row.
    if (ListVisible()) return;
    OpenList(true, false, false);
}

void TProfilePicker::OpenList(bool writeField, bool recomputeHeight, bool movePointer)
{
    // A storing picker lets the model open and takes its current profile from it. A non-storing
    // picker selects the row of its own current name.
    if (storePicks_) {
        const std::string name = model_.Open();
        current_ = model_.Current();
        if (writeField) SetFieldText(name);
    } else {
        model_.Select(model_.FindRow(current_.Name));
    }
    // The model's height is used when asked for, or when the list has never had at least one row's
    // height.
    const int height = recomputeHeight || list_->height() < kItemHeight ? model_.OpenHeight() : list_->height();
    const QPoint fieldTop = field_->mapToGlobal(QPoint(0, 0));
    const int width = field_->width() + dropButton_->width();
    // The list opens directly above the field and spans the field plus the button. If its top
    // would leave the screen's available area (field at y 100, height 300), it opens below the
    // field.
    QRect r(fieldTop.x(), fieldTop.y() - height, width, height);
    if (const QScreen* screen = field_->screen()) {
        const QRect avail = screen->availableGeometry();
        if (r.top() < avail.top()) r.moveTop(fieldTop.y() + field_->height());
    }
    list_->setGeometry(r);
    // The range and scroll are computed after the new geometry is set, so the selected row is
    // scrolled into view within the final size; focus lets the list take the keys.
    list_->show();
    list_->UpdateScrollRange();
    list_->ScrollToRow(model_.Selected());
    list_->setFocus();
    // Runs after the scroll so RowRect gives the selected row's visible position.
    if (movePointer && model_.Selected() >= 0)
        QCursor::setPos(list_->viewport()->mapToGlobal(list_->RowRect(model_.Selected()).center()));
}

void TProfilePicker::RowPicked(int row)
{
    // The row must index Rows(); both callers in the list pass rows they got from a click or the
    // selection.
    const TPickerRow& picked = model_.Rows()[static_cast<size_t>(row)];
    // The model wrote "FormatName"/"FormatCode" when it picked; a picker of
    // a dialog keeps the pick until its window confirms.
    current_ = {picked.Text, std::to_string(picked.Info.Code)};
    HideList();
    // Written after hiding; this emits ProfileChanged when the name differs from the field.
    SetFieldText(picked.Text);
}

bool TProfilePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != field_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Every mouse press on the field is swallowed, so the QLineEdit never places a caret or
        // selects text; only the left button toggles the list.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) FieldClick();
        return true;
    case QEvent::MouseButtonDblClick:
        FieldDoubleClick();
        return true;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool altDown = key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier);
        // Alt+Down, F4 and Space act like the drop button; other keys reach the field.
        if (altDown || key->key() == Qt::Key_F4 || key->key() == Qt::Key_Space) {
            DropClick();
            return true;
        }
        return false;
    }
    default: return false;
    }
}

}  // namespace quorvia::ui
