/*
 * Gives the player an AVIO reader over a local regular file or FIFO whose waits can be cut short.
 * OpenInterruptibleFile opens the descriptor without blocking, checks its type and builds an
 * AVIOContext whose read callback is Read and, for regular files only, whose seek callback is
 * Seek; both callbacks get the object back through the opaque pointer. Read polls in steps of
 * kWaitStepMs and asks the interrupt callback before each step, so an abort is seen within about
 * one step. The object owns both the descriptor and the context and releases both when destroyed.
 */
#include "player/InterruptibleFile.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace quorvia {

namespace {

constexpr int kBufferSize = 32768;
// Longest wait between two looks at the interrupt callback.
constexpr int kWaitStepMs = 20;

}  // namespace

TInterruptibleFile::TInterruptibleFile(int fd, bool fifo, const AVIOInterruptCB& interrupt)
    : fd_(fd), fifo_(fifo), interrupt_(interrupt)
{
}

TInterruptibleFile::~TInterruptibleFile()
{
    if (context_) {
        av_freep(&context_->buffer);  // avio may have replaced the buffer it was given
        avio_context_free(&context_);
    }
    if (fd_ >= 0) ::close(fd_);
}

bool TInterruptibleFile::Interrupted() const
{
    // With no callback set, reading is never interrupted.
    return interrupt_.callback && interrupt_.callback(interrupt_.opaque) != 0;
}

int TInterruptibleFile::Read(void* opaque, uint8_t* buffer, int size)
{
    auto& file = *static_cast<TInterruptibleFile*>(opaque);
    for (;;) {
        // Checked before every poll, the first included, so an abort already raised returns
        // AVERROR_EXIT without reading anything.
        if (file.Interrupted()) return AVERROR_EXIT;
        pollfd wanted{file.fd_, POLLIN, 0};
        const int ready = ::poll(&wanted, 1, kWaitStepMs);
        if (ready < 0) {
            // A signal arriving during poll is not an error; the loop simply waits again.
            if (errno == EINTR) continue;
            return AVERROR(errno);
        }
        // Nothing yet: a FIFO without a writer or a writer that stalls. A
        // FIFO whose writer has gone reports a hang-up, read then gives 0.
        if (ready == 0) continue;
        const ssize_t count = ::read(file.fd_, buffer, static_cast<size_t>(size));
        if (count > 0) return static_cast<int>(count);
        // Zero bytes means the end of a regular file, or a FIFO whose last writer has closed it.
        if (count == 0) return AVERROR_EOF;
        // The descriptor is non-blocking, so a read can find nothing even after poll reported it
        // ready; that case goes back to waiting.
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        return AVERROR(errno);
    }
}

int64_t TInterruptibleFile::Seek(void* opaque, int64_t offset, int whence)
{
    auto& file = *static_cast<TInterruptibleFile*>(opaque);
    // The force flag only asks avio to seek at any cost; the requested position is the same
    // without it.
    whence &= ~AVSEEK_FORCE;
    // AVSEEK_SIZE asks for the length rather than a move, so the file position is left where it
    // is.
    if (whence == AVSEEK_SIZE) {
        struct stat info {};
        if (::fstat(file.fd_, &info) < 0) return AVERROR(errno);
        return info.st_size;
    }
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return AVERROR(EINVAL);
    const off_t position = ::lseek(file.fd_, offset, whence);
    return position < 0 ? AVERROR(errno) : position;
}

bool IsInterruptibleFile(const std::string& path)
{
    if (path.empty() || path.find("://") != std::string::npos) return false;
    struct stat info {};
    if (::stat(path.c_str(), &info) < 0) return false;
    return S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode);
}

std::unique_ptr<TInterruptibleFile> OpenInterruptibleFile(const std::string& path, const AVIOInterruptCB& interrupt,
                                                          int* error)
{
    auto fail = [error](int code) {
        if (error) *error = code;
        return std::unique_ptr<TInterruptibleFile>();
    };
    // Without O_NONBLOCK, opening a FIFO waits for a writer, out of reach of
    // the interrupt callback.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(AVERROR(errno));
    struct stat info {};
    if (::fstat(fd, &info) < 0) {
        const int code = AVERROR(errno);
        ::close(fd);
        return fail(code);
    }
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) {
        ::close(fd);
        return fail(AVERROR(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
    }
    const bool fifo = S_ISFIFO(info.st_mode);
    // From here on the object owns fd, so its destructor closes the descriptor on each later
    // failure.
    std::unique_ptr<TInterruptibleFile> file(new TInterruptibleFile(fd, fifo, interrupt));
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer) return fail(AVERROR(ENOMEM));
    // Write flag 0 and no write callback make the context read only; a FIFO gets no seek callback,
    // so avio treats it as unseekable.
    file->context_ = avio_alloc_context(buffer, kBufferSize, 0, file.get(), &TInterruptibleFile::Read, nullptr,
                                        fifo ? nullptr : &TInterruptibleFile::Seek);
    if (!file->context_) {
        // No context took over the buffer, so it has to be freed here.
        av_free(buffer);
        return fail(AVERROR(ENOMEM));
    }
    return file;
}

}  // namespace quorvia
