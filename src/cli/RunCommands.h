#pragma once
// What a command-line run listens to while its tasks convert: Ctrl-C,
// SIGTERM and SIGHUP, and one-letter commands on standard input ("p" pause,
// "r" resume, "q" stop). End of input changes nothing; the run goes on.
#include <functional>

namespace quorvia::cli {

// Makes Ctrl-C, SIGTERM and SIGHUP request a stop instead of ending the
// process, for the whole run, so temporary files are removed and outputs
// are closed as valid files. Call once at the start of main.
void InstallStopSignals();
// True once one of those signals arrived.
bool StopSignalled();

// A write past the process's file-size limit then fails with "File too
// large", like a full disk, instead of killing the program with SIGXFSZ.
void IgnoreFileSizeSignal();

struct TRunCommands {
    std::function<void()> Pause;
    std::function<void()> Resume;
    std::function<void()> Stop;  // also on a stop signal; called at most once
};

// Serves commands until done() is true. Between looks at the input it calls
// wait(), which should return within about 100 ms or as soon as done() may
// have changed. Returns true when a stop was requested (a signal or "q").
bool ServeRunCommands(const TRunCommands& commands, const std::function<bool()>& done,
                      const std::function<void()>& wait);

}  // namespace quorvia::cli
