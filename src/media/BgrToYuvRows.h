#pragma once
// The row kernels of TBgrToYuv420: the scaler's two ways of converting a pair
// of BGR24 rows, one pixel at a time, and the same vector way 32 pixels at a
// time on processors with AVX2.
#include <cstdint>

#include "media/BgrToYuv420.h"

namespace quorvia::bgr2yuv {

// Plain kernel: both luma rows, and chroma from the pair's first row.
void PlainPair(const uint8_t* top, const uint8_t* bottom, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v,
               int width, const TRgbToYuvFactors& k);

// Vector kernel, pixels [from, width) of a luma row.
void VectorLuma(const uint8_t* row, uint8_t* y, int from, int width, const TRgbToYuvFactors& k);
// Vector kernel, chroma samples [from, chromaWidth) of a row pair.
void VectorChroma(const uint8_t* top, const uint8_t* bottom, uint8_t* u, uint8_t* v, int from, int chromaWidth,
                  const TRgbToYuvFactors& k);

// AVX2 versions: they do a leading part of the row and return how much (the
// rest goes to the kernels above). Zero when the processor lacks AVX2.
bool WideSupported();
int WideLuma(const uint8_t* row, uint8_t* y, int width, const TRgbToYuvFactors& k);
int WideChroma(const uint8_t* top, const uint8_t* bottom, uint8_t* u, uint8_t* v, int chromaWidth,
               const TRgbToYuvFactors& k);

}  // namespace quorvia::bgr2yuv
