/*
 * Implements the job list as a vector of rows, each owning its record through a unique_ptr, plus a
 * selected and a focused position (-1 for none) and a list of observers keyed by id. Each mutator
 * reaches its row through Row or RowAt, which range-check it, then changes the row and calls
 * Notify. Notify hands one TJobListChange to the observers in the order they were added.
 * Inserting, removing and clearing send an about-to notice before the vector changes and a second
 * notice after it. Setters that compare first stay silent when nothing changes.
 */
#include "jobs/JobList.h"

#include <filesystem>
#include <stdexcept>

#include "jobs/Messages.h"

namespace quorvia {

namespace {
// One entry per column: the header caption and its width in pixels.
struct TColumnInfo {
    const char* Caption;
    int Width;
};
// Indexed directly by TJobColumn, so the entries must stay in the enum's order from jcSource to
// jcProgress.
constexpr TColumnInfo kColumns[kJobColumnCount] = {
    {jobs::msg::ColumnSource, 140},
    {jobs::msg::ColumnLength, 65},
    {jobs::msg::ColumnTrimmedLength, 90},
    {jobs::msg::ColumnDestinationFile, 120},
    {jobs::msg::ColumnProgress, 60},
};
}  // namespace

const char* JobColumnCaption(TJobColumn column) { return kColumns[column].Caption; }
int JobColumnWidth(TJobColumn column) { return kColumns[column].Width; }

const TJobRow& TJobList::Row(int index) const
{
    // Index -1 fails here too. With 3 rows, index 3 throws "job list index 3".
    if (index < 0 || index >= Count()) throw std::out_of_range("job list index " + std::to_string(index));
    return rows_[static_cast<size_t>(index)];
}

// Shares Row's range check. The cast only removes the const that Row adds, and this is reached
// only on a non-const list.
TJobRow& TJobList::RowAt(int index) { return const_cast<TJobRow&>(Row(index)); }

std::string TJobList::Text(int index, TJobColumn column) const
{
    const TJobRow& row = Row(index);
    switch (column) {
    case jcSource: return row.Caption;
    case jcLength: return row.Length;
    case jcTrimmedLength: return row.TrimmedLength;
    case jcDestinationFile: return row.DestinationFile;
    case jcProgress: return row.Progress;
    }
    // Reached only for a value outside the enum, and gives empty text.
    return {};
}

int TJobList::AddObserver(TJobListObserver observer)
{
    // Ids start at 1 and only grow, so a removed id never names a later observer.
    const int id = nextObserverId_++;
    observers_.emplace_back(id, std::move(observer));
    return id;
}

void TJobList::RemoveObserver(int id)
{
    // Removes every entry with this id. An unknown id changes nothing.
    std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
}

// Observers that hold an empty function are skipped.
void TJobList::Notify(TJobListChange::TKind kind, int first, int last)
{
    const TJobListChange change{kind, first, last};
    for (const auto& entry : observers_)
        if (entry.second) entry.second(change);
}

int TJobList::Append(std::unique_ptr<TlvFilesRecord> record, const std::string& lengthText)
{
    // Rejected before the record's SourceFile and DestFile are read below.
    if (!record) throw std::invalid_argument("job list row without a record");
    TJobRow row;
    row.Caption = record->SourceFile;
    row.Length = lengthText;
    // Both length columns start equal; SetTrimmedLength changes only the trimmed one later.
    row.TrimmedLength = lengthText;
    row.DestinationFile = record->DestFile;
    row.Record = std::move(record);
    return AppendRow(std::move(row));
}

int TJobList::AppendRow(TJobRow row)
{
    if (!row.Record) throw std::invalid_argument("job list row without a record");
    // The new row goes at the end, so its position is the old count. A list of 2 rows gives index
    // 2, and both notices carry 2..2.
    const int index = Count();
    Notify(TJobListChange::ckAboutToInsert, index, index);
    rows_.push_back(std::move(row));
    Notify(TJobListChange::ckInserted, index, index);
    return index;
}

int TJobList::IndexOfCaption(const std::string& caption) const
{
    // Linear search; returns the first exact match.
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].Caption == caption) return static_cast<int>(i);
    return -1;
}

// No null check is needed: Append and AppendRow refuse rows without a record, so every row has
// one.
TlvFilesRecord& TJobList::Record(int index) { return *RowAt(index).Record; }
const TlvFilesRecord& TJobList::Record(int index) const { return *Row(index).Record; }

TlvFilesRecord* TJobList::SelectedRecord()
{
    // No range check, because Select, RemoveSelected and Clear keep selected_ at -1 or inside the
    // list.
    return selected_ >= 0 ? rows_[static_cast<size_t>(selected_)].Record.get() : nullptr;
}

void TJobList::RecordChanged(int index)
{
    // Called only for its range check, so a bad index throws before any notice goes out.
    RowAt(index);  // range check
    Notify(TJobListChange::ckRecordChanged, index, index);
}

void TJobList::UpdateRecord(int index, const std::function<void(TlvFilesRecord&)>& edit)
{
    // The edit runs first. If it throws, no notice is sent.
    edit(Record(index));
    RecordChanged(index);
}

void TJobList::Select(int index)
{
    // Selecting the already selected row, or a position outside -1..Count()-1, sends nothing.
    if (index < -1 || index >= Count() || index == selected_) return;
    selected_ = index;
    Notify(TJobListChange::ckSelection, index, index);
}

