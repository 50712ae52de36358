#pragma once
// The player's reader for local files (regular files and FIFOs): the file is
// opened without blocking and every read waits in short steps, asking the
// playback's interrupt callback between them, so that opening, probing and
// reading give up (AVERROR_EXIT) soon after the playback is aborted, even
// when the source is a FIFO without a writer or one that stalls.
//
//   auto file = OpenInterruptibleFile(path, fmt->interrupt_callback, &error);
//   fmt->pb = file->Context();
//   fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
//
// Regular files are seekable, FIFOs are not. A FIFO ends once a writer has
// come and gone; before any writer comes, reads wait.
// The format context must be closed before the reader is destroyed.
// Threads: used by one thread at a time (the demux thread), like its context.
#include <memory>
#include <string>

extern "C" {
#include <libavformat/avio.h>
}

namespace quorvia {

class TInterruptibleFile {
public:
    ~TInterruptibleFile();
    TInterruptibleFile(const TInterruptibleFile&) = delete;
    TInterruptibleFile& operator=(const TInterruptibleFile&) = delete;

    AVIOContext* Context() const { return context_; }
    bool Seekable() const { return !fifo_; }

private:
    friend std::unique_ptr<TInterruptibleFile> OpenInterruptibleFile(const std::string&, const AVIOInterruptCB&,
                                                                     int*);
    TInterruptibleFile(int fd, bool fifo, const AVIOInterruptCB& interrupt);
    static int Read(void* opaque, uint8_t* buffer, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);
    bool Interrupted() const;

    int fd_ = -1;
    bool fifo_ = false;
    AVIOInterruptCB interrupt_{};
    AVIOContext* context_ = nullptr;
};

// True when the reader takes the name: a path without a "scheme://" prefix
// naming an existing regular file or FIFO.
bool IsInterruptibleFile(const std::string& path);

// Opens the file for reading; null with a negative AVERROR in *error when it
// cannot be opened.
std::unique_ptr<TInterruptibleFile> OpenInterruptibleFile(const std::string& path, const AVIOInterruptCB& interrupt,
                                                          int* error = nullptr);

}  // namespace quorvia
