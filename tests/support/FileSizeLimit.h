#pragma once
// A lower file-size limit for the test process while the object lives: a
// write past it fails with EFBIG ("File too large") as on a full disk.
// SIGXFSZ is ignored so the write fails instead of ending the process, as
// the programs do themselves. Make fixtures before: child processes inherit
// the limit.
#include <sys/resource.h>

#include <csignal>

namespace quorvia::test {

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lower = old_;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~TFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit old_{};
};

}  // namespace quorvia::test