void TJobList::SetFocused(int index)
{
    if (index < -1 || index >= Count() || index == focused_) return;
    focused_ = index;
    // Focus moves reuse ckSelection, carrying the new position (or -1).
    Notify(TJobListChange::ckSelection, index, index);
}

bool TJobList::RemoveSelected()
{
    if (selected_ < 0) return false;
    const int removed = selected_;
    Notify(TJobListChange::ckAboutToRemove, removed, removed);
    // The row's record is destroyed with it, so references to it held elsewhere must be dropped on
    // ckAboutToRemove.
    rows_.erase(rows_.begin() + removed);
    // The selection and the focus mark move to the row that took the place
    // (or the new last row) before anyone hears of the removal.
    const int next = removed < Count() ? removed : Count() - 1;
    // With rows 0..2, removing row 2 selects row 1. Removing the only row gives Count()-1 = -1,
    // which clears the selection.
    selected_ = next;
    // A focus mark below the removed row keeps its position; one above it moves down by one.
    if (focused_ == removed) focused_ = next;
    else if (focused_ > removed) --focused_;
    Notify(TJobListChange::ckRemoved, removed, removed);
    Notify(TJobListChange::ckSelection, selected_, selected_);
    return true;
}

bool TJobList::Clear()
{
    if (rows_.empty()) return false;
    // Reset notices carry First = Last = -1, since no single row is meant.
    Notify(TJobListChange::ckAboutToReset);
    rows_.clear();
    selected_ = -1;
    focused_ = -1;
    Notify(TJobListChange::ckReset);
    return true;
}

void TJobList::SetChecked(int index, bool checked)
{
    TJobRow& row = RowAt(index);
    // Unchanged marks send no notice; the same holds for the text setters below.
    if (row.Checked == checked) return;
    row.Checked = checked;
    Notify(TJobListChange::ckDataChanged, index, index);
}

void TJobList::SetAllChecked(const std::function<bool(bool)>& next)
{
    // An empty list sends nothing, because 0..-1 would name no rows.
    if (rows_.empty()) return;
    for (auto& row : rows_) row.Checked = next(row.Checked);
    // One notice covers every row, even when next left all the marks as they were.
    Notify(TJobListChange::ckDataChanged, 0, Count() - 1);
}

void TJobList::CheckAll() { SetAllChecked([](bool) { return true; }); }
void TJobList::UncheckAll() { SetAllChecked([](bool) { return false; }); }
void TJobList::ReverseCheck() { SetAllChecked([](bool c) { return !c; }); }

void TJobList::CheckSelected()
{
    if (selected_ >= 0) SetChecked(selected_, true);
}

void TJobList::UncheckSelected()
{
    if (selected_ >= 0) SetChecked(selected_, false);
}

int TJobList::CheckedCount() const
{
    int n = 0;
    for (const auto& row : rows_) n += row.Checked ? 1 : 0;
    return n;
}

std::vector<int> TJobList::CheckedRows() const
{
    std::vector<int> out;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].Checked) out.push_back(static_cast<int>(i));
    return out;
}

void TJobList::SetProgress(int index, const std::string& text)
{
    TJobRow& row = RowAt(index);
    if (row.Progress == text) return;
    row.Progress = text;
    Notify(TJobListChange::ckDataChanged, index, index);
}

void TJobList::SetError(int index, const std::string& text)
{
    TJobRow& row = RowAt(index);
    if (row.Error == text) return;
    row.Error = text;
    Notify(TJobListChange::ckDataChanged, index, index);
}

void TJobList::SetNote(int index, const std::string& text)
{
    TJobRow& row = RowAt(index);
    if (row.Note == text) return;
    row.Note = text;
    Notify(TJobListChange::ckDataChanged, index, index);
}

void TJobList::SetPicture(int index, int width, int height, double frameRate)
{
    TJobRow& row = RowAt(index);
    // Sends no notice, because no column shows these fields.
    row.PictureWidth = width;
    row.PictureHeight = height;
    row.PictureRate = frameRate;
}

void TJobList::SetTrimmedLength(int index, const std::string& text)
{
    TJobRow& row = RowAt(index);
    if (row.TrimmedLength == text) return;
    row.TrimmedLength = text;
    Notify(TJobListChange::ckDataChanged, index, index);
}

void TJobList::SetDestination(int index, const std::string& path)
{
    TJobRow& row = RowAt(index);
    // Both copies are compared and both are written, so the column text and the record's DestFile
    // stay equal.
    if (row.DestinationFile == path && row.Record->DestFile == path) return;
    row.DestinationFile = path;
    row.Record->DestFile = path;
    Notify(TJobListChange::ckDataChanged, index, index);
}

void TJobList::SetRunState(int index, TJobRunState state, const std::string& output)
{
    TJobRow& row = RowAt(index);
    // For rsNone the output is dropped. For example, SetRunState(i, rsNone, "x") stores "".
    const std::string kept = state == rsNone ? std::string() : output;
    if (row.RunState == state && row.RunOutput == kept) return;
    row.RunState = state;
    row.RunOutput = kept;
    // Sent only when the state or the kept output actually changed.
    Notify(TJobListChange::ckRunState, index, index);
}

}  // namespace quorvia
