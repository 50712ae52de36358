/*
 * Converts one YUV420 row to BGR24 in two ways. A scalar loop copies the vector kernel's 16-bit
 * arithmetic step for step, with saturating adds and high-half multiplies. On x86-64 with AVX-512
 * VBMI, a loop handles 64 pixels at a time through byte permutes. WideRow reports how far it got
 * and Row finishes from there, so both must give identical bytes for the caller's comparison with
 * the scaler. The permute tables are built once, on first use.
 */
#include "media/YuvToBgrRows.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUORVIA_WIDE_BGR 1
#include <immintrin.h>
#endif

// GCC 12 takes the deliberately undefined upper half inside its own 512-bit
// helpers for an uninitialised use.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace quorvia::yuv2bgr {

namespace {

// The chroma levels times 8 are centred on this.
constexpr int kChromaOffset = 1024;

// These helpers copy the vector instructions: saturation at int16 like the saturating adds, and
// MulHigh keeping the high 16 bits of the product like mulhi.
int Saturate16(int v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }
int MulHigh(int a, int b) { return (a * b) >> 16; }
int AddSaturated(int a, int b) { return Saturate16(a + b); }
uint8_t ClampByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

void Row(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* bgr, int from, int width,
         const TYuvToRgbFactors& k)
{
    for (int x = from; x < width; ++x) {
        // The luma subtraction saturates like _mm512_subs_epi16, while the chroma subtractions
        // below do not, just as Channels uses a plain subtraction for them.
        const int luma = MulHigh(Saturate16(8 * y[x] - k.YOffset), k.Y);
        const int cb = 8 * u[x / 2] - kChromaOffset;
        const int cr = 8 * v[x / 2] - kChromaOffset;
        uint8_t* p = bgr + 3 * x;
        p[0] = ClampByte(AddSaturated(luma, MulHigh(cb, k.Ub)));
        p[1] = ClampByte(AddSaturated(luma, AddSaturated(MulHigh(cb, k.Ug), MulHigh(cr, k.Vg))));
        p[2] = ClampByte(AddSaturated(luma, MulHigh(cr, k.Vr)));
    }
}

#ifdef QUORVIA_WIDE_BGR

namespace {

// The target attribute lets only these functions use AVX-512; they run only after WideSupported
// has confirmed the processor can.
#define WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// Byte indexes for 64 pixels. The packed channel vectors hold pixel p at
// Slot(p) (the 128-bit lanes of a pack interleave its two inputs).
struct TIndexes {
    alignas(64) uint8_t Twice[64];       // each chroma sample for two pixels
    alignas(64) uint8_t Put[3][64];      // output part from blue:green
    alignas(64) uint8_t PutRed[3][64];   // output part from red, where Red[part]
    uint64_t Red[3];

    // packus puts 8 bytes from one input's 128-bit lane, then 8 from the other's, in each lane;
    // for example, pixel 40 lands at byte 16 + 8 + 0 = 24.
    static int Slot(int p) { return 16 * ((p % 32) / 8) + 8 * (p / 32) + p % 8; }

