/*
 * Picks the level to signal by scanning fixed limit tables in order and returning the first entry
 * whose macroblocks per frame, macroblocks per second and bit rate all fit.
 */
#include "jobs/Mpeg4Level.h"

#include <iterator>

namespace quorvia {

namespace {

struct TLimits {
    int Profile, Level;
    // Per entry: macroblocks in one frame, macroblocks per second, and kbit/s; bitRate arrives in
    // bit/s.
    int64_t FrameMacroblocks, MacroblocksPerSecond, MaxKbits;
};

// In the order tried: each level is tried only when the ones before do not
// allow the stream (Simple level 0 is a restricted level 1, skipped).
constexpr TLimits kMpeg4Levels[] = {
    {0, 1, 99, 1485, 64},       {0, 2, 396, 5940, 128},     {0, 3, 396, 11880, 384},
    {0, 4, 1200, 36000, 4000},  {0, 5, 1620, 40500, 8000},  {0, 6, 3600, 108000, 12000},
    {15, 1, 99, 2970, 128},     {15, 2, 396, 5940, 384},    {15, 3, 396, 11880, 768},
    {15, 7, 396, 11880, 1500},  {15, 4, 792, 23760, 3000},  {15, 5, 1620, 48600, 8000},
};
constexpr TLimits kHighestMpeg4 = {0, 6, 3600, 108000, 12000};

// Profile 0 of H.263: the levels by picture format, rate and kbit/s.
constexpr TLimits kH263Levels[] = {
    {0, 10, 99, 1485, 64},   {0, 45, 99, 1485, 128},  {0, 20, 396, 5940, 128},
    {0, 30, 396, 11880, 384}, {0, 40, 396, 11880, 2048}, {0, 50, 396, 19800, 4096},
    {0, 60, 810, 40500, 8192}, {0, 70, 1620, 81000, 16384},
};

bool Allows(const TLimits& l, int64_t frame, double perSecond, int64_t bitRate)
{
    return frame <= l.FrameMacroblocks && perSecond <= l.MacroblocksPerSecond && bitRate <= l.MaxKbits * 1000;
}

// Rounds each side up to whole 16-pixel macroblocks: 720x480 gives 45 x 30 = 1350.
int64_t Macroblocks(int width, int height) { return int64_t((width + 15) / 16) * ((height + 15) / 16); }

}  // namespace

TMpeg4Level Mpeg4LevelFor(int width, int height, double frameRate, int64_t bitRate)
{
    const int64_t frame = Macroblocks(width, height);
    // A rate of zero or below falls back to 25 fps. Example: 352x288 at 25 fps is 396 x 25 = 9900
    // macroblocks per second, first allowed by Simple level 3 at up to 384 kbit/s.
    const double perSecond = frame * (frameRate > 0 ? frameRate : 25.0);
    for (const TLimits& l : kMpeg4Levels)
        if (Allows(l, frame, perSecond, bitRate)) return {l.Profile, l.Level, true};
    return {kHighestMpeg4.Profile, kHighestMpeg4.Level, false};
}

int H263LevelFor(int width, int height, double frameRate, int64_t bitRate)
{
    const int64_t frame = Macroblocks(width, height);
    const double perSecond = frame * (frameRate > 0 ? frameRate : 25.0);
    for (const TLimits& l : kH263Levels)
        if (Allows(l, frame, perSecond, bitRate)) return l.Level;
    // When nothing fits, the last table entry, level 70, is returned.
    return kH263Levels[std::size(kH263Levels) - 1].Level;
}

}  // namespace quorvia
