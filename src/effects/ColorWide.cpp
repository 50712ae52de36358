/*
 * Runs the colour pass on whole 64-pixel blocks of a BGR row with AVX-512 byte permutes;
 * ApplyColorTables in ColorAdjust.cpp then finishes the rest of the row with its table kernel.
 * Each 192-byte block is loaded as three registers and split into one register per channel by the
 * TShuffles indexes. The channels are widened to 16-bit lanes for the grey level, the gains and
 * the clamping in Levels, narrowed back, and mapped through the 256-byte Final table. They are
 * then interleaved back into BGR order before the stores. TShuffles is built once and shared by
 * every call; the per-row constants are set up again on each call.
 */
#include "effects/ColorWide.h"

#include <cstddef>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Only x86-64 builds with GCC or Clang get the wide kernel; every other build takes the fallbacks
// at the end, which report no support.
#define QUORVIA_WIDE_COLOR 1
#include <immintrin.h>
#endif

// GCC 12 takes the deliberately undefined upper half inside its own 256-bit
// extract helpers for an uninitialised use.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace quorvia {

#ifdef QUORVIA_WIDE_COLOR

namespace {

// The target attribute lets only these functions use AVX-512 instructions, so they may run only
// after WideColorKernelSupported() returned true.
#define WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// Byte indexes of the 64-pixel block (192 bytes in three registers A, B, C).
struct TShuffles {
    // Channel k out of the block: from A:B by Pick[k], bytes of C where Late[k].
    alignas(64) uint8_t Pick[3][64];
    alignas(64) uint8_t PickLate[3][64];
    // Bit j set means byte j of channel k comes from C at PickLate[k][j]; e.g. green (k 1) of
    // pixel 43 is block byte 130, so Pick gives 2, PickLate gives 2 and bit 43 is set.
    uint64_t Late[3];
    // Output register r back from the channels: from B:G by Put[r], from R where Red[r].
    alignas(64) uint8_t Put[3][64];
    alignas(64) uint8_t PutRed[3][64];
    // Bit i set means output byte i is a red byte, taken from the red register at PutRed[r][i]
    // instead of the blue:green pair.
    uint64_t Red[3];

    TShuffles()
    {
        for (int k = 0; k < 3; ++k) {
            Late[k] = 0;
            for (int j = 0; j < 64; ++j) {
                const int src = 3 * j + k;
                Pick[k][j] = static_cast<uint8_t>(src & 127);
                PickLate[k][j] = static_cast<uint8_t>(src >= 128 ? src - 128 : 0);
                if (src >= 128) Late[k] |= uint64_t{1} << j;
            }
        }
        for (int r = 0; r < 3; ++r) {
            Red[r] = 0;
            for (int i = 0; i < 64; ++i) {
                const int p = 64 * r + i;
                const int pixel = p / 3;
                const int channel = p % 3;
                // Index 0..63 reads the blue register, 64..127 the green one; e.g. r 1, i 0 is
                // block byte 64, pixel 21, green, so Put is 85, green byte 21.
                Put[r][i] = static_cast<uint8_t>(channel == 1 ? pixel + 64 : pixel);
                PutRed[r][i] = static_cast<uint8_t>(pixel);
                if (channel == 2) Red[r] |= uint64_t{1} << i;
            }
        }
    }
};

const TShuffles& Shuffles()
{
    // The function-local static is built once, on first use; C++ makes that first construction
    // thread-safe.
    static const TShuffles s;
    return s;
}

struct TWideConstants {
    __m512i S, One, Third, Zero, Top;
};

// ((x + 1) * s) >> 8 in 16-bit lanes: the product may need 17 bits.
WIDE_TARGET inline __m512i Gain(__m512i x, const TWideConstants& c)
{
    const __m512i n = _mm512_add_epi16(x, c.One);
    const __m512i lo = _mm512_mullo_epi16(n, c.S);
    const __m512i hi = _mm512_mulhi_epu16(n, c.S);
    // (hi << 8) | (lo >> 8) rebuilds the 32-bit product shifted right by 8; e.g. x 255, s 512:
    // product 131072, lo 0, hi 2, giving 512.
    return _mm512_or_si512(_mm512_slli_epi16(hi, 8), _mm512_srli_epi16(lo, 8));
}

// Clamped levels of 32 pixels: grey of the sum less its gain, plus each channel's gain.
WIDE_TARGET inline void Levels(__m512i& b, __m512i& g, __m512i& r, const TWideConstants& c)
{
    const __m512i sum = _mm512_add_epi16(_mm512_add_epi16(b, g), r);
    // sum / 3 for sums up to 765: (sum * 43691) >> 17.
    const __m512i grey = _mm512_srli_epi16(_mm512_mulhi_epu16(sum, c.Third), 1);
    const __m512i base = _mm512_sub_epi16(grey, Gain(grey, c));
    // base + gain lies in -512..767, so the signed 16-bit clamp to 0..255 matches the table
    // kernel's Clamp255.
    b = _mm512_min_epi16(_mm512_max_epi16(_mm512_add_epi16(base, Gain(b, c)), c.Zero), c.Top);
    g = _mm512_min_epi16(_mm512_max_epi16(_mm512_add_epi16(base, Gain(g, c)), c.Zero), c.Top);
    r = _mm512_min_epi16(_mm512_max_epi16(_mm512_add_epi16(base, Gain(r, c)), c.Zero), c.Top);
}

WIDE_TARGET inline __m512i Low(__m512i v) { return _mm512_cvtepu8_epi16(_mm512_castsi512_si256(v)); }
WIDE_TARGET inline __m512i High(__m512i v) { return _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(v, 1)); }
WIDE_TARGET inline __m512i Join(__m512i lo, __m512i hi)
{
    // The 16-to-8-bit narrowing truncates, which is exact here because Levels has already clamped
    // every lane to 0..255.
    return _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi16_epi8(lo)), _mm512_cvtepi16_epi8(hi), 1);
}

