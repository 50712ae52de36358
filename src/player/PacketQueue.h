#pragma once
// A packet queue between the demux thread (the only producer) and one
// consumer (video thread, audio callback or subtitle thread). The flush
// packet marks a seek: it carries no payload and is recognised by its data
// pointer.
//
// Threads: every member is guarded by the queue's own mutex.
#include <condition_variable>
#include <deque>
#include <mutex>

#include "media/LibraryPtr.h"

namespace quorvia {

// The data pointer of the flush packet.
const uint8_t* FlushData();
bool IsFlushPacket(const AVPacket* packet);
// The end of file marker: an empty packet (no payload, no data pointer) that
// makes the decoder give out its delayed pictures.
bool IsEndPacket(const AVPacket* packet);

class TPacketQueue {
public:
    // Bookkeeping counted per packet on top of its payload.
    static constexpr int kNodeOverhead = 72;

    TPacketQueue() = default;
    ~TPacketQueue() { Flush(); }
    TPacketQueue(const TPacketQueue&) = delete;
    TPacketQueue& operator=(const TPacketQueue&) = delete;

    // Appends a reference to the packet (the caller keeps its own); -1 when
    // no reference can be made.
    int Put(const AVPacket* packet);
    int PutFlush();
    // Appends an empty packet of a stream (end of file marker); it leaves the
    // queue empty as it came in.
    int PutEmpty(int streamIndex);
    // Moves the oldest packet into packet: 1 taken, 0 none waiting (not
    // blocking), -1 aborted.
    int Get(AVPacket* packet, bool block);

    void Flush();
    void Abort();
    // Clears the abort flag (a stream component opens).
    void Start();

    int Count() const;
    int Size() const;
    bool Aborted() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable cond_;
    std::deque<PacketPtr> packets_;
    int size_ = 0;
    bool abort_ = false;
};

}  // namespace quorvia
