/*
 * Implements the scaler's two BGR24-to-YUV420P row kernels one pixel at a time, plus AVX2 versions
 * of the vector kernel. The plain kernel shifts once and keeps the low byte. The vector kernel
 * clamps its results and takes chroma from the rounded 2x2 average. WideLuma and WideChroma
 * convert a leading run of a row and return where they stopped. The caller passes that count as
 * `from` to VectorLuma or VectorChroma, which finish the row. Without AVX2, at build time or at
 * run time, the wide functions return zero and the scalar kernels do the whole row.
 */
#include "media/BgrToYuvRows.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Defined only for x86-64 builds with GCC or Clang; any other build gets the zero-returning stubs
// at the end of the file.
#define QUORVIA_WIDE_YUV 1
#include <immintrin.h>
#endif

namespace quorvia::bgr2yuv {

namespace {

// Matches the unsigned saturation of the wide path's final pack to bytes.
uint8_t ClampByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The vector kernel's arithmetic: blue and green weighed together, red on
// its own, each cut to 1/128, then the sum cut to whole levels.
int VectorSum(int b, int g, int r, int fb, int fg, int fr) { return (((b * fb + g * fg) >> 8) + ((r * fr) >> 8)) >> 7; }

uint8_t VectorLevel(int b, int g, int r, const TRgbToYuvFactors& k)
{
    // Clamps before adding 16 and again after, as WideLuma packs with unsigned saturation and then
    // adds 16 with saturation; a sum of 250 gives 255, not 266.
    const int level = ClampByte(VectorSum(b, g, r, k.By, k.Gy, k.Ry)) + 16;
    return static_cast<uint8_t>(level > 255 ? 255 : level);
}

uint8_t VectorChromaByte(int b, int g, int r, int fb, int fg, int fr)
{
    int v = VectorSum(b, g, r, fb, fg, fr);
    // Signed clamp, then +128, as the wide path's signed pack and its XOR with 0x80 do; a sum of
    // -5 gives 123, and -200 gives 0.
    v = v < -128 ? -128 : (v > 127 ? 127 : v);
    return static_cast<uint8_t>(v + 128);
}

// Halves round up, as _mm256_avg_epu8 does: Average(3, 4) is 4.
uint8_t Average(int a, int b) { return static_cast<uint8_t>((a + b + 1) >> 1); }

// The plain kernel keeps the low byte of the shifted sum.
uint8_t PlainByte(const uint8_t* p, int fr, int fg, int fb, int offset)
{
    // With a shifted sum of 245 and offset 16, the result 261 wraps to 5.
    return static_cast<uint8_t>(((fr * p[2] + fg * p[1] + fb * p[0]) >> 15) + offset);
}

}  // namespace

void PlainPair(const uint8_t* top, const uint8_t* bottom, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v,
               int width, const TRgbToYuvFactors& k)
{
    for (int x = 0; x < width; ++x) {
        y0[x] = PlainByte(top + 3 * x, k.Ry, k.Gy, k.By, 16);
        y1[x] = PlainByte(bottom + 3 * x, k.Ry, k.Gy, k.By, 16);
    }
    // One sample per two columns, taken from the even pixel of the top row only; for width 6 the
    // samples come from pixels 0, 2 and 4.
    for (int x = 0; x < width / 2; ++x) {
        u[x] = PlainByte(top + 6 * x, k.Ru, k.Gu, k.Bu, 128);
        v[x] = PlainByte(top + 6 * x, k.Rv, k.Gv, k.Bv, 128);
    }
}

void VectorLuma(const uint8_t* row, uint8_t* y, int from, int width, const TRgbToYuvFactors& k)
{
    for (int x = from; x < width; ++x) y[x] = VectorLevel(row[3 * x], row[3 * x + 1], row[3 * x + 2], k);
}

void VectorChroma(const uint8_t* top, const uint8_t* bottom, uint8_t* u, uint8_t* v, int from, int chromaWidth,
                  const TRgbToYuvFactors& k)
{
    for (int x = from; x < chromaWidth; ++x) {
        const uint8_t* t = top + 6 * x;
        const uint8_t* b = bottom + 6 * x;
        int c[3];
        // Averages vertically, then horizontally, rounding at each step. With top 0, 0 and bottom
        // 1, 0 this gives Average(1, 0) = 1, where one rounding of the four-pixel mean would give
        // 0.
        for (int i = 0; i < 3; ++i) c[i] = Average(Average(t[i], b[i]), Average(t[i + 3], b[i + 3]));
        // c holds blue, green and red in that order, matching the parameter order of
        // VectorChromaByte.
        u[x] = VectorChromaByte(c[0], c[1], c[2], k.Bu, k.Gu, k.Ru);
        v[x] = VectorChromaByte(c[0], c[1], c[2], k.Bv, k.Gv, k.Rv);
    }
}

#ifdef QUORVIA_WIDE_YUV

namespace {

// Only these functions are compiled for AVX2, so the rest of the file runs on any x86-64
// processor; each entry point checks WideSupported first.
#define WIDE_TARGET __attribute__((target("avx2")))

// Two 16-byte loads, 12 bytes apart: four pixels in each 128-bit lane.
WIDE_TARGET inline __m256i LoadPixels(const uint8_t* p)
{
    // Reads 28 bytes from p, four past the eight pixels, so callers keep that much of the row
    // beyond their last pixel.
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
}

WIDE_TARGET inline __m256i Words(int16_t a, int16_t b, int16_t c, int16_t d)
{
    // Repeats four weights across all sixteen words, so each madd pair meets the same weights in
    // every 32-bit lane.
    return _mm256_setr_epi16(a, b, c, d, a, b, c, d, a, b, c, d, a, b, c, d);
}

// Eight luma levels (32-bit lanes) of the eight pixels at p.
WIDE_TARGET inline __m256i LumaOf8(const uint8_t* p, __m256i blueGreenMask, __m256i redMask, __m256i blueGreen,
                                   __m256i red)
{
    const __m256i px = LoadPixels(p);
    // madd multiplies the selected blue and green words by their weights and sums each pair into
    // one 32-bit lane; red is paired with a zeroed byte. Each partial is then shifted by 8, as in
    // VectorSum.
    const __m256i bg = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(px, blueGreenMask), blueGreen), 8);
    const __m256i r = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(px, redMask), red), 8);
    return _mm256_srai_epi32(_mm256_add_epi32(bg, r), 7);
}

