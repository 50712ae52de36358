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

    // Builds the five columns with their widths.
    void BuildColumns();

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

private:
    void SyncFromList(int row);

    TJobListModel& model_;
    bool syncing_ = false;
};

}  // namespace quorvia::ui
