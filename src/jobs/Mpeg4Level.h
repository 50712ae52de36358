#pragma once
// The profile and level an MPEG-4 Part 2 or H.263 stream signals. The
// encoders write Simple Profile level 1 unless told, whatever the picture
// and rate, and strict players refuse a stream beyond its level: the level
// asked for is the lowest whose limits allow the frame size, the frame rate
// and the bit rate.
#include <cstdint>

namespace quorvia {

struct TMpeg4Level {
    int Profile = 0;  // the encoder's "profile": 0 Simple, 15 Advanced Simple
    int Level = 1;    // the encoder's "level" (the low half of the indication byte)
    bool Covered = true;  // false: no level allows the stream; the highest is signalled
};

// Simple Profile levels first; Advanced Simple where no Simple level allows
// the stream; the highest Simple level where none does.
TMpeg4Level Mpeg4LevelFor(int width, int height, double frameRate, int64_t bitRate);

// The H.263 level (10, 20, 30, 40, 45) of the profile 0 limits; 70 beyond.
int H263LevelFor(int width, int height, double frameRate, int64_t bitRate);

}  // namespace quorvia