// U0 U1 U2 U3 | V0 V1 V2 V3 (32-bit lanes) of the four 2x2 blocks at top/bottom.
WIDE_TARGET inline __m256i ChromaOf4(const uint8_t* top, const uint8_t* bottom, __m256i blueGreenMask,
                                     __m256i redMask, __m256i blueGreen, __m256i red, __m256i order)
{
    const __m256i column = _mm256_avg_epu8(LoadPixels(top), LoadPixels(bottom));
    // The 3-byte shift stays inside each 128-bit lane and lines each pixel up with its right
    // neighbour, giving the same two-step rounding as VectorChroma.
    const __m256i block = _mm256_avg_epu8(column, _mm256_srli_si256(column, 3));
    const __m256i bg =
        _mm256_srai_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(block, blueGreenMask), blueGreen), 8);
    const __m256i r = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(block, redMask), red), 8);
    // The weights give U and V in alternating 32-bit lanes; order moves the U lanes into the low
    // half and the V lanes into the high half.
    return _mm256_permutevar8x32_epi32(_mm256_srai_epi32(_mm256_add_epi32(bg, r), 7), order);
}

}  // namespace

bool WideSupported()
{
    // Checked once, at first call, and cached for every later call.
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

WIDE_TARGET int WideLuma(const uint8_t* row, uint8_t* y, int width, const TRgbToYuvFactors& k)
{
    if (!WideSupported()) return 0;
    const __m256i blueGreenMask = _mm256_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1, 0, -1, 1,
                                                   -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1);
    const __m256i redMask = _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1, 2, -1, -1,
                                             -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
    const __m256i blueGreen = Words(static_cast<int16_t>(k.By), static_cast<int16_t>(k.Gy),
                                    static_cast<int16_t>(k.By), static_cast<int16_t>(k.Gy));
    const __m256i red = Words(static_cast<int16_t>(k.Ry), 0, static_cast<int16_t>(k.Ry), 0);
    // The two pack steps work within 128-bit lanes and leave groups of four bytes interleaved;
    // this permutation puts the 32 bytes back in pixel order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i offset = _mm256_set1_epi8(16);
    int x = 0;
    // The last loads reach 4 bytes past the 32 pixels.
    for (; x + 34 <= width; x += 32) {
        const uint8_t* p = row + 3 * x;
        const __m256i a = LumaOf8(p, blueGreenMask, redMask, blueGreen, red);
        const __m256i b = LumaOf8(p + 24, blueGreenMask, redMask, blueGreen, red);
        const __m256i c = LumaOf8(p + 48, blueGreenMask, redMask, blueGreen, red);
        const __m256i d = LumaOf8(p + 72, blueGreenMask, redMask, blueGreen, red);
        // A signed pack to 16 bits, then an unsigned pack to bytes, gives the clamp of ClampByte
        // before the saturating +16.
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + x),
                            _mm256_adds_epu8(_mm256_permutevar8x32_epi32(bytes, order), offset));
    }
    // Count of luma bytes written, always a multiple of 32.
    return x;
}