    TIndexes()
    {
        // Output byte j takes chroma byte j / 2, so each of the 32 loaded samples fills two
        // pixels.
        for (int j = 0; j < 64; ++j) Twice[j] = static_cast<uint8_t>(j / 2);
        for (int part = 0; part < 3; ++part) {
            Red[part] = 0;
            for (int i = 0; i < 64; ++i) {
                // Byte j of the 192 output bytes is channel j % 3 of pixel j / 3. For example,
                // part 1, i 0 is green of pixel 21, so its index is Slot(21) 37 plus 64, selecting
                // g in the two-table permute.
                const int j = 64 * part + i;
                const int slot = Slot(j / 3);
                const int channel = j % 3;
                Put[part][i] = static_cast<uint8_t>(channel == 1 ? slot + 64 : slot);
                PutRed[part][i] = static_cast<uint8_t>(slot);
                if (channel == 2) Red[part] |= uint64_t{1} << i;
            }
        }
    }
};

const TIndexes& Indexes()
{
    // A function-local static is built once, and its initialisation is thread-safe under C++11.
    static const TIndexes t;
    return t;
}

struct TWideFactors {
    __m512i Y, YOffset, Offset, Vr, Ub, Ug, Vg;
};

WIDE_TARGET inline __m512i Low(__m512i v) { return _mm512_cvtepu8_epi16(_mm512_castsi512_si256(v)); }
WIDE_TARGET inline __m512i High(__m512i v) { return _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(v, 1)); }

// Blue, green and red words of 32 pixels from their luma and chroma words.
WIDE_TARGET inline void Channels(__m512i y, __m512i u, __m512i v, const TWideFactors& f, __m512i& b, __m512i& g,
                                 __m512i& r)
{
    const __m512i luma = _mm512_mulhi_epi16(_mm512_subs_epi16(_mm512_slli_epi16(y, 3), f.YOffset), f.Y);
    const __m512i cb = _mm512_sub_epi16(_mm512_slli_epi16(u, 3), f.Offset);
    const __m512i cr = _mm512_sub_epi16(_mm512_slli_epi16(v, 3), f.Offset);
    b = _mm512_adds_epi16(luma, _mm512_mulhi_epi16(cb, f.Ub));
    g = _mm512_adds_epi16(luma, _mm512_adds_epi16(_mm512_mulhi_epi16(cb, f.Ug), _mm512_mulhi_epi16(cr, f.Vg)));
    r = _mm512_adds_epi16(luma, _mm512_mulhi_epi16(cr, f.Vr));
}

WIDE_TARGET int Wide(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* bgr, int width,
                     const TYuvToRgbFactors& k)
{
    TWideFactors f;
    f.Y = _mm512_set1_epi16(static_cast<int16_t>(k.Y));
    f.YOffset = _mm512_set1_epi16(static_cast<int16_t>(k.YOffset));
    f.Offset = _mm512_set1_epi16(static_cast<int16_t>(kChromaOffset));
    f.Vr = _mm512_set1_epi16(static_cast<int16_t>(k.Vr));
    f.Ub = _mm512_set1_epi16(static_cast<int16_t>(k.Ub));
    f.Ug = _mm512_set1_epi16(static_cast<int16_t>(k.Ug));
    f.Vg = _mm512_set1_epi16(static_cast<int16_t>(k.Vg));
    const TIndexes& ix = Indexes();
    // The aligned load needs 64-byte alignment, which the alignas members give.
    const __m512i twice = _mm512_load_si512(ix.Twice);
    __m512i put[3], putRed[3];
    for (int part = 0; part < 3; ++part) {
        put[part] = _mm512_load_si512(ix.Put[part]);
        putRed[part] = _mm512_load_si512(ix.PutRed[part]);
    }
    int x = 0;
    // Only whole groups of 64 pixels are done here; the returned x tells Row where to go on.
    for (; x + 64 <= width; x += 64) {
        const __m512i luma = _mm512_loadu_si512(y + x);
        const __m512i cb = _mm512_permutexvar_epi8(
            twice, _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + x / 2))));
        const __m512i cr = _mm512_permutexvar_epi8(
            twice, _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + x / 2))));
        __m512i b0, g0, r0, b1, g1, r1;
        Channels(Low(luma), Low(cb), Low(cr), f, b0, g0, r0);
        Channels(High(luma), High(cb), High(cr), f, b1, g1, r1);
        // packus clamps words to 0..255 as ClampByte does, with the lane interleave that Slot
        // describes.
        const __m512i b = _mm512_packus_epi16(b0, b1);
        const __m512i g = _mm512_packus_epi16(g0, g1);
        const __m512i r = _mm512_packus_epi16(r0, r1);
        for (int part = 0; part < 3; ++part) {
            // Blue and green bytes come from a two-table permute over b and g; the Red mask then
            // replaces the red positions with bytes permuted from r.
            const __m512i out = _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(b, put[part], g), ix.Red[part],
                                                             putRed[part], r);
            _mm512_storeu_si512(bgr + 3 * x + 64 * part, out);
        }
    }
    return x;
}

}  // namespace

bool WideSupported()
{
    // Checked once: the 512-bit word operations need BW, and the byte permutes need VBMI.
    static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vbmi");
    return supported;
}

int WideRow(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* bgr, int width, const TYuvToRgbFactors& k)
{
    return WideSupported() ? Wide(y, u, v, bgr, width, k) : 0;
}

#else

// Outside x86-64 GCC or Clang builds, WideRow does no pixels and Row converts the whole row.
bool WideSupported() { return false; }
int WideRow(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int, const TYuvToRgbFactors&) { return 0; }

#endif

}  // namespace quorvia::yuv2bgr
