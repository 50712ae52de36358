// The job list: rows and their records, selection after removal, check
// marks and the change notifications a view relies on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "jobs/JobList.h"

namespace quorvia::test {
namespace {

// Builds a record with a source and a destination; most tests use the default destination.
std::unique_ptr<TlvFilesRecord> Job(const std::string& source, const std::string& dest = "/out/x_(new)_ipod.mp4")
{
    auto r = std::make_unique<TlvFilesRecord>();
    r->SourceFile = source;
    r->DestFile = dest;
    return r;
}

// A list of n rows "/src/0.mp4" ... with the checks given.
void Fill(TJobList& list, const std::vector<bool>& checks)
{
    for (size_t i = 0; i < checks.size(); ++i) {
        // Append takes the record and the length text and returns the new row's index. New rows
        // start checked, so SetChecked(row, true) makes no change.
        const int row = list.Append(Job("/src/" + std::to_string(i) + ".mp4"), std::to_string(10 + i));
        list.SetChecked(row, checks[i]);
    }
}

// Reads every row's check mark in order, to compare with a test's expected list.
std::vector<bool> Checks(const TJobList& list)
{
    std::vector<bool> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.Checked(i));
    return out;
}

TEST(JobList, ColumnsInOrderWithTheirWidths)
{
    const struct {
        TJobColumn Column;
        const char* Caption;
        int Width;
    } cases[] = {
        {jcSource, "Source", 140},
        {jcLength, "Length", 65},
        {jcTrimmedLength, "Trimmed Length", 90},
        {jcDestinationFile, "Destination File", 120},
        {jcProgress, "Progress", 60},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(JobColumnCaption(c.Column), c.Caption);
        EXPECT_EQ(JobColumnWidth(c.Column), c.Width) << c.Caption;
    }
}

TEST(JobList, AppendFillsTheCellsFromTheRecord)
{
    TJobList list;
    const int row = list.Append(Job("/media/clip.avi", "/home/u/fennrow/clip_(new)_ipod.mp4"), "61");
    EXPECT_EQ(row, 0);
    EXPECT_EQ(list.Text(0, jcSource), "/media/clip.avi");
    // The one length text fills both Length and Trimmed Length.
    EXPECT_EQ(list.Text(0, jcLength), "61");
    EXPECT_EQ(list.Text(0, jcTrimmedLength), "61");
    EXPECT_EQ(list.Text(0, jcDestinationFile), "/home/u/fennrow/clip_(new)_ipod.mp4");
    EXPECT_EQ(list.Text(0, jcProgress), "");
    EXPECT_TRUE(list.Checked(0));
    // The caption is taken from the record's SourceFile.
    EXPECT_EQ(list.Record(0).SourceFile, list.Row(0).Caption);
    EXPECT_EQ(list.SelectedIndex(), -1);
    // Appending selects nothing: there is no selected index and no selected record.
    EXPECT_EQ(list.SelectedRecord(), nullptr);
    // Row checks its index and throws std::out_of_range past the end.
    EXPECT_THROW(list.Row(1), std::out_of_range);
}

TEST(JobList, RecordsKeepTheirAddressWhileRowsComeAndGo)
{
    TJobList list;
    Fill(list, {true, true});
    // Records stay where they are while rows are appended and removed. After 50 appends and the
    // removal of row 0, the old row 1 is row 0 at the same address, so a pointer held across these
    // changes stays valid.
    TlvFilesRecord* second = &list.Record(1);
    for (int i = 0; i < 50; ++i) list.Append(Job("/more/" + std::to_string(i)), "1");
    list.Select(0);
    list.RemoveSelected();
    EXPECT_EQ(&list.Record(0), second);
}

TEST(JobList, CaptionsCompareExactly)
{
    TJobList list;
    list.Append(Job("/media/Clip.mp4"), "1");
    // Lookup by caption is exact: a change of case or a trailing space makes a different caption.
    EXPECT_TRUE(list.ContainsCaption("/media/Clip.mp4"));
    EXPECT_FALSE(list.ContainsCaption("/media/clip.mp4"));
    EXPECT_FALSE(list.ContainsCaption("/media/Clip.mp4 "));
    EXPECT_EQ(list.IndexOfCaption("/media/Clip.mp4"), 0);
}

TEST(JobList, RemovingMovesTheSelectionAsTheUserExpects)
{
    // After the selected row is removed, the same index stays selected if a row is still there,
    // otherwise the new last row is selected; an emptied list has no selection. Focus follows the
    // selection.
    const struct {
        const char* Name;
        int Count;
        int Remove;
        int SelectedAfter;
        std::vector<std::string> Left;
    } cases[] = {
        {"last of three selects the new last", 3, 2, 1, {"/src/0.mp4", "/src/1.mp4"}},
        {"middle of three selects the row that moved up", 3, 1, 1, {"/src/0.mp4", "/src/2.mp4"}},
        {"first of three selects the new first", 3, 0, 0, {"/src/1.mp4", "/src/2.mp4"}},
        {"the only row leaves no selection", 1, 0, -1, {}},
    };
    for (const auto& c : cases) {
        TJobList list;
        Fill(list, std::vector<bool>(static_cast<size_t>(c.Count), true));
        list.Select(c.Remove);
        list.SetFocused(c.Remove);
        ASSERT_TRUE(list.RemoveSelected()) << c.Name;
        EXPECT_EQ(list.SelectedIndex(), c.SelectedAfter) << c.Name;
        EXPECT_EQ(list.FocusedIndex(), c.SelectedAfter) << c.Name;
        std::vector<std::string> left;
        for (int i = 0; i < list.Count(); ++i) left.push_back(list.Row(i).Caption);
        EXPECT_EQ(left, c.Left) << c.Name;
        if (c.SelectedAfter >= 0) {
            // The selected record must be the record at the new index, not the removed one.
            EXPECT_EQ(list.SelectedRecord(), &list.Record(c.SelectedAfter)) << c.Name;
        }
    }
}

TEST(JobList, RemoveWithoutSelectionAndClearOfAnEmptyListDoNothing)
{
    TJobList list;
    // Clear and RemoveSelected report whether anything was removed; an empty list or a missing
    // selection gives false.
    EXPECT_FALSE(list.Clear());
    Fill(list, {true, false});
    EXPECT_FALSE(list.RemoveSelected());
    EXPECT_EQ(list.Count(), 2);
    list.Select(5);  // outside: ignored
    EXPECT_EQ(list.SelectedIndex(), -1);
    list.Select(1);
    EXPECT_TRUE(list.Clear());
    EXPECT_TRUE(list.Empty());
    // Clearing also resets selection and focus to -1.
    EXPECT_EQ(list.SelectedIndex(), -1);
    EXPECT_EQ(list.FocusedIndex(), -1);
}

TEST(JobList, CheckMarks)
{
    const struct {
        const char* Name;
        void (TJobList::*Op)();
        std::vector<bool> Before;
        int Selected;
        std::vector<bool> After;
    } cases[] = {
        {"reverse check", &TJobList::ReverseCheck, {true, false, true}, -1, {false, true, false}},
        {"check all", &TJobList::CheckAll, {true, false, false}, -1, {true, true, true}},
        {"uncheck all", &TJobList::UncheckAll, {true, false, true}, -1, {false, false, false}},
        {"check the selected row", &TJobList::CheckSelected, {false, false, false}, 1, {false, true, false}},
        {"uncheck the selected row", &TJobList::UncheckSelected, {true, true, true}, 2, {true, true, false}},
        {"check without selection", &TJobList::CheckSelected, {false, false}, -1, {false, false}},
    };
    for (const auto& c : cases) {
        TJobList list;
        Fill(list, c.Before);
        // A Selected of -1 leaves no row selected, which CheckSelected treats as nothing to do in
        // the last case.
        list.Select(c.Selected);
        (list.*c.Op)();
        EXPECT_EQ(Checks(list), c.After) << c.Name;
    }
    TJobList list;
    Fill(list, {true, false, true, true});
    EXPECT_EQ(list.CheckedCount(), 3);
    // CheckedRows lists the indexes of the checked rows in row order.
    EXPECT_EQ(list.CheckedRows(), (std::vector<int>{0, 2, 3}));
}

TEST(JobList, ObserverHearsBeforeAndAfterEachChange)
{
    TJobList list;
    std::vector<TJobListChange> seen;
    std::vector<int> countsSeen;
    // The observer also records the row count at the time of each call, which tells notices sent
    // before a change from those sent after it.
    list.AddObserver([&](const TJobListChange& c) {
        seen.push_back(c);
        countsSeen.push_back(list.Count());
    });
    Fill(list, {true, true, true});  // 3 x (about to insert, inserted), 0 changes (already checked)
    ASSERT_EQ(seen.size(), 6u);
    // Notice 4 is the third row's about-to-insert: it names row 2 and comes while the list still
    // has 2 rows; notice 5 comes after the insert, with 3.
    EXPECT_EQ(seen[4].Kind, TJobListChange::ckAboutToInsert);
    EXPECT_EQ(seen[4].First, 2);
    EXPECT_EQ(countsSeen[4], 2);
    EXPECT_EQ(seen[5].Kind, TJobListChange::ckInserted);
    EXPECT_EQ(countsSeen[5], 3);

    seen.clear();
    countsSeen.clear();
    list.Select(1);
    list.RemoveSelected();
    // Only the two removal notices are pinned, at positions 1 and 2, with a count of 3 before and
    // 2 after.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[1].Kind, TJobListChange::ckAboutToRemove);
    EXPECT_EQ(countsSeen[1], 3);
    EXPECT_EQ(seen[2].Kind, TJobListChange::ckRemoved);
    EXPECT_EQ(countsSeen[2], 2);

    seen.clear();
    list.SetProgress(0, "50%");
    list.SetProgress(0, "50%");  // same text: no news
    list.ReverseCheck();
    // A repeated progress text sends nothing, so two notices remain: row 0's data change and one
    // check-mark change over rows 0 to 1.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Kind, TJobListChange::ckDataChanged);
    EXPECT_EQ(seen[0].First, 0);
    EXPECT_EQ(seen[1].First, 0);
    EXPECT_EQ(seen[1].Last, 1);

    seen.clear();
    list.Clear();
    ASSERT_EQ(seen.size(), 2u);
    // Clear sends one reset pair rather than a notice for each row.
    EXPECT_EQ(seen[0].Kind, TJobListChange::ckAboutToReset);
    EXPECT_EQ(seen[1].Kind, TJobListChange::ckReset);
}

// The view and the saved list both listen; record edits and the run's
// account of a row are news of their own.
TEST(JobList, EveryObserverHearsRecordEditsAndRunStates)
{
    TJobList list;
    Fill(list, {true, true});
    std::vector<TJobListChange> first, second;
    // AddObserver returns an id that RemoveObserver takes; both observers hear every change until
    // the first is removed.
    const int a = list.AddObserver([&](const TJobListChange& c) { first.push_back(c); });
    list.AddObserver([&](const TJobListChange& c) { second.push_back(c); });

    list.UpdateRecord(1, [](TlvFilesRecord& r) { r.CropTop = 8; });
    EXPECT_EQ(list.Record(1).CropTop, 8);
    list.SetRunState(0, rsConverting, "/out/a.mp4");
    list.SetRunState(0, rsConverting, "/out/a.mp4");  // no news
    list.SetRunState(0, rsNone, "/out/a.mp4");
    // Going back to rsNone clears the output, and a repeated state sends nothing, so the first
    // observer has three notices.
    EXPECT_EQ(list.Row(0).RunOutput, "");  // kept only during a run
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].Kind, TJobListChange::ckRecordChanged);
    EXPECT_EQ(first[0].First, 1);
    EXPECT_EQ(first[1].Kind, TJobListChange::ckRunState);
    EXPECT_EQ(first[2].Kind, TJobListChange::ckRunState);
    EXPECT_EQ(second.size(), 3u);

    list.RemoveObserver(a);
    list.RecordChanged(0);
    EXPECT_EQ(first.size(), 3u);
    EXPECT_EQ(second.size(), 4u);
    // RecordChanged checks its row as Row does, and AppendRow refuses a row without a record.
    EXPECT_THROW(list.RecordChanged(2), std::out_of_range);
    TJobRow noRecord;
    EXPECT_THROW(list.AppendRow(std::move(noRecord)), std::invalid_argument);
}

}  // namespace
}  // namespace quorvia::test
