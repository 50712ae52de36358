/*
 * Adapts TJobList to Qt's table model and keeps no copy of the rows. OnChange is registered as the
 * list's observer for the model's lifetime and turns each list notice into the matching begin/end
 * or dataChanged call. data, setData and flags read and write the list directly, giving the view
 * file names, tooltips, mark letters and check states by role.
 */
#include "ui/JobListModel.h"

#include "ui/JobMarks.h"
#include "ui/Messages.h"

#include <QFileInfo>
#include <QSize>

namespace quorvia::ui {

TJobListModel::TJobListModel(TJobList& list, QObject* parent) : QAbstractTableModel(parent), list_(list)
{
    // The id is kept so the destructor can unregister the callback, which captures this.
    observerId_ = list_.AddObserver([this](const TJobListChange& change) { OnChange(change); });
}

TJobListModel::~TJobListModel() { list_.RemoveObserver(observerId_); }

void TJobListModel::OnChange(const TJobListChange& change)
{
    switch (change.Kind) {
    // Qt needs each begin call matched by its end call. The list must therefore send
    // ckAboutToInsert before the change and ckInserted after it, with First..Last being the rows
    // concerned.
    case TJobListChange::ckAboutToInsert: beginInsertRows({}, change.First, change.Last); break;
    case TJobListChange::ckInserted: endInsertRows(); break;
    case TJobListChange::ckAboutToRemove: beginRemoveRows({}, change.First, change.Last); break;
    case TJobListChange::ckRemoved: endRemoveRows(); break;
    case TJobListChange::ckAboutToReset: beginResetModel(); break;
    case TJobListChange::ckReset: endResetModel(); break;
    case TJobListChange::ckDataChanged:
    case TJobListChange::ckRecordChanged:
        // An empty or negative range is dropped; a valid one refreshes every column of rows
        // First..Last.
        if (change.First >= 0 && change.Last >= change.First)
            emit dataChanged(index(change.First, 0), index(change.Last, kJobColumnCount - 1));
        break;
    case TJobListChange::ckSelection: emit ListSelectionChanged(list_.SelectedIndex()); break;
    case TJobListChange::ckRunState: break;  // not shown by itself
    }
}

int TJobListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : list_.Count(); }

int TJobListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kJobColumnCount; }

QVariant TJobListModel::data(const QModelIndex& index, int role) const
{
    // Rejects an index left from a longer list, for example row 5 after the list shrank to 3 rows.
    if (!index.isValid() || index.row() >= list_.Count()) return {};
    const auto column = static_cast<TJobColumn>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        // The file's name; its folder is in the tooltip.
        if (column == jcSource) return QFileInfo(QString::fromStdString(list_.Text(index.row(), column))).fileName();
        return QString::fromStdString(list_.Text(index.row(), column));
    case Qt::ToolTipRole: {
        // A failed conversion keeps its last percentage; the reason is one hover away.
        const std::string& error = list_.Row(index.row()).Error;
        // In the Progress column the error wins over the note, and the cell's text is shown only
        // when both are empty.
        if (column == jcProgress && !error.empty()) return QString::fromStdString(error);
        const std::string& note = list_.Row(index.row()).Note;
        if (column == jcProgress && !note.empty()) return QString::fromStdString(note);
        QString tip = QString::fromStdString(list_.Text(index.row(), column));
        if (column == jcSource) {
            const TJobMarks marks = MarksOf(list_.Record(index.row()));
            if (marks.Any()) tip += u'\n' + marks.Tip;
        }
        return tip;
    }
    case kMarksRole: {
        // Other columns get an invalid variant, which the delegate reads as an empty string and so
        // draws no badges.
        if (column != jcSource) return {};
        const TJobMarks marks = MarksOf(list_.Record(index.row()));
        QString letters;
        if (marks.Trim) letters += QString::fromUtf8(kMarkTrimLetter);
        if (marks.Crop) letters += QString::fromUtf8(kMarkCropLetter);
        if (marks.Effects) letters += QString::fromUtf8(kMarkEffectsLetter);
        return letters;
    }
    case Qt::CheckStateRole:
        // Only the Source cell has a check box; the invalid variant elsewhere tells the delegate
        // to draw none.
        if (column == jcSource) return list_.Checked(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    default: return {};
    }
}

bool TJobListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only check-state edits of the Source cell are taken. Any value other than Qt::Checked,
    // PartiallyChecked included, clears the mark.
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != jcSource) return false;
    list_.SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

QVariant TJobListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kJobColumnCount) return {};
    if (role == Qt::DisplayRole) return QString::fromUtf8(JobColumnCaption(static_cast<TJobColumn>(section)));
    // The header's height hint is a fixed 20 pixels; its width comes from the column table.
    if (role == Qt::SizeHintRole) return QSize(JobColumnWidth(static_cast<TJobColumn>(section)), 20);
    return {};
}

Qt::ItemFlags TJobListModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the space outside any row, and only it is drop-enabled; rows
    // are not drop targets.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == jcSource) f |= Qt::ItemIsUserCheckable;
    return f;
}

}  // namespace quorvia::ui