// 256-byte table look-up: bit 7 of the index picks the half.
WIDE_TARGET inline __m512i Lookup(__m512i idx, const __m512i t[4])
{
    const __m512i lo = _mm512_permutex2var_epi8(t[0], idx, t[1]);
    const __m512i hi = _mm512_permutex2var_epi8(t[2], idx, t[3]);
    // E.g. index 200: bit 7 picks the upper pair, and bit 6 of the remaining 72 picks t[3], byte
    // 8, which is Final[200].
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(idx), lo, hi);
}

WIDE_TARGET int WideRow(uint8_t* row, int pixels, const TWideColorKernel& k)
{
    const TShuffles& sh = Shuffles();
    TWideConstants c;
    c.S = _mm512_set1_epi16(static_cast<short>(k.Saturation));
    c.One = _mm512_set1_epi16(1);
    c.Third = _mm512_set1_epi16(static_cast<short>(43691));
    c.Zero = _mm512_setzero_si512();
    c.Top = _mm512_set1_epi16(255);
    __m512i table[4];
    // Final is a std::array with no 64-byte alignment, hence the unaligned loads; the TShuffles
    // rows are alignas(64) and take aligned loads.
    for (int i = 0; i < 4; ++i) table[i] = _mm512_loadu_si512(k.Final.data() + 64 * i);
    __m512i pick[3], pickLate[3], put[3], putRed[3];
    for (int i = 0; i < 3; ++i) {
        pick[i] = _mm512_load_si512(sh.Pick[i]);
        pickLate[i] = _mm512_load_si512(sh.PickLate[i]);
        put[i] = _mm512_load_si512(sh.Put[i]);
        putRed[i] = _mm512_load_si512(sh.PutRed[i]);
    }
    int done = 0;
    // Only whole blocks are treated: 150 pixels give done 128, leaving 22 to the caller.
    for (; done + 64 <= pixels; done += 64) {
        uint8_t* p = row + static_cast<ptrdiff_t>(done) * 3;
        const __m512i a = _mm512_loadu_si512(p);
        const __m512i b = _mm512_loadu_si512(p + 64);
        const __m512i cc = _mm512_loadu_si512(p + 128);
        __m512i ch[3];
        for (int i = 0; i < 3; ++i)
            ch[i] = _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(a, pick[i], b), sh.Late[i], pickLate[i], cc);
        __m512i b0 = Low(ch[0]), g0 = Low(ch[1]), r0 = Low(ch[2]);
        __m512i b1 = High(ch[0]), g1 = High(ch[1]), r1 = High(ch[2]);
        Levels(b0, g0, r0, c);
        Levels(b1, g1, r1, c);
        const __m512i ob = Lookup(Join(b0, b1), table);
        const __m512i og = Lookup(Join(g0, g1), table);
        const __m512i orr = Lookup(Join(r0, r1), table);
        for (int i = 0; i < 3; ++i) {
            const __m512i out =
                _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(ob, put[i], og), sh.Red[i], putRed[i], orr);
            // All three input registers were loaded before these stores, so overwriting the block
            // in place cannot disturb its own inputs.
            _mm512_storeu_si512(p + 64 * i, out);
        }
    }
    return done;
}

}  // namespace

bool WideColorKernelSupported()
{
    // The check runs once; the static keeps the answer for the rest of the process.
    static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vbmi");
    return supported;
}

int ApplyWideColorRow(uint8_t* row, int pixels, const TWideColorKernel& k) { return WideRow(row, pixels, k); }

#else

bool WideColorKernelSupported() { return false; }

// Treats no pixels, so the caller's table kernel does the whole row.
int ApplyWideColorRow(uint8_t*, int, const TWideColorKernel&) { return 0; }

#endif

}  // namespace quorvia
