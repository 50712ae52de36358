// One program per job list: a later start of the program hands its files to
// the running one (whose run goes on) and ends; a stop signal stops the run,
// saves the list and quits; a lock left by a killed program is taken over;
// a window that finds the list kept by another never reads or writes it.
#include "ConversionSupport.h"

#include "jobs/JobListFile.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>

using namespace quorvia;
using namespace quorvia::test;
namespace fs = std::filesystem;

namespace {

class SingleInstanceTest : public ConversionTest {
protected:
    std::string ListFile() const { return dataHome + "/quorvia/joblist.ini"; }

    // The saved list's rows, once the file reads as a whole list.
    std::vector<TJobRow> SavedRows() const
    {
        try {
            return ParseJobListText(FileText(ListFile())).Rows;
        } catch (const std::exception&) {
            return {};
        }
    }

    // A session converting files, started and waited for until it runs.
    void StartSession(QProcess& session, const QStringList& files)
    {
        session.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        session.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        session.start(QString::fromUtf8(QUORVIA_SESSION), QStringList{QString::fromStdString(settingsFile)} + files);
        ASSERT_TRUE(session.waitForStarted(10000));
        QByteArray said;
        while (!said.contains("running\n") && session.waitForReadyRead(60000)) said += session.readAllStandardOutput();
        ASSERT_TRUE(said.contains("running\n")) << said.toStdString();
    }

    // The desktop program itself, as a file manager starts it.
    static int RunProgram(const QStringList& args, const QProcessEnvironment& env, int timeoutMs = 20000)
    {
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QString::fromUtf8(QUORVIA_DESKTOP), args);
        if (!program.waitForFinished(timeoutMs)) {
            program.kill();
            program.waitForFinished();
            return -1;
        }
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsFilesOverAndASignalStopsTheRunAndQuits)
{
    const std::string running = LongSource("running.mp4", 30);
    const std::string later = Source("later.mp4");
    QProcess session;
    StartSession(session, {QString::fromStdString(running)});

    // Started again, with a file: it ends at once; the running program's
    // run goes on, and it lists the file once the run is over.
    EXPECT_EQ(RunProgram({QString::fromStdString(later)}, QProcessEnvironment::systemEnvironment()), 0);
    std::vector<TJobRow> rows = SavedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].RunState, rsConverting) << "the run goes on";
    const std::string output = rows[0].RunOutput;
    EXPECT_EQ(session.state(), QProcess::Running);

    // SIGTERM: the run stops, the list is saved, the program quits.
    ::kill(static_cast<pid_t>(session.processId()), SIGTERM);
    ASSERT_TRUE(session.waitForFinished(30000));
    EXPECT_EQ(session.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(session.exitCode(), 0);
    rows = SavedRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].Caption, later);
    EXPECT_EQ(rows[0].RunState, rsNone) << "a stopped run is not an interrupted one";
    EXPECT_EQ(rows[0].Progress.rfind("Stopped at ", 0), 0u) << rows[0].Progress;
    const double length = Duration(Probe(output));
    EXPECT_GT(length, 0.0);
    EXPECT_LT(length, 11.0);
}

// A program killed outright leaves its socket and its lock file behind: the
// next start takes both over, recovers the list and lists its own file.
TEST_F(SingleInstanceTest, AKilledProgramsLockIsTakenOver)
{
    const std::string running = LongSource("killed.mp4", 12);
    const std::string next = Source("next.mp4");
    QProcess session;
    StartSession(session, {QString::fromStdString(running)});
    session.kill();
    ASSERT_TRUE(session.waitForFinished(10000));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVIA_EXIT_AFTER_START"), QStringLiteral("1"));
    EXPECT_EQ(RunProgram({QString::fromStdString(next)}, env), 0);
    const std::vector<TJobRow> rows = SavedRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].RunState, rsNone) << "the interrupted run was recovered";
    EXPECT_EQ(rows[1].Caption, next);
}

// Two windows on one list in one process stand for two programs: the
// second neither reads, recovers nor writes the list, and says so.
TEST_F(SingleInstanceTest, AWindowFindingTheListKeptWorksAloneAndSaysSo)
{
    ui::TfrmMain first;
    first.show();
    first.AddFiles({QString::fromStdString(Source("kept.mp4"))});
    first.SaveJobListNow();
    const std::string saved = FileText(ListFile());

    ui::TfrmMain second;
    second.show();
    EXPECT_TRUE(second.JobListInUse());
    EXPECT_TRUE(second.Jobs().Empty());
    ASSERT_TRUE(QTest::qWaitFor([] { return !RecordedMessages().shown.empty(); }, 5000));
    EXPECT_TRUE(RecordedMessages().shown[0].Text.startsWith("The job list is kept by another Quorvia window."));
    second.AddFiles({QString::fromStdString(Source("alone.mp4"))});
    second.close();
    EXPECT_EQ(FileText(ListFile()), saved);
    EXPECT_FALSE(first.JobListInUse());
}

}  // namespace
