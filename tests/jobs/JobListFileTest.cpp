// The saved job list: every row and record field comes back as it was, a
// damaged or cut-short file is refused and set aside, the writer thread
// keeps the newest text, and the recovery after an interrupted run.
#include "jobs/JobListFile.h"
#include "jobs/JobListRecovery.h"
#include "jobs/JobListStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

using namespace quorvia;
using namespace quorvia::test;
namespace fs = std::filesystem;

namespace {

void WriteText(const std::string& path, const std::string& text)
{
    // Binary mode keeps the text byte for byte, so tests control the line endings; the temporary
    // stream flushes and closes at the end of the statement.
    std::ofstream(path, std::ios::binary) << text;
}

// A row whose every field differs from a fresh row's (seed varies them).
TJobRow FullRow(int seed, const std::string& source)
{
    TJobRow row;
    row.Caption = source;
    row.Length = std::to_string(60 + seed);
    row.TrimmedLength = std::to_string(30 + seed);
    row.DestinationFile = "dest " + std::to_string(seed) + "_ipod.mp4";
    row.Progress = std::to_string(seed) + "%";
    // Odd and even seeds give opposite check marks, run states and zoom modes, so the saved rows
    // cover both values of each.
    row.Checked = seed % 2 == 0;
    row.RunState = seed % 2 ? rsFinished : rsConverting;
    row.RunOutput = "/out/run " + std::to_string(seed) + ".mp4";
    auto r = std::make_unique<TlvFilesRecord>();
    r->AddOrder = seed;
    r->SourceFile = source;
    r->DestFile = "/out/" + row.DestinationFile;
    r->Duration = 61 + seed;
    r->TrimStart = 1500000 + seed;
    // This value is near the top of the int64_t range, so the round trip must keep all 64 bits.
    r->TrimDuration = std::numeric_limits<int64_t>::max() - seed;
    r->ZoomMode = seed % 2 ? "pan" : "center";
    r->CropTop = 1 + seed;
    r->CropLeft = 2 + seed;
    r->CropBottom = 3 + seed;
    r->CropRight = 4 + seed;
    r->CropUpView = 5 + seed;
    r->CropLeftView = 6 + seed;
    r->CropDownView = 7 + seed;
    r->CropRightView = 8 + seed;
    // A newline, a backslash, an equals sign, brackets and trailing spaces are all characters the
    // line-based text format has to carry inside one value.
    r->Effects.WaterText = "line one\nline two \\ = [job]  ";
    // Every font flag is set, so a dropped flag shows up as a difference.
    r->Effects.WaterFont = {"DejaVu Sans", 14 + seed, 0xFF8800u + static_cast<uint32_t>(seed), true, true, true, true};
    r->Effects.WaterTextX = -10 - seed;
    r->Effects.WaterTextY = 11 + seed;
    r->Effects.WaterTextHorz = 1;
    r->Effects.WaterTextVert = 2;
    r->Effects.WaterImage = "/pictures/logo " + std::to_string(seed) + ".bmp";
    r->Effects.WaterImageX = 12 + seed;
    r->Effects.WaterImageY = 13 + seed;
    r->Effects.WaterImageHorz = 2;
    r->Effects.WaterImageVert = 1;
    r->Effects.WaterImageAlpha = 100 + seed;
    r->Effects.WaterImageStyle = 0;
    r->Effects.Brightness = -20 - seed;
    r->Effects.Contrast = 30 + seed;
    r->Effects.Saturation = -40 - seed;
    r->Effects.Exposure = 50 + seed;
    r->Effects.ProcessText = true;
    r->Effects.ProcessImage = true;
    row.Record = std::move(r);
    return row;
}

TJobRow FreshRow(const std::string& source)
{
    // Only the caption and source are set, so a round trip also has to bring back every default
    // value unchanged.
    TJobRow row;
    row.Caption = source;
    row.Record = std::make_unique<TlvFilesRecord>();
    row.Record->SourceFile = source;
    return row;
}

void ExpectSameRow(const TJobRow& a, const TJobRow& b)
{
    // The fields are compared one by one rather than in a single comparison, so a failure names
    // the field; both rows must hold a record.
    EXPECT_EQ(a.Caption, b.Caption);
    EXPECT_EQ(a.Length, b.Length);
    EXPECT_EQ(a.TrimmedLength, b.TrimmedLength);
    EXPECT_EQ(a.DestinationFile, b.DestinationFile);
    EXPECT_EQ(a.Progress, b.Progress);
    EXPECT_EQ(a.Checked, b.Checked);
    EXPECT_EQ(a.RunState, b.RunState);
    EXPECT_EQ(a.RunOutput, b.RunOutput);
    const TlvFilesRecord& x = *a.Record;
    const TlvFilesRecord& y = *b.Record;
    EXPECT_EQ(x.AddOrder, y.AddOrder);
    EXPECT_EQ(x.SourceFile, y.SourceFile);
    EXPECT_EQ(x.DestFile, y.DestFile);
    EXPECT_EQ(x.Duration, y.Duration);
    EXPECT_EQ(x.TrimStart, y.TrimStart);
    EXPECT_EQ(x.TrimDuration, y.TrimDuration);
    EXPECT_EQ(x.ZoomMode, y.ZoomMode);
    EXPECT_EQ(x.CropTop, y.CropTop);
    EXPECT_EQ(x.CropLeft, y.CropLeft);
    EXPECT_EQ(x.CropBottom, y.CropBottom);
    EXPECT_EQ(x.CropRight, y.CropRight);
    EXPECT_EQ(x.CropUpView, y.CropUpView);
    EXPECT_EQ(x.CropLeftView, y.CropLeftView);
    EXPECT_EQ(x.CropDownView, y.CropDownView);
    EXPECT_EQ(x.CropRightView, y.CropRightView);
    EXPECT_EQ(x.Effects.WaterText, y.Effects.WaterText);
    EXPECT_EQ(x.Effects.WaterFont, y.Effects.WaterFont);
    EXPECT_EQ(x.Effects.WaterTextX, y.Effects.WaterTextX);
    EXPECT_EQ(x.Effects.WaterTextY, y.Effects.WaterTextY);
    EXPECT_EQ(x.Effects.WaterTextHorz, y.Effects.WaterTextHorz);
    EXPECT_EQ(x.Effects.WaterTextVert, y.Effects.WaterTextVert);
    EXPECT_EQ(x.Effects.WaterImage, y.Effects.WaterImage);
    EXPECT_EQ(x.Effects.WaterImageX, y.Effects.WaterImageX);
    EXPECT_EQ(x.Effects.WaterImageY, y.Effects.WaterImageY);
    EXPECT_EQ(x.Effects.WaterImageHorz, y.Effects.WaterImageHorz);
    EXPECT_EQ(x.Effects.WaterImageVert, y.Effects.WaterImageVert);
    EXPECT_EQ(x.Effects.WaterImageAlpha, y.Effects.WaterImageAlpha);
    EXPECT_EQ(x.Effects.WaterImageStyle, y.Effects.WaterImageStyle);
    EXPECT_EQ(x.Effects.Brightness, y.Effects.Brightness);
    EXPECT_EQ(x.Effects.Contrast, y.Effects.Contrast);
    EXPECT_EQ(x.Effects.Saturation, y.Effects.Saturation);
    EXPECT_EQ(x.Effects.Exposure, y.Effects.Exposure);
    EXPECT_EQ(x.Effects.ProcessText, y.Effects.ProcessText);
    EXPECT_EQ(x.Effects.ProcessImage, y.Effects.ProcessImage);
}

TJobRow CopyRow(const TJobRow& row)
{
    // TJobRow owns its record through a unique_ptr, so copying a row means building a new record
    // from the old one; the list then owns copies while rows stays the reference.
    TJobRow copy;
    copy.Caption = row.Caption;
    copy.Length = row.Length;
    copy.TrimmedLength = row.TrimmedLength;
    copy.DestinationFile = row.DestinationFile;
    copy.Progress = row.Progress;
    copy.Checked = row.Checked;
    copy.RunState = row.RunState;
    copy.RunOutput = row.RunOutput;
    copy.Record = std::make_unique<TlvFilesRecord>(*row.Record);
    return copy;
}

TEST(JobListFile, EveryFieldOfEveryRowComesBack)
{
    std::vector<TJobRow> rows;
    rows.push_back(FullRow(1, "/videos/first clip.mp4"));
    rows.push_back(FreshRow("/videos/fresh.avi"));
    // Row 2 has non-ASCII letters, an equals sign and brackets in its path, and row 3 has leading
    // and trailing spaces. All of these must survive as the caption and the source.
    rows.push_back(FullRow(2, "/videos/ünïcode = name [x].mkv"));
    rows.push_back(FullRow(3, "  /videos/leading and trailing  "));
    TJobList list;
    for (const TJobRow& row : rows) list.AppendRow(CopyRow(row));
    list.Select(2);
    list.SetFocused(3);

    // Selection and focus are saved with the rows and come back as Selected and Focused.
    const TSavedJobList saved = ParseJobListText(JobListText(list));
    ASSERT_EQ(saved.Rows.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSameRow(saved.Rows[i], rows[i]);
    }
    EXPECT_EQ(saved.Selected, 2);
    EXPECT_EQ(saved.Focused, 3);

    TJobList restored;
    AppendSavedRows(restored, ParseJobListText(JobListText(list)));
    EXPECT_EQ(restored.Count(), 4);
    EXPECT_EQ(restored.SelectedIndex(), 2);
    EXPECT_EQ(restored.FocusedIndex(), 3);
    // Restoring and writing again gives the same text, so a save followed by a load changes
    // nothing.
    EXPECT_EQ(JobListText(restored), JobListText(list));
}

TEST(JobListFile, AnEmptyListIsAFileToo)
{
    TJobList list;
    const TSavedJobList saved = ParseJobListText(JobListText(list));
    EXPECT_TRUE(saved.Rows.empty());
    // An empty list still writes text the parser accepts; -1 means no row is selected.
    EXPECT_EQ(saved.Selected, -1);
}

TEST(JobListFile, KeysOfLaterVersionsAndCommentsArePassedOver)
{
    // CRLF line endings, a line starting with ';' and an unknown key are all passed over; the end
    // section's count of 1 matches the one job.
    const std::string text =
        "; a comment\r\n[joblist]\r\nversion=1\r\nselected=0\r\n[job]\r\nSourceFile=/a.mp4\r\nFutureKey=1\r\n"
        "Checked=0\r\n[end]\r\ncount=1\r\n";
    const TSavedJobList saved = ParseJobListText(text);
    ASSERT_EQ(saved.Rows.size(), 1u);
    EXPECT_EQ(saved.Rows[0].Caption, "/a.mp4");  // the caption defaults to the source
    // Checked=0 is still read even though it comes after the unknown key.
    EXPECT_FALSE(saved.Rows[0].Checked);
}

TEST(JobListFile, DamagedTextsAreRefusedWithTheLine)
{
    const std::string head = "[joblist]\nversion=1\n";
    const std::string job = "[job]\nSourceFile=/a.mp4\n";
    const struct {
        const char* Name;
        std::string Text;
        const char* Fault;
    } cases[] = {
        {"empty", "", "line 0: the end section is missing"},
        {"cut short", head + job, "line 4: the end section is missing"},
        {"count differs", head + job + "[end]\ncount=2\n", "line 6: the row count does not match"},
        {"other file", "[settings]\nOutPutDir=/x\n", "line 1: the file does not start with [joblist]"},
        {"no version", "[joblist]\n" + job, "line 2: no version before the first job"},
        {"newer version", "[joblist]\nversion=2\n", "line 2: version 2 is not one this program reads"},
        {"bad number", head + "[job]\nSourceFile=/a\nCropTop=12px\n", "line 5: not a number: 12px"},
        {"bad flag", head + "[job]\nSourceFile=/a\nChecked=yes\n", "line 5: not 0 or 1: yes"},
        {"bad escape", head + "[job]\nSourceFile=/a\\q\n", "line 4: unknown escape \\q"},
        {"bad run state", head + "[job]\nSourceFile=/a\nRunState=paused\n", "line 5: unknown run state: paused"},
        {"no source", head + "[job]\nChecked=1\n[end]\ncount=1\n", "line 5: a job without a source file"},
        {"garbage", std::string("\x7f" "ELF\x01\x02\0\0", 8), "line 1: the file does not start with [joblist]"},
        {"text after end", head + "[end]\ncount=0\nmore\n", "line 5: text after the end section"},
    };
    // Every case must throw EJobListFile; the garbage text is built with an explicit length so its
    // zero bytes stay in the string.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            ParseJobListText(c.Text);
            ADD_FAILURE() << "accepted";
        } catch (const EJobListFile& e) {
            // rfind at position 0 matches only at the start, so this checks that the message
            // begins with the expected fault while leaving room for more text after it, as the
            // store's cut-short suffix shows below.
            EXPECT_EQ(std::string(e.what()).rfind(c.Fault, 0), 0u) << e.what();
        }
    }
}

