/*
 * Folds repeated log messages: Show turns each message into a key, prints the message through the
 * callback only the first time its key comes, and counts later arrivals. RepeatLines reports the
 * counted keys in first-seen order. One mutex guards the three containers.
 */
#include "cli/LogFolding.h"

#include <cctype>

namespace quorvia::cli {

namespace {

// The libraries prefix their lines with "[name @ 0x55d0...]": every file's
// context has another address, the message is still the same.
std::string KeyOf(const std::string& message)
{
    std::string key;
    for (size_t i = 0; i < message.size(); ++i) {
        // Example: "[h264 @ 0x55d0a1] bad frame\n" gives the key "[h264 @ 0x] bad frame". A "0x"
        // with no hex digit after it is copied unchanged.
        if (message.compare(i, 2, "0x") == 0 && i + 2 < message.size() && std::isxdigit(static_cast<unsigned char>(message[i + 2]))) {
            key += "0x";
            i += 2;
            while (i < message.size() && std::isxdigit(static_cast<unsigned char>(message[i]))) ++i;
            // Steps back onto the last hex digit, because the for loop's ++i runs after the
            // continue.
            --i;
            continue;
        }
        key += message[i];
    }
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' ')) key.pop_back();
    return key;
}

}  // namespace

void TLogFolding::Show(const std::string& message)
{
    const std::string key = KeyOf(message);
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto [it, first] = seen_.try_emplace(key, 0);
        if (!first) {
            ++it->second;
            return;
        }
        order_.push_back(key);
        shown_[key] = message;
    }
    // Printed after the lock is released, so a slow print callback does not block other threads'
    // Show calls.
    print_(message);
}

std::vector<std::string> TLogFolding::RepeatLines() const
{
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::string> lines;
    for (const std::string& key : order_) {
        const int more = seen_.at(key);
        if (more == 0) continue;
        std::string text = shown_.at(key);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // Example: a key that came 3 times in all gives "(2 more times) text", and one that came
        // twice gives "(1 more time) text".
        lines.push_back("(" + std::to_string(more) + (more == 1 ? " more time) " : " more times) ") + text);
    }
    return lines;
}

}  // namespace quorvia::cli
