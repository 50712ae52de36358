#pragma once
// One process at a time reads, recovers and writes a job list: a second one
// would take the first one's running conversion for an interrupted one and
// remove its output. The lock is an advisory lock on "<list>.lock", which
// the system drops when its holder ends, however it ends: a lock left by a
// dead process is simply taken.
#include <string>

namespace quorvia {

class TJobListLock {
public:
    explicit TJobListLock(const std::string& listFile);
    ~TJobListLock();
    TJobListLock(const TJobListLock&) = delete;
    TJobListLock& operator=(const TJobListLock&) = delete;

    bool Held() const { return fd_ >= 0; }
    // Another process holds it. False also when the lock file cannot be made
    // (a read-only folder): the list can then be read, never written.
    bool InUse() const { return inUse_; }

private:
    int fd_ = -1;
    bool inUse_ = false;
};

}  // namespace quorvia
