/*
 * Loads the saved job list once and saves it through a single writer thread started by the
 * constructor. Save renders the text on the caller's thread and replaces any text still pending,
 * so the writer always takes the newest. Flush waits until nothing is pending or being written.
 * The destructor sets stop_ and joins, and the writer first writes whatever is still pending.
 * mutex_ guards pending_, writing_, stop_ and lastError_.
 */
#include "jobs/JobListStore.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/AtomicFile.h"
#include "app/Paths.h"
#include "jobs/JobListFile.h"
#include "jobs/Messages.h"

namespace fs = std::filesystem;

namespace quorvia {
namespace {

// "<name>.damaged-YYYYMMDD-HHMMSS", numbered when that is taken too.
std::string SetAsideName(const std::string& fileName)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = fileName + jobs::msg::DamagedMark + stamp;
    std::string name = base;
    std::error_code ec;
    // If base exists, base-2 is tried, then base-3, until a name is free; an error from exists
    // counts as free.
    for (int n = 2; fs::exists(name, ec); ++n) name = base + "-" + std::to_string(n);
    return name;
}

bool ReadWhole(const std::string& fileName, std::string& text, std::string& problem)
{
    std::error_code ec;
    if (fs::is_directory(fileName, ec)) {
        problem = jobs::msg::JobListIsFolder;
        return false;
    }
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        problem = jobs::msg::JobListUnreadable;
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        problem = jobs::msg::JobListUnreadable;
        return false;
    }
    text = buffer.str();
    return true;
}

}  // namespace

std::string DefaultJobListFile() { return DataFolder() + jobs::msg::JobListFileName; }

TJobListStore::TJobListStore(std::string fileName) : fileName_(std::move(fileName))
{
    writer_ = std::thread([this] { WriterLoop(); });
}

TJobListStore::~TJobListStore()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    writer_.join();
}

TJobListLoad TJobListStore::Load(TJobList& list)
{
    TJobListLoad result;
    std::error_code ec;
    // symlink_status makes a dangling link count as found, so it is read and set aside rather than
    // taken for a missing file.
    if (!fs::exists(fs::symlink_status(fileName_, ec))) return result;
    result.Found = true;
    std::string text;
    if (ReadWhole(fileName_, text, result.Problem)) {
        try {
            AppendSavedRows(list, ParseJobListText(text));
            return result;
        } catch (const EJobListFile& e) {
            result.Problem = e.what();
        }
    }
    // Reached for both read failures and parse errors; if the rename fails, SetAsideAs stays
    // empty, which RecoveryNotice reports as not moved.
    const std::string aside = SetAsideName(fileName_);
    fs::rename(fileName_, aside, ec);
    if (!ec) result.SetAsideAs = aside;
    return result;
}

void TJobListStore::Save(const TJobList& list)
{
    std::string text = JobListText(list);
    ++saves_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_ = std::move(text);
    }
    wake_.notify_one();
}

void TJobListStore::Flush()
{
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return !pending_ && !writing_; });
}

std::string TJobListStore::LastError() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lastError_;
}

void TJobListStore::WriterLoop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || pending_; });
        // stop_ ends the loop only once pending_ is empty, so a text handed over just before
        // destruction is still written.
        if (!pending_) break;  // stopping with nothing left
        std::string text = std::move(*pending_);
        pending_.reset();
        writing_ = true;
        // Unlocked for the write so that Save can hand over a newer text meanwhile; writing_ keeps
        // Flush waiting until this write is done.
        lock.unlock();
        std::string error;
        const bool written = WriteFileAtomically(fileName_, text, &error);
        lock.lock();
        // Reported once per cause, not at every change of the list; told
        // before the write counts as done, so a Flush also waits for it.
        if (written) {
            lastError_.clear();
        } else if (error != lastError_) {
            lastError_ = error;
            const std::string message = jobs::msg::JobListNotSaved + fileName_ + ": " + error;
            std::fprintf(stderr, "%s\n", message.c_str());
            if (onFailure_) {
                // The handler runs unlocked, so it can call LastError or Save without deadlocking
                // on mutex_.
                lock.unlock();
                try {
                    onFailure_(message);
                } catch (...) {
                    // the message is on standard error already
                }
                lock.lock();
            }
        }
        writing_ = false;
        // Only when nothing newer arrived during the write; otherwise the loop takes that text
        // first.
        if (!pending_) idle_.notify_all();
    }
    idle_.notify_all();
}

}  // namespace quorvia
