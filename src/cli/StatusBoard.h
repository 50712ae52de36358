#pragma once
// Standard error of a command-line run: progress lines and log messages.
// On a terminal every running job keeps one line at the bottom that is
// rewritten in place, messages scroll above those lines; elsewhere each
// update is a plain line of its own. Safe to call from any thread.
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace quorvia::cli {

class TStatusBoard {
public:
    // Writes to `out`; `live` chooses in-place lines (normally: out is a terminal).
    TStatusBoard(std::FILE* out, bool live);
    // For stderr, live when it is a terminal and TERM is not "dumb".
    static TStatusBoard& Stderr();

    // Sets the live line of job `key` (a plain line when not live).
    void Update(int key, const std::string& line);
    // Removes the live line of job `key` and prints `line` in its place.
    void Finish(int key, const std::string& line);
    // A message above the live lines; the newline is added when missing.
    void Message(const std::string& text);
    // Removes every live line (before the summary).
    void Clear();

    bool Live() const { return live_; }

private:
    void EraseLocked();
    void DrawLocked();

    std::FILE* out_;
    bool live_;
    std::mutex lock_;
    std::map<int, std::string> lines_;  // live lines by job, in job order
    size_t drawn_ = 0;                  // lines now on the screen
};

}  // namespace quorvia::cli
