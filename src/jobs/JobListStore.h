#pragma once
// The saved job list on the disk: reading it back at start-up (a damaged
// file is set aside, never in the way of starting) and writing it after
// changes on a thread of its own, so that the user-interface thread never
// waits for the disk. Every write is atomic; of texts handed over faster
// than the disk takes them only the newest is written.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "jobs/JobList.h"

namespace quorvia {

// $XDG_DATA_HOME/quorvia/joblist.ini (default ~/.local/share/quorvia/).
std::string DefaultJobListFile();

struct TJobListLoad {
    bool Found = false;      // there was a file
    std::string Problem;     // why it could not be read; empty when it could
    std::string SetAsideAs;  // the damaged file's new name (empty: not moved)
};

class TJobListStore {
public:
    explicit TJobListStore(std::string fileName);
    // Writes what is still pending.
    ~TJobListStore();
    TJobListStore(const TJobListStore&) = delete;
    TJobListStore& operator=(const TJobListStore&) = delete;

    const std::string& FileName() const { return fileName_; }

    // Appends the saved rows to the list. A missing file is an empty list;
    // an unreadable or damaged one is renamed to "<name>.damaged-<time>".
    TJobListLoad Load(TJobList& list);
    // Hands the list's present text to the writer.
    void Save(const TJobList& list);
    // Returns once every text handed over is written (or failed).
    void Flush();
    // The reason of the last failed write; empty after a success.
    std::string LastError() const;
    // How many texts were handed over so far.
    int Saves() const { return saves_; }
    // Called on the writer's thread, once per cause of failure, with the
    // whole message; set before the first Save.
    void SetOnFailure(std::function<void(const std::string& message)> handler) { onFailure_ = std::move(handler); }

private:
    void WriterLoop();

    std::string fileName_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<std::string> pending_;
    bool writing_ = false;
    bool stop_ = false;
    std::string lastError_;
    int saves_ = 0;  // the caller's thread only
    std::function<void(const std::string&)> onFailure_;
    std::thread writer_;
};

}  // namespace quorvia
