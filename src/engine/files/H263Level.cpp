/*
 * Rewrites the level byte of every H.263 decoder box in a finished MP4-family file. FindIndex
 * walks the top-level boxes by their size fields to locate the "moov" index. WriteH263Level then
 * reads that whole index into memory, scans it byte by byte for the box header, and writes the
 * level byte straight into the file at each match.
 */
#include "engine/files/H263Level.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace quorvia {

namespace {

// Each byte is widened before shifting, so the value is assembled as unsigned 32-bit.
uint32_t BigEndian32(const unsigned char* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

// Position and size of the top-level "moov" box; size 0 when there is none.
void FindIndex(std::fstream& file, uint64_t& at, uint64_t& size)
{
    file.seekg(0, std::ios::end);
    const uint64_t end = static_cast<uint64_t>(file.tellg());
    uint64_t pos = 0;
    size = 0;
    while (pos + 8 <= end) {
        unsigned char head[16];
        file.seekg(static_cast<std::streamoff>(pos));
        if (!file.read(reinterpret_cast<char*>(head), 8)) return;
        uint64_t boxSize = BigEndian32(head);
        uint64_t headSize = 8;
        // A size field of 1 means the real size is the 64-bit value after the type, making the
        // header 16 bytes.
        if (boxSize == 1) {
            if (!file.read(reinterpret_cast<char*>(head + 8), 8)) return;
            boxSize = (uint64_t(BigEndian32(head + 8)) << 32) | BigEndian32(head + 12);
            headSize = 16;
        } else if (boxSize == 0) {
            boxSize = end - pos;
        }
        // A size smaller than its own header or one running past the end stops the walk with no
        // index found.
        if (boxSize < headSize || pos + boxSize > end) return;
        if (std::memcmp(head + 4, "moov", 4) == 0) {
            at = pos;
            size = boxSize;
            return;
        }
        pos += boxSize;
    }
}

}  // namespace

bool WriteH263Level(const std::string& path, int level)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!file) return false;
    uint64_t at = 0, size = 0;
    FindIndex(file, at, size);
    // The cap keeps a damaged size from causing a huge allocation.
    constexpr uint64_t kLargestIndex = 64 << 20;  // an index of a short clip is a few kilobytes
    if (size == 0 || size > kLargestIndex) return false;
    std::vector<unsigned char> index(size);
    // The earlier seek to the end and any failed read in FindIndex may have left error flags set,
    // which would make the following seek and read fail.
    file.clear();
    file.seekg(static_cast<std::streamoff>(at));
    if (!file.read(reinterpret_cast<char*>(index.data()), static_cast<std::streamsize>(size))) return false;
    // The box: size 15, "d263", vendor, decoder version, level, profile.
    static constexpr unsigned char kBox[] = {0, 0, 0, 15, 'd', '2', '6', '3'};
    constexpr size_t kBoxSize = 15, kLevelAt = 13;
    bool written = false;
    // Every offset is tried, so each matching box in the index gets the level, not only the first.
    for (size_t i = 0; i + kBoxSize <= index.size(); ++i) {
        if (std::memcmp(index.data() + i, kBox, sizeof kBox) != 0) continue;
        // Offset 13 of the 15-byte box is the level, just before the final profile byte.
        file.seekp(static_cast<std::streamoff>(at + i + kLevelAt));
        file.put(static_cast<char>(level));
        written = static_cast<bool>(file);
    }
    file.flush();
    return written && static_cast<bool>(file);
}

}  // namespace quorvia
