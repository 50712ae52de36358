/*
 * Runs the terminal side of a batch run: prompts that print each message and answer every question
 * Yes, progress reports kept per job, one-line progress text, and the closing summary table.
 * TakeProgress builds up a TJobOutcome from each report. ProgressLine reads the same fields plus
 * the start time to work out speed and time left. PrintSummary sorts each outcome into a result
 * and counts the jobs that did not finish.
 */
#include "cli/BatchTerminal.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace quorvia::cli {

void TTerminalPrompts::Print(const std::string& line)
{
    // With no callback given, lines go straight to stderr.
    if (print_) print_(line);
    else std::fprintf(stderr, "%s\n", line.c_str());
}

void TTerminalPrompts::Warning(const std::string& caption, const std::string& text)
{
    Print(caption + ": " + text);
}

bool TTerminalPrompts::Question(const std::string& caption, const std::string& text)
{
    Print(caption + ": " + text + " Yes");
    return true;
}

namespace {

std::string Clock(double seconds)
{
    // Rounds to whole seconds, so 3725.4 gives "1:02:05" and 75 gives "1:15".
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

void TakeProgress(TJobOutcome& job, int64_t time, int64_t totalDuration)
{
    // A trim that runs past the source's end reports the asked length.
    if (totalDuration > 0) job.Duration = job.Length > 0 ? std::min(totalDuration, job.Length) : totalDuration;
    // Done only grows, so a late report with an earlier time cannot move progress back.
    job.Done = std::max(job.Done, time);
    if (job.Duration > 0 && job.Done > 0) {
        // Example: Done 5000000 of Duration 20000000 gives 25. Any Done at or past Duration is
        // capped at 100.
        const int64_t percent = job.Done >= job.Duration ? 100 : job.Done * 100 / job.Duration;
        job.Percent = std::max(job.Percent, static_cast<int>(percent));
    }
}

std::string ProgressLine(const TJobOutcome& job, const std::string& counter)
{
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - job.Started).count();
    char percent[16];
    std::snprintf(percent, sizeof percent, "%3d%%", job.Percent);
    std::string line = counter + " " + FileName(job.Source) + "  " + percent;
    if (elapsed > 0 && job.Done > 0) {
        // Speed is microseconds of media per second of wall time: 30000000 done in 10 s gives
        // 3.0x.
        const double speed = static_cast<double>(job.Done) / 1e6 / elapsed;
        char text[64];
        std::snprintf(text, sizeof text, "  speed %.1fx", speed);
        line += text;
        // Example: 12000000 left at 3.0x gives 4 s, shown as "0:04".
        if (job.Duration > job.Done && speed > 0)
            line += "  left " + Clock(static_cast<double>(job.Duration - job.Done) / 1e6 / speed);
    }
    return line;
}

TJobOutcome SkippedOutcome(const std::string& path, TSkipReason reason, const std::string& detail)
{
    TJobOutcome job;
    job.Source = path;
    job.Skipped = true;
    job.Error = SkipReasonText(reason, detail);
    return job;
}

int PrintSummary(const std::vector<TJobOutcome>& jobs, std::FILE* out)
{
    int failed = 0;
    std::fprintf(out, "\n%-4s %-10s %8s  %-32s %s\n", "job", "result", "seconds", "source", "output");
    for (size_t k = 0; k < jobs.size(); ++k) {
        const TJobOutcome& j = jobs[k];
        // Order matters: skipped jobs never start, a started job that never ended is "not run",
        // and an ended one without an error counts as "stopped".
        const char* result = j.Skipped    ? "skipped"
                             : j.Finished ? "done"
                             : j.Started == std::chrono::steady_clock::time_point{} ? "not started"
                             : !j.Ended   ? "not run"
                             : j.Error.empty() ? "stopped"
                                               : "failed";
        // Skipped, stopped and failed jobs all count as not converted and go into the return
        // value.
        if (!j.Finished) ++failed;
        char seconds[32] = "";
        const bool started = j.Started != std::chrono::steady_clock::time_point{};
        if (!j.Skipped && started) std::snprintf(seconds, sizeof seconds, "%.1f", j.Seconds);
        std::fprintf(out, "%-4zu %-11s %8s  %-32s %s\n", k + 1, result, seconds, FileName(j.Source).c_str(),
                     started ? j.Output.c_str() : "");
        if (!j.Error.empty()) std::fprintf(out, "     %s\n", j.Error.c_str());
        else if (!j.Note.empty()) std::fprintf(out, "     %s\n", j.Note.c_str());
    }
    std::fprintf(out, "%zu converted, %d not\n", jobs.size() - static_cast<size_t>(failed), failed);
    return failed;
}

}  // namespace quorvia::cli
