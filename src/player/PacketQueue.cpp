/*
 * Carries packets from the demuxer to one decoder under a single mutex, with a condition variable
 * waking a blocked Get. Put stores its own reference, or for the two markers a payload-free copy,
 * and Get hands the oldest entry over by moving it. The flush marker has data pointing at a static
 * text and no buffer, so it is recognised by address, never by content. Abort wakes every waiter
 * and makes Get fail until Start clears the flag.
 */
#include "player/PacketQueue.h"

namespace quorvia {

namespace {
const uint8_t kFlushText[] = "FLUSH";
}

const uint8_t* FlushData() { return kFlushText; }

bool IsFlushPacket(const AVPacket* packet) { return packet && packet->data == kFlushText && !packet->buf; }

bool IsEndPacket(const AVPacket* packet) { return packet && !packet->data && packet->size == 0 && !packet->buf; }

int TPacketQueue::Put(const AVPacket* packet)
{
    PacketPtr node(av_packet_alloc());
    if (!node) return -1;
    if (IsFlushPacket(packet)) {
        node->data = const_cast<uint8_t*>(kFlushText);
    } else if (IsEndPacket(packet)) {
        // A reference would give the marker a payload and a data pointer.
        if (av_packet_copy_props(node.get(), packet) < 0) return -1;
    } else if (av_packet_ref(node.get(), packet) < 0) {
        return -1;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counts payload plus kNodeOverhead, so a flush or end marker still adds 72.
        size_ += node->size + kNodeOverhead;
        packets_.push_back(std::move(node));
    }
    cond_.notify_one();
    return 0;
}

int TPacketQueue::PutFlush()
{
    AVPacket flush{};
    flush.data = const_cast<uint8_t*>(kFlushText);
    return Put(&flush);
}

int TPacketQueue::PutEmpty(int streamIndex)
{
    PacketPtr empty(av_packet_alloc());
    if (!empty) return -1;
    empty->stream_index = streamIndex;
    return Put(empty.get());
}

int TPacketQueue::Get(AVPacket* packet, bool block)
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Abort is tested first: an aborted queue returns -1 even while packets wait.
        if (abort_) return -1;
        if (!packets_.empty()) {
            PacketPtr node = std::move(packets_.front());
            packets_.pop_front();
            size_ -= node->size + kNodeOverhead;
            av_packet_unref(packet);
            if (IsFlushPacket(node.get())) {
                // The marker's pointer is copied and then cleared in the node, so the freed node
                // keeps no pointer to the static text.
                packet->data = node->data;
                node->data = nullptr;
            } else {
                av_packet_move_ref(packet, node.get());
            }
            return 1;
        }
        if (!block) return 0;
        cond_.wait(lock);
    }
}

void TPacketQueue::Flush()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& node : packets_)
        if (IsFlushPacket(node.get())) node->data = nullptr;
    packets_.clear();
    size_ = 0;
}

void TPacketQueue::Abort()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        abort_ = true;
    }
    cond_.notify_all();
}

void TPacketQueue::Start()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Packets queued earlier stay in place; only the flag changes.
    abort_ = false;
}

int TPacketQueue::Count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(packets_.size());
}

int TPacketQueue::Size() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return size_;
}

bool TPacketQueue::Aborted() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return abort_;
}

}  // namespace quorvia
