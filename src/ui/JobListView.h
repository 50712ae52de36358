#pragma once
// The job list on screen: one row per job, whole-row selection, the check
// box in the first column, odd rows tinted by the current skin, the
// selection filled and framed across the row. Files and folders dropped on
// it and the Delete key are handed to the main window.
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace quorvia::ui {

class TJobListModel;

// Paints a cell's content: the check box (first column) and the text on one
// line, cut with an ellipsis. Row backgrounds are the view's.
class TJobListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kCheckSize = 13;
    static constexpr int kMarkSize = 14;
    static QRect CheckRect(const QRect& cell);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

class TJobListView : public QTreeView {
    Q_OBJECT
public:
    TJobListView(TJobListModel& model, QWidget* parent = nullptr);

    // Builds the five columns with their widths (the remembered ones, when
    // there are), then fits them to the view.
    void BuildColumns();
    // Column widths as "w1,w2,..." to remember, and set again from that text
    // (a text that does not fit the columns is ignored).
    QString ColumnWidthsText() const;
    void RestoreColumnWidths(const QString& text);

signals:
    void FilesDropped(const QStringList& paths);
    void DeletePressed();

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SyncFromList(int row);
    // The Source and Destination File columns share the width the others
    // leave, in the proportion they have.
    void FitColumns();

    TJobListModel& model_;
    bool syncing_ = false;
    QList<int> remembered_;
};

}  // namespace quorvia::ui
