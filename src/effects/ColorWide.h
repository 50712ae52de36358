#pragma once
// The colour pass 64 pixels at a time on processors with AVX-512 VBMI: the
// grey level, the saturation gains and the clamping are computed in 16-bit
// lanes, and the one remaining table (tone, then the optional curve) is a
// 256-byte look-up done with byte permutes. Gives the same bytes as the
// table kernel of ColorAdjust.cpp.
#include <array>
#include <cstdint>

namespace quorvia {

struct TWideColorKernel {
    int Saturation = 0;                 // s of the gain ((m + 1) * s) >> 8, 0..512
    std::array<uint8_t, 256> Final{};   // byte for a clamped level 0..255
};

// True when the processor (and the system) can run the wide kernel.
bool WideColorKernelSupported();

// Treats the first pixels of a BGR row in blocks of 64; returns how many it
// did (the rest is left to the caller). Only when WideColorKernelSupported().
int ApplyWideColorRow(uint8_t* row, int pixels, const TWideColorKernel& k);

}  // namespace quorvia
