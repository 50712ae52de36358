// The job list outlives the main window: rows, check marks, records and the
// selection come back in the next window; a damaged saved list is set aside
// with a message; and a run killed in the middle of its second job shows,
// at the next start, its finished row as finished, the cut-off output set
// aside, and Start converts only the rest.
#include "ConversionSupport.h"

#include "jobs/JobListFile.h"
#include "jobs/JobListStore.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <fstream>
#include <sstream>

using namespace quorvia;
using namespace quorvia::test;
namespace fs = std::filesystem;

namespace {

class JobListRecoveryTest : public ConversionTest {
protected:
    std::string ListFile() const { return dataHome + "/quorvia/joblist.ini"; }
    void AddByDialog(ui::TfrmMain& w, const QStringList& files)
    {
        OpenDialog().next = files;
        QTest::mouseClick(Find<QToolButton>(&w, "btnAdd"), Qt::LeftButton);
    }
};

TEST_F(JobListRecoveryTest, TheNextWindowShowsTheListAsItWasLeft)
{
    const std::string a = Source("alpha.mp4"), b = Source("beta.mp4"), c = Source("gamma.mp4");
    {
        ui::TfrmMain w;
        w.show();
        AddByDialog(w, {QString::fromStdString(a), QString::fromStdString(b), QString::fromStdString(c)});
        ASSERT_EQ(w.Jobs().Count(), 3);
        ClickCheckBox(w, 1);
        // A record edited in place, as the editing windows do.
        w.Jobs().UpdateRecord(2, [](TlvFilesRecord& r) {
            r.TrimStart = 500000;
            r.Effects.WaterText = "Night run";
        });
        QTest::mouseClick(w.JobList()->viewport(), Qt::LeftButton, {},
                          w.JobList()->visualRect(w.JobList()->model()->index(2, 2)).center());
        ASSERT_EQ(w.Jobs().SelectedIndex(), 2);
        // Saved already, before any closing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return FileText(ListFile()) == JobListText(w.Jobs()); }, 5000));
        w.close();
    }
    ui::TfrmMain w;
    w.show();
    ASSERT_EQ(w.Jobs().Count(), 3);
    EXPECT_EQ(w.Jobs().Text(0, jcSource), a);
    EXPECT_EQ(w.Jobs().Text(2, jcSource), c);
    EXPECT_TRUE(w.Jobs().Text(2, jcDestinationFile).ends_with("/gamma_(new).mp4"));
    EXPECT_EQ(w.Jobs().Text(0, jcLength), "2");
    EXPECT_EQ(w.Jobs().CheckedRows(), (std::vector<int>{0, 2}));
    EXPECT_EQ(w.Jobs().SelectedIndex(), 2);
    EXPECT_EQ(w.Jobs().Record(2).TrimStart, 500000);
    EXPECT_EQ(w.Jobs().Record(2).Effects.WaterText, "Night run");
    EXPECT_TRUE(w.JobList()->selectionModel()->isRowSelected(2, {}));
    EXPECT_TRUE(Find<QToolButton>(&w, "btnStart")->isEnabled());
    ASSERT_TRUE(PostedEventsHandled());
    EXPECT_TRUE(RecordedMessages().shown.empty());

    // Emptied, it stays empty.
    QTest::mouseClick(Find<QToolButton>(&w, "btnClear"), Qt::LeftButton);
    w.close();
    ui::TfrmMain next;
    EXPECT_TRUE(next.Jobs().Empty());
}

// Adding many files at once is one burst of changes: saved once or twice,
// not once per row.
TEST_F(JobListRecoveryTest, ABurstOfChangesIsSavedOnce)
{
    QStringList files;
    for (int i = 0; i < 40; ++i) files << QString::fromStdString(Source("clip" + std::to_string(i) + ".mp4"));
    ui::TfrmMain w;
    w.show();
    const int before = w.JobStore()->Saves();
    AddByDialog(w, files);
    ASSERT_EQ(w.Jobs().Count(), 40);
    ASSERT_TRUE(QTest::qWaitFor([&] { return FileText(ListFile()) == JobListText(w.Jobs()); }, 5000));
    EXPECT_LE(w.JobStore()->Saves() - before, 2);
    // So is checking every row.
    const int afterAdding = w.JobStore()->Saves();
    w.Jobs().ReverseCheck();
    w.Jobs().ReverseCheck();
    w.Jobs().UncheckAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FileText(ListFile()) == JobListText(w.Jobs()); }, 5000));
    EXPECT_EQ(w.JobStore()->Saves() - afterAdding, 1);
}

