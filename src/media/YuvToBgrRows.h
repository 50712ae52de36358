#pragma once
// The row kernels of TYuv420ToBgr: one row of luma with its chroma row, one
// pixel at a time, and 64 pixels at a time on processors with AVX-512 VBMI.
#include <cstdint>

#include "media/Yuv420ToBgr.h"

namespace quorvia::yuv2bgr {

// Pixels [from, width) of a row.
void Row(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* bgr, int from, int width,
         const TYuvToRgbFactors& k);

// True when the processor can run WideRow; the scaler's own vector kernel is
// as fast as anything narrower.
bool WideSupported();
// A leading part of the row; returns how many pixels it did (0 when not WideSupported()).
int WideRow(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* bgr, int width,
            const TYuvToRgbFactors& k);

}  // namespace quorvia::yuv2bgr