WIDE_TARGET int WideChroma(const uint8_t* top, const uint8_t* bottom, uint8_t* u, uint8_t* v, int chromaWidth,
                           const TRgbToYuvFactors& k)
{
    if (!WideSupported()) return 0;
    const __m256i blueGreenMask = _mm256_setr_epi8(0, -1, 1, -1, 0, -1, 1, -1, 6, -1, 7, -1, 6, -1, 7, -1, 0, -1, 1,
                                                   -1, 0, -1, 1, -1, 6, -1, 7, -1, 6, -1, 7, -1);
    const __m256i redMask = _mm256_setr_epi8(2, -1, -1, -1, 2, -1, -1, -1, 8, -1, -1, -1, 8, -1, -1, -1, 2, -1, -1,
                                             -1, 2, -1, -1, -1, 8, -1, -1, -1, 8, -1, -1, -1);
    // U weights are paired with V weights, and the masks select each block's pixel twice, so
    // neighbouring 32-bit lanes hold one block's U and V.
    const __m256i blueGreen = Words(static_cast<int16_t>(k.Bu), static_cast<int16_t>(k.Gu),
                                    static_cast<int16_t>(k.Bv), static_cast<int16_t>(k.Gv));
    const __m256i red = Words(static_cast<int16_t>(k.Ru), 0, static_cast<int16_t>(k.Rv), 0);
    const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    // XOR with 0x80 turns the signed byte from -128..127 into 0..255, the same as adding 128.
    const __m256i middle = _mm256_set1_epi8(static_cast<char>(0x80));
    int x = 0;
    // Eight samples read 52 bytes of each row: 4 past their 16 pixels.
    for (; x + 9 <= chromaWidth; x += 8) {
        const uint8_t* t = top + 6 * x;
        const uint8_t* b = bottom + 6 * x;
        const __m256i first = ChromaOf4(t, b, blueGreenMask, redMask, blueGreen, red, order);
        const __m256i second = ChromaOf4(t + 24, b + 24, blueGreenMask, redMask, blueGreen, red, order);
        const __m256i words = _mm256_packs_epi32(first, second);   // U0..U7 | V0..V7
        const __m256i bytes = _mm256_xor_si256(_mm256_packs_epi16(words, words), middle);
        // The low lane holds U0..U7 and the high lane V0..V7; eight bytes of each are stored.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(u + x), _mm256_castsi256_si128(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(v + x), _mm256_extracti128_si256(bytes, 1));
    }
    return x;
}

#else

// Builds without the AVX2 path report no support, and the wide kernels convert nothing.
bool WideSupported() { return false; }
int WideLuma(const uint8_t*, uint8_t*, int, const TRgbToYuvFactors&) { return 0; }
int WideChroma(const uint8_t*, const uint8_t*, uint8_t*, uint8_t*, int, const TRgbToYuvFactors&) { return 0; }

#endif

}  // namespace quorvia::bgr2yuv
