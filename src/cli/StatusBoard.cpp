/*
 * Keeps a block of live job lines at the bottom of a stream. Each change erases the block with
 * ANSI codes, prints any new output, and redraws lines_ in key order. drawn_ records how many
 * lines the last draw left, so the next erase knows how far up to go.
 */
#include "cli/StatusBoard.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace quorvia::cli {

TStatusBoard::TStatusBoard(std::FILE* out, bool live) : out_(out), live_(live) {}

TStatusBoard& TStatusBoard::Stderr()
{
    static TStatusBoard board(stderr, [] {
        const char* term = std::getenv("TERM");
        // An unset TERM still counts as live.
        return isatty(STDERR_FILENO) && !(term && std::strcmp(term, "dumb") == 0);
    }());
    return board;
}

void TStatusBoard::EraseLocked()
{
    // Up to the first live line, then clear to the end of the screen.
    if (drawn_ > 0) std::fprintf(out_, "\r\033[%zuA\033[J", drawn_);
    drawn_ = 0;
}

void TStatusBoard::DrawLocked()
{
    // \033[K clears what is left of a longer line drawn there before.
    for (const auto& [key, line] : lines_) std::fprintf(out_, "%s\033[K\n", line.c_str());
    drawn_ = lines_.size();
    std::fflush(out_);
}

void TStatusBoard::Update(int key, const std::string& line)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!live_) {
        std::fprintf(out_, "%s\n", line.c_str());
        return;
    }
    EraseLocked();
    lines_[key] = line;
    DrawLocked();
}

void TStatusBoard::Finish(int key, const std::string& line)
{
    std::lock_guard<std::mutex> guard(lock_);
    EraseLocked();
    lines_.erase(key);
    std::fprintf(out_, "%s\n", line.c_str());
    if (live_) DrawLocked();
}

void TStatusBoard::Message(const std::string& text)
{
    std::lock_guard<std::mutex> guard(lock_);
    EraseLocked();
    std::fprintf(out_, "%s%s", text.c_str(), !text.empty() && text.back() == '\n' ? "" : "\n");
    if (live_) DrawLocked();
}

void TStatusBoard::Clear()
{
    std::lock_guard<std::mutex> guard(lock_);
    EraseLocked();
    lines_.clear();
    std::fflush(out_);
}

}  // namespace quorvia::cli
