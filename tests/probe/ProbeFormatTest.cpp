// The rules that write numbers, names and errors into the prober's texts.
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/avutil.h>
}

#include "probe/CodecName.h"
#include "probe/InfoFormat.h"

using namespace quorvia;

// Up to exactly 1024 the size is printed in bytes; above 1024 of a unit it moves to the next unit
// with two decimals, so 1536/1024 gives 1.50 KB. GB is the largest unit, so 5*1024 GB prints
// 5120.00 GB.
TEST(ProbeFormat, FileSize)
{
    const struct {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 Byte"},
        {1024, "1024 Byte"},
        {1025, "1.00 KB"},
        {1536, "1.50 KB"},
        {1048576, "1024.00 KB"},
        {1048577, "1.00 MB"},
        {1073741824, "1024.00 MB"},
        {3LL * 1073741824 / 2, "1.50 GB"},
        {5LL * 1073741824 * 1024, "5120.00 GB"},  // past 32 bits
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFileSize(c.bytes), c.text) << c.bytes;
}

// Hours do not wrap (100:00:00), and sub-millisecond parts are cut off (999 us shows .000).
// Negative or unset times show N/A, while FormatSeconds still prints negatives with six decimals.
TEST(ProbeFormat, DurationAndSeconds)
{
    const struct {
        int64_t us;
        const char* duration;
        const char* seconds;
    } cases[] = {
        {3723456000LL, "01:02:03.456", "3723.456000"},
        {0, "00:00:00.000", "0.000000"},
        {999, "00:00:00.000", "0.000999"},
        {2000000, "00:00:02.000", "2.000000"},
        {360000000000LL, "100:00:00.000", "360000.000000"},
        {-21333, "N/A", "-0.021333"},
        {AV_NOPTS_VALUE, "N/A", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDuration(c.us), c.duration) << c.us;
        if (c.seconds) {
            EXPECT_EQ(FormatSeconds(c.us), c.seconds) << c.us;
        }
    }
}

