/*
 * Takes an exclusive, non-blocking advisory lock on the list's lock file and keeps its descriptor
 * open until destruction; a busy lock sets InUse, while any other failure leaves both Held and
 * InUse false.
 */
#include "jobs/JobListLock.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace quorvia {

TJobListLock::TJobListLock(const std::string& listFile)
{
    const std::filesystem::path lockFile = listFile + ".lock";
    std::error_code ignored;
    std::filesystem::create_directories(lockFile.parent_path(), ignored);
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    int ret;
    do {
        ret = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (ret != 0 && errno == EINTR);
    if (ret != 0) {
        // Only EWOULDBLOCK means another holder; any other flock error leaves InUse false.
        inUse_ = errno == EWOULDBLOCK;
        ::close(fd);
        return;
    }
    fd_ = fd;
}

TJobListLock::~TJobListLock()
{
    // Closing drops the lock; the file stays for the next holder.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace quorvia