// Load on a path with no file reports Found false and leaves the list empty; a later store on the
// same path reads back what the first one wrote.
TEST(JobListStore, SavesOnItsThreadAndLoadsBack)
{
    TempDir dir;
    const std::string file = dir.file("joblist.ini");
    TJobList list;
    list.AppendRow(FullRow(4, "/v/a.mp4"));
    list.AppendRow(FreshRow("/v/b.mp4"));
    list.Select(1);
    {
        TJobListStore store(file);
        TJobList empty;
        const TJobListLoad load = store.Load(empty);
        EXPECT_FALSE(load.Found);
        EXPECT_TRUE(empty.Empty());
        // Each Save gets different text because the progress changes; after Flush the file must
        // hold the last one, at 49%, and LastError must be empty.
        for (int i = 0; i < 50; ++i) {
            list.SetProgress(0, std::to_string(i) + "%");
            store.Save(list);
        }
        store.Flush();
        EXPECT_EQ(store.LastError(), "");
        EXPECT_EQ(FileText(file), JobListText(list));  // the newest text won
    }
    TJobListStore store(file);
    TJobList back;
    const TJobListLoad load = store.Load(back);
    EXPECT_TRUE(load.Found);
    EXPECT_EQ(load.Problem, "");
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.SelectedIndex(), 1);
    ExpectSameRow(back.Row(0), list.Row(0));
}

