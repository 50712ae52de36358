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
    if (!tmp.empty()) ::unlink(tmp.c_str());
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
    // The rename is only lasting once the folder's entry is on the disk too:
    // without this a power cut can bring back the old file, or none.
    const size_t slash = fileName.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : fileName.substr(0, slash);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return Fail(std::string(), -1, "open folder", error);
    if (::fsync(dir) != 0) return Fail(std::string(), dir, "sync folder", error);
    ::close(dir);
    return true;
}

}  // namespace quorvia
