#pragma once
// Messages that repeat for every file of a run (a skipped preset line, an
// encoder alias, the libraries' own repeated warnings) are shown once; the
// end of the run tells how often each came back.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quorvia::cli {

class TLogFolding {
public:
    explicit TLogFolding(std::function<void(const std::string&)> print) : print_(std::move(print)) {}

    // Prints the message the first time its text (addresses aside) comes.
    void Show(const std::string& message);
    // "(N more times) message" for every message that came back.
    std::vector<std::string> RepeatLines() const;

private:
    std::function<void(const std::string&)> print_;
    mutable std::mutex lock_;
    std::map<std::string, int> seen_;  // message key -> times it came back
    std::vector<std::string> order_;   // keys in first-seen order
    std::map<std::string, std::string> shown_;
};

}  // namespace quorvia::cli