TEST(JobListStore, ADamagedFileIsSetAsideAndTheListStartsEmpty)
{
    TempDir dir;
    const std::string file = dir.file("joblist.ini");
    WriteText(file, "[joblist]\nversion=1\n[job]\nSourceFile=/a.mp4\n");  // cut short
    TJobListStore store(file);
    TJobList list;
    const TJobListLoad load = store.Load(list);
    EXPECT_TRUE(load.Found);
    // The store adds to the parser's message that the file is cut short.
    EXPECT_EQ(load.Problem, "line 4: the end section is missing (the file is cut short)");
    EXPECT_TRUE(list.Empty());
    // The damaged file is moved, not deleted: its old path is gone, and the new path starts with
    // the old one plus .damaged- and holds the same bytes.
    EXPECT_FALSE(fs::exists(file));
    ASSERT_EQ(load.SetAsideAs.rfind(file + ".damaged-", 0), 0u) << load.SetAsideAs;
    EXPECT_EQ(FileText(load.SetAsideAs), "[joblist]\nversion=1\n[job]\nSourceFile=/a.mp4\n");

    // A folder in the file's place cannot be read either.
    fs::create_directory(file);
    // A folder at the path is also set aside, under a name different from the first, so the
    // earlier damaged file is not overwritten.
    const TJobListLoad folder = store.Load(list);
    EXPECT_EQ(folder.Problem, "it is a folder");
    EXPECT_NE(folder.SetAsideAs, "");
    EXPECT_NE(folder.SetAsideAs, load.SetAsideAs);
    EXPECT_FALSE(fs::exists(file));

    // Saving afterwards gives a sound file again.
    store.Save(list);
    // The file is read only after Flush, so the check sees the finished save.
    store.Flush();
    EXPECT_EQ(FileText(file), JobListText(list));
}

