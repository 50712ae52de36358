#include "app/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quorvia {
namespace {

bool Fail(const std::string& tmp, int fd, const char* step, std::string* error)
{
    const int saved = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    if (error) *error = std::string(step) + ": " + std::strerror(saved);
    return false;
}

}  // namespace

bool WriteFileAtomically(const std::string& fileName, const std::string& text, std::string* error)
{
    // The process id keeps two programs writing the same file apart.
    const std::string tmp = fileName + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(tmp, -1, "create", error);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(tmp, fd, "write", error);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) return Fail(tmp, fd, "flush", error);
    if (::close(fd) != 0) return Fail(tmp, -1, "close", error);
    if (std::rename(tmp.c_str(), fileName.c_str()) != 0) return Fail(tmp, -1, "rename", error);
    return true;
}

}  // namespace quorvia