// Whole values print without decimals and others with two; whole multiples of 1000 print with k
// (90000 gives 90k), but 12800 is not a multiple and prints in full.
TEST(ProbeFormat, Rates)
{
    const struct {
        double value;
        const char* unit;
        const char* text;
    } cases[] = {
        {30000.0 / 1001, "fps", ", 29.97 fps"},
        {25, "fps", ", 25 fps"},
        {23.976, "tbr", ", 23.98 tbr"},
        {90000, "tbn", ", 90k tbn"},
        {12800, "tbn", ", 12800 tbn"},
        {1000, "tbn", ", 1k tbn"},
        {0.5, "tbr", ", 0.50 tbr"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatRate(c.value, c.unit), c.text) << c.value;
}

// The frame count is the duration times num/den, rounded: 2 s * 30000/1001 = 59.94 gives 60, and
// 3723.456 s * 24 = 89362.94 gives 89363. A zero or unset duration, or a zero den, gives -1.
TEST(ProbeFormat, EstimatedFrameCountAndBitRate)
{
    const struct {
        int64_t us;
        int num, den;
        int64_t frames;
    } frames[] = {
        {20000000, 25, 1, 500},
        {2000000, 30000, 1001, 60},  // 59.94, rounded
        {3723456000LL, 24, 1, 89363},
        {0, 25, 1, -1},
        {AV_NOPTS_VALUE, 25, 1, -1},
        {2000000, 0, 0, -1},
        {2000000, 90000, 0, -1},
    };
    for (const auto& c : frames) EXPECT_EQ(EstimateFrameCount(c.us, c.num, c.den), c.frames) << c.us << " " << c.num;

    // The bit rate is bytes*8 divided by seconds, rounded: 31603*8/2 = 126412, and
    // 5368709120*8/3600 = 11930464.7 gives 11930465.
    const struct {
        int64_t bytes, us, rate;
    } rates[] = {
        {31603, 2000000, 126412},
        {5LL * 1073741824, 3600000000LL, 11930465},  // past 32 bits
        {0, 2000000, -1},
        {31603, 0, -1},
        {31603, AV_NOPTS_VALUE, -1},
    };
    for (const auto& c : rates) EXPECT_EQ(EstimateBitRate(c.bytes, c.us), c.rate) << c.bytes << " " << c.us;
}

// Three- and four-letter ID3 frame ids map to names; the match keeps case, so tit2 passes through
// unchanged.
TEST(ProbeFormat, TagDisplayNames)
{
    const struct {
        const char* key;
        const char* shown;
    } cases[] = {
        {"TALB", "album"}, {"TAL", "album"},       {"TCOM", "composer"},  {"TCON", "genre"},    {"TCO", "genre"},
        {"TCOP", "copyright"}, {"TDRL", "date"},   {"TENC", "encoder"},   {"TEN", "encoder"},   {"TIT2", "title"},
        {"TT2", "title"},  {"TLAN", "language"},   {"TPE1", "artist"},    {"TP1", "artist"},    {"TPOS", "disc"},
        {"TPUB", "publisher"}, {"TRCK", "track"},  {"TRK", "track"},      {"TSOA", "albumsort"},
        {"TSOP", "authorsort"}, {"TSOT", "titlesort"}, {"TYER", "year"},
        // Anything else as it is, case kept.
        {"title", "title"}, {"tit2", "tit2"},      {"major_brand", "major_brand"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TagDisplayName(c.key), c.shown) << c.key;
}

// TZ is saved and restored, and tzset applies each change, so the zone does not leak into other
// tests. Under the summer-time rule, the winter instant shows one hour past UTC and the summer
// instant two.
TEST(ProbeFormat, TimeStampInLocalTime)
{
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(FormatTimeStamp(0), "1970-01-01 00:00:00");
    EXPECT_EQ(FormatTimeStamp(1262304000 + 3723), "2010-01-01 01:02:03");
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);  // summer time counts
    ::tzset();
    EXPECT_EQ(FormatTimeStamp(1262304000), "2010-01-01 01:00:00");
    EXPECT_EQ(FormatTimeStamp(1277942400), "2010-07-01 02:00:00");
    if (old) ::setenv("TZ", saved.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}

// Known codecs print as name(long name), and codecs without a decoder print the id's name alone.
// MKTAG puts its first character in the low byte, so abcd shows as 0x64636261, and a tag that is
// not printable shows only as four hex digits.
TEST(ProbeFormat, CodecNameRules)
{
    const struct {
        AVCodecID id;
        uint32_t tag;
        const char* name;
    } cases[] = {
        {AV_CODEC_ID_MPEG4, 0, "mpeg4(MPEG-4 part 2)"},
        {AV_CODEC_ID_PCM_S16LE, 0, "pcm_s16le(PCM signed 16-bit little-endian)"},
        {AV_CODEC_ID_MPEG2TS, 0, "mpeg2ts"},
        // No decoder: the codec id's own name.
        {AV_CODEC_ID_BIN_DATA, 0, "bin_data"},
        // Nothing known: the tag, as characters when printable.
        {AV_CODEC_ID_NONE, MKTAG('a', 'b', 'c', 'd'), "abcd / 0x64636261"},
        {AV_CODEC_ID_NONE, 0x0055, "0x0055"},
        {AV_CODEC_ID_NONE, 0, "0x0000"},
    };
    for (const auto& c : cases) {
        // Each case gets fresh parameters with only codec_id and codec_tag set, and frees them
        // afterwards.
        AVCodecParameters* par = avcodec_parameters_alloc();
        par->codec_id = c.id;
        par->codec_tag = c.tag;
        EXPECT_EQ(StreamCodecName(par), c.name) << avcodec_get_name(c.id);
        avcodec_parameters_free(&par);
    }
}