// Make writes a file with the given content and returns its path. Add appends a fresh row at 40%
// progress with a run state and output, and returns its index.
class JobListRecoveryFiles : public ::testing::Test {
protected:
    std::string Make(const std::string& name, const std::string& content)
    {
        const std::string path = dir.file(name);
        WriteText(path, content);
        return path;
    }
    int Add(TJobList& list, const std::string& source, TJobRunState state = rsNone, const std::string& output = {})
    {
        TJobRow row = FreshRow(source);
        row.Progress = "40%";
        row.RunState = state;
        row.RunOutput = output;
        return list.AppendRow(std::move(row));
    }
    TempDir dir;
};

TEST_F(JobListRecoveryFiles, AnInterruptedRunShowsFinishedRowsAndSetsAsideTheCutOffOutput)
{
    // The rows are: a finished with a complete output, b cut off with some output written, c cut
    // off with an empty output, d cut off before its output existed, and one whose source is gone.
    TJobList list;
    const std::string done = Make("done.mp4", "complete");
    const std::string cut = Make("cut.mp4", "half");
    const std::string empty = Make("empty.mp4", "");
    Add(list, Make("a.mp4", "src"), rsFinished, done);
    Add(list, Make("b.mp4", "src"), rsConverting, cut);
    Add(list, Make("c.mp4", "src"), rsConverting, empty);
    Add(list, Make("d.mp4", "src"), rsConverting, dir.file("never.mp4"));
    Add(list, dir.file("gone.mp4"));
    // An older partial already holds cut.partial.mp4, so the kept copy moves on to
    // cut.partial-2.mp4.
    Make("cut.partial.mp4", "an older partial");

    const TRecoveryReport report = RecoverJobList(list);
    // Interrupted is reported here, where three rows were left converting.
    EXPECT_TRUE(report.Interrupted);
    EXPECT_EQ(report.Finished, 1);
    EXPECT_EQ(report.Missing, (std::vector<std::string>{dir.file("gone.mp4")}));
    // Only b becomes a partial: c's empty output is deleted, and d never had one.
    ASSERT_EQ(report.Partials.size(), 1u);
    EXPECT_EQ(report.Partials[0].Output, cut);
    EXPECT_EQ(report.Partials[0].KeptAs, dir.file("cut.partial-2.mp4"));

    EXPECT_EQ(FileText(done), "complete");
    EXPECT_FALSE(fs::exists(cut));
    EXPECT_EQ(FileText(dir.file("cut.partial-2.mp4")), "half");
    EXPECT_FALSE(fs::exists(empty));

    // The finished row shows 100% and is unchecked. The cut-off rows are cleared and checked for
    // Start, and the missing source is marked Missing and unchecked. Every row loses its run state
    // and output.
    const std::vector<std::string> progress = {"100%", "", "", "", "Missing"};
    const std::vector<bool> checked = {false, true, true, true, false};
    for (int i = 0; i < list.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.Row(i).Progress, progress[static_cast<size_t>(i)]);
        EXPECT_EQ(list.Row(i).Checked, checked[static_cast<size_t>(i)]);
        EXPECT_EQ(list.Row(i).RunState, rsNone);
        EXPECT_EQ(list.Row(i).RunOutput, "");
    }

    // The notice joins its paragraphs with blank lines: first the interruption with the finished
    // count, then each kept partial, then the missing sources one per line.
    EXPECT_EQ(RecoveryNotice({}, report),
              "The last conversion was interrupted. Rows it finished (1) are unchecked; Start converts the rest.\n\n"
              "The incomplete output " + cut + " was kept as " + dir.file("cut.partial-2.mp4") + ".\n\n"
              "These files of the saved job list no longer exist; their rows are unchecked:\n" + dir.file("gone.mp4"));
}

