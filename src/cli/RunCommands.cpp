/*
 * Turns stop signals and commands on standard input into the run's Pause, Resume and Stop
 * callbacks. The signal handler only sets two atomic flags. ServeRunCommands checks those flags
 * and standard input on the calling thread between calls to wait(), so the callbacks never run
 * inside the handler.
 */
#include "cli/RunCommands.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>

namespace quorvia::cli {

namespace {

std::atomic<bool> g_interrupted{false};
// The serve loop clears g_interrupted when it acts on it; g_signalled stays set for StopSignalled.
std::atomic<bool> g_signalled{false};

extern "C" void OnStopSignal(int)
{
    g_interrupted.store(true);
    g_signalled.store(true);
}

// Trims blanks and a carriage return around a command line.
std::string Trimmed(const std::string& line)
{
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

void InstallStopSignals()
{
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
}

bool StopSignalled() { return g_signalled.load(); }

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

bool ServeRunCommands(const TRunCommands& commands, const std::function<bool()>& done,
                      const std::function<void()>& wait)
{
    bool stopped = false;
    // This guard means that repeated "q" commands or signals call commands.Stop only once.
    auto stop = [&] {
        if (stopped) return;
        stopped = true;
        if (commands.Stop) commands.Stop();
    };
    bool inputOpen = true;
    std::string pending;
    // A signal that came before the run began stops it at once.
    while (!done()) {
        if (g_interrupted.exchange(false)) stop();
        wait();
        if (!inputOpen) continue;
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        // A zero timeout only checks for input without blocking; wait() sets the pace of the loop.
        const int ready = poll(&fd, 1, 0);
        // POLLHUP counts as ready, so the read below can see the end of input.
        if (ready <= 0 || !(fd.revents & (POLLIN | POLLHUP))) continue;
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            inputOpen = false;  // end of input: the run goes on
            continue;
        }
        pending.append(buffer, static_cast<size_t>(n));
        // Only complete lines are handled; a partial command stays in pending until the next read.
        // "  q\r\n" trims to "q", and any other text is ignored.
        for (size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
            const std::string command = Trimmed(pending.substr(0, eol));
            pending.erase(0, eol + 1);
            if (command == "p") {
                if (commands.Pause) commands.Pause();
            } else if (command == "r") {
                if (commands.Resume) commands.Resume();
            } else if (command == "q") {
                stop();
            }
        }
    }
    return stopped;
}

}  // namespace quorvia::cli