TEST_F(JobListRecoveryTest, ADamagedListIsSetAsideWithAMessage)
{
    fs::create_directories(dataHome + "/quorvia");
    std::ofstream(ListFile()) << "[joblist]\nversion=1\n[job]\nSourceFile=/a.mp4\nCropTop=x\n";
    ui::TfrmMain w;
    w.show();
    EXPECT_TRUE(w.Jobs().Empty());
    ASSERT_TRUE(QTest::qWaitFor([] { return !RecordedMessages().shown.empty(); }, 5000));
    const TShownMessage& m = RecordedMessages().shown.front();
    EXPECT_EQ(m.Kind, ui::mkWarning);
    EXPECT_EQ(m.Title, "Warning");
    const QString text = m.Text;
    EXPECT_TRUE(text.startsWith("The saved job list could not be read (line 5: not a number: x). It was set aside as " +
                                QString::fromStdString(ListFile()) + ".damaged-"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("; the list starts empty.")) << text.toStdString();
    int damaged = 0;
    for (const auto& e : fs::directory_iterator(dataHome + "/quorvia"))
        damaged += e.path().filename().string().rfind("joblist.ini.damaged-", 0) == 0;
    EXPECT_EQ(damaged, 1);
    // The program works on: an added file is saved in a sound list.
    AddByDialog(w, {QString::fromStdString(Source("alpha.mp4"))});
    w.SaveJobListNow();
    EXPECT_EQ(ParseJobListText(FileText(ListFile())).Rows.size(), 1u);
}

// A list that cannot be saved (its name taken by a folder) is told to the
// user once, not at every change; once the way is free it is saved again.
TEST_F(JobListRecoveryTest, AFailedSaveIsToldOnce)
{
    ui::TfrmMain w;
    w.show();
    fs::create_directories(ListFile() + "/in-the-way");
    AddByDialog(w, {QString::fromStdString(Source("alpha.mp4"))});
    w.SaveJobListNow();
    AddByDialog(w, {QString::fromStdString(Source("beta.mp4"))});
    w.SaveJobListNow();
    // Both failures were told before their saves returned: what they posted is here.
    QCoreApplication::processEvents();
    ASSERT_EQ(RecordedMessages().shown.size(), 1u);
    const TShownMessage& m = RecordedMessages().shown.front();
    EXPECT_EQ(m.Kind, ui::mkWarning);
    EXPECT_TRUE(m.Text.startsWith("The job list could not be saved to " + QString::fromStdString(ListFile())))
        << m.Text.toStdString();

    fs::remove_all(ListFile());
    w.SaveJobListNow();
    EXPECT_EQ(ParseJobListText(FileText(ListFile())).Rows.size(), 2u);
}

TEST_F(JobListRecoveryTest, ARunKilledInItsSecondJobResumesWithTheUnfinishedRows)
{
    const std::string a = Source("alpha.mp4");
    const std::string b = LongSource("beta.mp4", 6);
    const std::string c = Source("gamma.mp4");

    // A desktop session of its own, killed while it converts the second row.
    QProcess child;
    child.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QString::fromUtf8(QUORVIA_INTERRUPTED_RUN),
                {QString::fromStdString(settingsFile), QString::fromStdString(a), QString::fromStdString(b),
                 QString::fromStdString(c)});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray said;
    while (!said.contains("converting 1\n") && child.waitForReadyRead(60000)) said += child.readAllStandardOutput();
    ASSERT_TRUE(said.contains("converting 1\n")) << said.toStdString();
    child.kill();  // SIGKILL
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // What the session left: the first row finished, the rest in the run.
    const TSavedJobList left = ParseJobListText(FileText(ListFile()));
    ASSERT_EQ(left.Rows.size(), 3u);
    EXPECT_EQ(left.Rows[0].RunState, rsFinished);
    EXPECT_EQ(left.Rows[1].RunState, rsConverting);
    EXPECT_EQ(left.Rows[2].RunState, rsConverting);
    const std::string done = left.Rows[0].RunOutput, cut = left.Rows[1].RunOutput, next = left.Rows[2].RunOutput;
    ASSERT_TRUE(fs::exists(done));
    ASSERT_TRUE(fs::exists(cut));
    const auto doneSize = fs::file_size(done);
    const auto doneTime = fs::last_write_time(done);
    EXPECT_NEAR(Duration(Probe(done)), 2.0, 0.2);

    ui::TfrmMain w;
    w.show();
    ASSERT_EQ(w.Jobs().Count(), 3);
    EXPECT_EQ(w.Jobs().Text(0, jcProgress), "100%");
    EXPECT_EQ(w.Jobs().Text(1, jcProgress), "");
    EXPECT_EQ(w.Jobs().Text(2, jcProgress), "");
    EXPECT_EQ(w.Jobs().CheckedRows(), (std::vector<int>{1, 2}));
    // The cut-off output is never left under its real name.
    EXPECT_FALSE(fs::exists(cut));
    const std::string partial = fs::path(cut).replace_extension(".partial.mp4").string();
    if (fs::exists(partial)) {
        EXPECT_GT(fs::file_size(partial), 0u);
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return !RecordedMessages().shown.empty(); }, 5000));
    const QString notice = RecordedMessages().shown.front().Text;
    EXPECT_TRUE(notice.startsWith("The last conversion was interrupted. Rows it finished (1) are unchecked; "
                                  "Start converts the rest."))
        << notice.toStdString();
    EXPECT_EQ(notice.contains(".partial.mp4"), fs::exists(partial)) << notice.toStdString();

    QTest::mouseClick(Find<QToolButton>(&w, "btnStart"), Qt::LeftButton);
    ASSERT_TRUE(WaitRunOver(w));
    EXPECT_EQ(w.Driver()->Outputs(), (std::vector<std::string>{cut, next}));
    EXPECT_NEAR(Duration(Probe(cut)), 6.0, 0.2);
    EXPECT_NEAR(Duration(Probe(next)), 2.0, 0.2);
    EXPECT_EQ(fs::file_size(done), doneSize);
    EXPECT_EQ(fs::last_write_time(done), doneTime);
    EXPECT_EQ(w.Jobs().Text(1, jcProgress), "100%");
    EXPECT_EQ(w.Jobs().Text(2, jcProgress), "100%");
    // After a run that ended, nothing is left to recover.
    w.SaveJobListNow();
    for (const TJobRow& row : ParseJobListText(FileText(ListFile())).Rows) EXPECT_EQ(row.RunState, rsNone);
}

}  // namespace
