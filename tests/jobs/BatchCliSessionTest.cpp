// quorvia-batch as a terminal session: which stream gets what, progress in
// place on a terminal, folded repeated messages, and stopping by signal or
// "q" while several files convert.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Fixtures.h"
#include "support/TempDir.h"

namespace quorvia::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A clip long enough that a run is still converting when the test acts.
std::string LongClip(const TempDir& dir, const std::string& name)
{
    const std::string path = dir.file(name);
    const int rc = RunCommand("ffmpeg -nostdin -v error -f lavfi -i testsrc=size=640x480:rate=25:duration=40 "
                              "-f lavfi -i sine=duration=40 -c:v mpeg4 -q:v 5 -c:a aac -shortest " +
                              ShellQuote(path));
    EXPECT_EQ(rc, 0);
    return path;
}

// quorvia-batch as a child: standard input from a pipe we hold, standard
// output and error into files; HOME and TMPDIR point into `dir`.
class TBatchProcess {
public:
    TBatchProcess(const TempDir& dir, const std::vector<std::string>& args)
        : out_(dir.file("stdout.txt")), err_(dir.file("stderr.txt"))
    {
        int in[2];
        EXPECT_EQ(pipe(in), 0);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            close(in[1]);
            dup2(open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
            dup2(open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
            setenv("HOME", dir.path().c_str(), 1);
            setenv("TMPDIR", dir.path().c_str(), 1);
            unsetenv("XDG_RUNTIME_DIR");  // Qt would complain about it
            std::vector<char*> argv{const_cast<char*>(QUORVIA_BATCH_CLI)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        input_ = in[1];
    }
    ~TBatchProcess()
    {
        if (input_ >= 0) close(input_);
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    void Type(const std::string& text) { EXPECT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
    void Signal(int sig) { kill(pid_, sig); }
    // Exit status, or -1 when it did not end within `limit`.
    int Wait(std::chrono::seconds limit)
    {
        const auto end = Clock::now() + limit;
        int status = 0;
        while (Clock::now() < end) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    std::string Out() const { return ReadFile(out_); }
    std::string Err() const { return ReadFile(err_); }

private:
    std::string out_, err_;
    pid_t pid_ = -1;
    int input_ = -1;
    bool exited_ = false;
};

// Waits until every file exists with some bytes in it (the jobs are converting).
bool Growing(const std::vector<std::string>& files)
{
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < end) {
        bool all = true;
        for (const std::string& f : files) {
            std::error_code ec;
            all = all && fs::exists(f, ec) && fs::file_size(f, ec) > 20000;
        }
        if (all) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

double Seconds(const std::string& file)
{
    return Probe(file).value("format").toObject().value("duration").toString().toDouble();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(BatchCliSession, SummaryOnStandardOutputProgressAndMessagesOnceOnStandardError)
{
    TempDir dir;
    std::vector<std::string> args{"--profile", "1", "--out", dir.file("out")};
    for (const char* n : {"a.mp4", "b.mp4", "c.mp4"}) {
        fs::copy_file(FixturePath(Fixture::Mp4), dir.file(n));
        args.push_back(dir.file(n));
    }
    TBatchProcess run(dir, args);
    run.Type("");
    ASSERT_EQ(run.Wait(std::chrono::seconds(120)), 0) << run.Err();
    const std::string out = run.Out(), err = run.Err();
    EXPECT_NE(out.find("job  result"), std::string::npos) << out;
    EXPECT_NE(out.find("3 converted, 0 not"), std::string::npos) << out;
    EXPECT_EQ(out.find('%'), std::string::npos) << out;
    EXPECT_NE(err.find("[3/3] c.mp4  "), std::string::npos) << err;
    EXPECT_EQ(err.find("job  result"), std::string::npos) << err;
    // Not a terminal: plain lines, no cursor movement.
    EXPECT_EQ(err.find('\033'), std::string::npos) << err;
    EXPECT_EQ(err.find("XDG_RUNTIME_DIR"), std::string::npos) << err;
    // A message that came for every file is shown once, with its count at the end.
    std::map<std::string, int> seen;
    for (const std::string& line : Lines(err))
        if (!line.empty() && line.rfind("[1/3]", 0) && line.rfind("[2/3]", 0) && line.rfind("[3/3]", 0)) {
            EXPECT_EQ(++seen[line], 1) << line << "\n" << err;
        }
    for (const auto& [line, count] : seen)
        if (line.rfind("(2 more times) ", 0) == 0) {
            EXPECT_EQ(seen.count(line.substr(15)), 1u) << line;
        }

    // Quiet: only the summary.
    TempDir quietDir;
    args[3] = quietDir.file("out");
    args.insert(args.begin(), "--quiet");
    TBatchProcess quiet(quietDir, args);
    ASSERT_EQ(quiet.Wait(std::chrono::seconds(120)), 0) << quiet.Err();
    EXPECT_EQ(quiet.Err(), "");
    EXPECT_NE(quiet.Out().find("3 converted, 0 not"), std::string::npos) << quiet.Out();
}

// Percentages within a job never go back, and the last one of a finished
// job reaches the trimmed length.
TEST(BatchCliSession, PercentagesOfATrimmedJobOnlyGrow)
{
    TempDir dir;
    const std::string clip = LongClip(dir, "long.mp4");
    // Inside the source, and running past its end (10 s are left of 20 asked).
    for (const char* trim : {"10,20", "30,20"}) {
        SCOPED_TRACE(trim);
        TBatchProcess run(dir, {"--profile", "1", "--out", dir.file(std::string("out") + trim), "--trim", trim, clip});
        ASSERT_EQ(run.Wait(std::chrono::seconds(300)), 0) << run.Err();
        int last = -1;
        for (const std::string& line : Lines(run.Err())) {
            if (line.rfind("[1/1] long.mp4 ", 0) != 0 || line.find('%') == std::string::npos) continue;
            const int percent = std::atoi(line.substr(line.find('%') - 3, 3).c_str());
            EXPECT_GE(percent, last) << run.Err();
            last = percent;
        }
        EXPECT_GE(last, 90) << run.Err();
    }
}

TEST(BatchCliSession, StopSignalsLeaveValidShorterFilesAndNoSettingsCopy)
{
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        TempDir dir;
        const std::string clip = LongClip(dir, "long.mp4");
        const std::string output = dir.file("out/long_(new).mp4");
        TBatchProcess run(dir, {"--profile", "1", "--out", dir.file("out"), clip});
        ASSERT_TRUE(Growing({output})) << run.Err();
        run.Signal(sig);
        ASSERT_EQ(run.Wait(std::chrono::seconds(60)), 130) << run.Err();
        const double seconds = Seconds(output);
        EXPECT_GT(seconds, 0.5);
        EXPECT_LT(seconds, 39.0);
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().rfind("quorvia-batch-", 0), std::string::npos) << entry.path();
        EXPECT_NE(run.Out().find("stopped"), std::string::npos) << run.Out();
    }
}

TEST(BatchCliSession, QuitStopsEveryParallelJobAndListsTheRestAsNotStarted)
{
    TempDir dir;
    const std::string a = LongClip(dir, "a.mp4");
    fs::copy_file(a, dir.file("b.mp4"));
    fs::copy_file(FixturePath(Fixture::Mp4), dir.file("c.mp4"));
    TBatchProcess run(dir, {"--profile", "1", "--out", dir.file("out"), "--parallel", "2", a, dir.file("b.mp4"),
                            dir.file("c.mp4")});
    ASSERT_TRUE(Growing({dir.file("out/a_(new).mp4"), dir.file("out/b_(new).mp4")})) << run.Err();
    run.Type("q\n");
    // Both stop together: the run ends long before either could finish
    // (their files are shorter than the 40 s sources, below).
    ASSERT_EQ(run.Wait(std::chrono::seconds(60)), 130) << run.Err();
    const std::vector<std::string> rows = Lines(run.Out());
    auto row = [&](const std::string& source) -> std::string {
        for (const std::string& line : rows)
            if (line.find(" " + source + " ") != std::string::npos) return line;
        return "(no row for " + source + ")";
    };
    EXPECT_NE(row("a.mp4").find(" stopped "), std::string::npos) << run.Out();
    EXPECT_NE(row("b.mp4").find(" stopped "), std::string::npos) << run.Out();
    EXPECT_EQ(row("c.mp4").find("not started"), 5u) << run.Out();
    EXPECT_EQ(row("c.mp4").find(dir.file("out")), std::string::npos) << run.Out();
    EXPECT_FALSE(fs::exists(dir.file("out/c_(new).mp4")));
    for (const char* name : {"out/a_(new).mp4", "out/b_(new).mp4"}) {
        EXPECT_GT(Seconds(dir.file(name)), 0.5) << name;
        EXPECT_LT(Seconds(dir.file(name)), 39.0) << name;
    }
}

// On a terminal the running job's line is rewritten in place; "p" and "r"
// are answered.
TEST(BatchCliSession, ProgressUpdatesInPlaceOnATerminal)
{
    TempDir dir;
    const std::string clip = LongClip(dir, "long.mp4");
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("HOME", dir.path().c_str(), 1);
        setenv("TMPDIR", dir.path().c_str(), 1);
        setenv("TERM", "xterm", 1);
        const std::string out = dir.file("out");
        execl(QUORVIA_BATCH_CLI, QUORVIA_BATCH_CLI, "--profile", "1", "--out", out.c_str(), "--trim", "0,15",
              clip.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string screen;
    bool typed = false;
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) {
        screen.append(buffer, static_cast<size_t>(n));
        // Pause and resume once the first progress line is up.
        if (!typed && screen.find("%") != std::string::npos) {
            typed = true;
            const std::string keys = "p\nr\n";
            ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        }
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << screen;
    // Back up over the live line and clear to the end of the screen, then redraw.
    EXPECT_NE(screen.find("\r\033[1A\033[J[1/1] long.mp4 "), std::string::npos) << screen;
    EXPECT_NE(screen.find("paused (r resumes)"), std::string::npos) << screen;
    EXPECT_NE(screen.find("resumed"), std::string::npos) << screen;
    EXPECT_NE(screen.find("1 converted, 0 not"), std::string::npos) << screen;
}

}  // namespace
}  // namespace quorvia::test
