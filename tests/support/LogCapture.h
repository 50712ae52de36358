#pragma once
// The lines the logger delivers while a capture lives. Lines are delivered on
// the thread that logs (not through the user-interface dispatcher); the
// logger's level, its delivery and the library's console level are put back
// when the capture ends. The logger calls a handler outside its lock, so a
// line logged on another thread as the capture ends may still arrive: the
// lines live in a block the handler shares.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "media/Logger.h"

namespace quorvia::test {

class LogCapture {
public:
    struct Line {
        TLogLevel Level;
        std::string Text;
    };
    struct TOptions {
        const void* Sender = nullptr;        // only this sender's lines; null: every sender's
        std::optional<TLogLevel> Level;      // the logger's level while capturing
        bool QuietLibraryConsole = false;    // the library's own console output down to errors
    };

    LogCapture() : LogCapture(TOptions{}) {}
    explicit LogCapture(const void* sender) : LogCapture(TOptions{sender, std::nullopt, false}) {}
    explicit LogCapture(TLogLevel level) : LogCapture(TOptions{nullptr, level, false}) {}
    explicit LogCapture(const TOptions& options)
        : savedLevel_(FFLogger().LogLevel()),
          savedTrigger_(FFLogger().TriggerEventInMainThread()),
          savedLibraryLevel_(av_log_get_level())
    {
        if (options.QuietLibraryConsole) av_log_set_level(AV_LOG_ERROR);
        FFLogger().SetTriggerEventInMainThread(false);
        if (options.Level) FFLogger().SetLogLevel(*options.Level);
        FFLogger().SetOnLog([shared = shared_, sender = options.Sender](const void* s, uint32_t, TLogLevel level,
                                                                         const std::string& msg) {
            if (sender && s != sender) return;
            std::lock_guard lock(shared->Mutex);
            shared->Lines.push_back({level, msg});
        });
    }
    ~LogCapture()
    {
        FFLogger().SetOnLog(nullptr);
        FFLogger().SetLogLevel(savedLevel_);
        FFLogger().SetTriggerEventInMainThread(savedTrigger_);
        av_log_set_level(savedLibraryLevel_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const
    {
        std::lock_guard lock(shared_->Mutex);
        return shared_->Lines;
    }
    // The lines so far, leaving none.
    std::vector<Line> Take()
    {
        std::lock_guard lock(shared_->Mutex);
        return std::exchange(shared_->Lines, {});
    }
    void Clear() { Take(); }
    // Texts at one level, in order.
    std::vector<std::string> At(TLogLevel level) const
    {
        std::vector<std::string> out;
        for (const Line& line : Lines())
            if (line.Level == level) out.push_back(line.Text);
        return out;
    }
    // A line at the level with exactly this text.
    bool Has(TLogLevel level, const std::string& text) const
    {
        for (const Line& line : Lines())
            if (line.Level == level && line.Text == text) return true;
        return false;
    }
    // Lines that contain part.
    int Count(const std::string& part) const
    {
        int n = 0;
        for (const Line& line : Lines()) n += line.Text.find(part) != std::string::npos;
        return n;
    }
    bool Contains(const std::string& part) const { return Count(part) > 0; }

private:
    struct TShared {
        std::mutex Mutex;
        std::vector<Line> Lines;
    };
    std::shared_ptr<TShared> shared_ = std::make_shared<TShared>();
    TLogLevel savedLevel_;
    bool savedTrigger_;
    int savedLibraryLevel_;
};

}  // namespace quorvia::test