TEST_F(JobListRecoveryFiles, AListWithoutARunKeepsItsRowsAndASourceThatCameBackLosesItsMark)
{
    // With no run state the report has no changes and the notice is empty, yet a row marked
    // Missing whose source exists again loses the mark and stays unchecked.
    TJobList list;
    Add(list, Make("a.mp4", "src"));
    TJobRow back = FreshRow(Make("back.mp4", "src"));
    back.Progress = "Missing";
    back.Checked = false;
    list.AppendRow(std::move(back));

    const TRecoveryReport report = RecoverJobList(list);
    EXPECT_FALSE(report.Changed());
    EXPECT_EQ(list.Row(0).Progress, "40%");
    EXPECT_TRUE(list.Row(0).Checked);
    EXPECT_EQ(list.Row(1).Progress, "");
    EXPECT_FALSE(list.Row(1).Checked);  // the user checks it again
    EXPECT_EQ(RecoveryNotice({}, report), "");

    // A damaged load alone is enough for a notice naming the fault and where the file was set
    // aside.
    TJobListLoad damaged;
    damaged.Problem = "line 3: not a number: x";
    damaged.SetAsideAs = "/d/joblist.ini.damaged-20260101-000000";
    EXPECT_EQ(RecoveryNotice(damaged, report),
              "The saved job list could not be read (line 3: not a number: x). It was set aside as "
              "/d/joblist.ini.damaged-20260101-000000; the list starts empty.");
}

}  // namespace
