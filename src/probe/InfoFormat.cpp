/*
 * Small formatting and estimating helpers behind the prober's description text; each works on
 * plain numbers, and only FormatTimeStamp depends on outside state, the process's local time zone.
 */
#include "probe/InfoFormat.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string_view>

extern "C" {
#include <libavutil/avutil.h>
}

#include "media/TextFormat.h"
#include "probe/ProbeMessages.h"

namespace quorvia {

std::string FormatFileSize(int64_t bytes)
{
    constexpr int64_t kKB = 1024, kMB = 1048576, kGB = 1073741824;
    // Each bound is inclusive: 1024 gives "1024 Byte", 1025 gives "1.00 KB" and 1048576 gives
    // "1024.00 KB". The unset size -1 falls in this first branch and shows as "-1 Byte".
    if (bytes <= kKB) return StrFormat(msg::probe::SizeBytes, static_cast<int>(bytes));
    if (bytes <= kMB) return StrFormat(msg::probe::SizeKB, static_cast<double>(bytes) / kKB);
    if (bytes <= kGB) return StrFormat(msg::probe::SizeMB, static_cast<double>(bytes) / kMB);
    return StrFormat(msg::probe::SizeGB, static_cast<double>(bytes) / kGB);
}

std::string FormatDuration(int64_t us)
{
    if (us == AV_NOPTS_VALUE || us < 0) return msg::probe::NotAvailable;
    return ClockText(us);
}

std::string FormatSeconds(int64_t us)
{
    // Whole seconds and the remainder carry the sign once, so -0.5 s is not shown as 0.5.
    const int64_t magnitude = us < 0 ? -us : us;
    // Example: -21333 µs has magnitude 21333, which splits into 0 s and 21333 µs to give
    // "0.021333", then "-0.021333"; "%.6d" pads the remainder to six digits.
    const std::string text = StrFormat(msg::probe::SecondsFormat, static_cast<int>(magnitude / AV_TIME_BASE),
                                       static_cast<int>(magnitude % AV_TIME_BASE));
    return us < 0 ? "-" + text : text;
}

std::string FormatTimeStamp(int64_t unixSeconds)
{
    // The C library's local time, summer time included.
    const time_t t = static_cast<time_t>(unixSeconds);
    struct tm local {};
    // A time the C library cannot convert gives "N/A".
    if (!localtime_r(&t, &local)) return msg::probe::NotAvailable;
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string FormatRate(double value, const char* unit)
{
    // Working in hundredths picks the form. 29.97 gives 2997, not whole, so ", 29.97 fps". 25
    // gives 2500, whole but not a thousand multiple, so ", 25 tbr". 90000 gives 9000000, a
    // multiple of 100000, so ", 90k tbn".
    const long long hundredths = std::llround(value * 100);
    if (hundredths % 100) return StrFormat(msg::probe::RateFraction, value, unit);
    if (hundredths % (100 * 1000)) return StrFormat(msg::probe::RateWhole, value, unit);
    return StrFormat(msg::probe::RateThousands, value / 1000, unit);
}

int64_t EstimateFrameCount(int64_t durationUs, int rateNum, int rateDen)
{
    if (durationUs <= 0 || durationUs == AV_NOPTS_VALUE || rateNum <= 0 || rateDen <= 0) return -1;
    // Example: 10000000 µs at 30000/1001 is about 299.7 frames, rounded to 300.
    return std::llround(static_cast<double>(durationUs) * rateNum / rateDen / AV_TIME_BASE);
}

int64_t EstimateBitRate(int64_t bytes, int64_t durationUs)
{
    if (bytes <= 0 || durationUs <= 0 || durationUs == AV_NOPTS_VALUE) return -1;
    // Example: 1000000 bytes over 8000000 µs is 8000000 bits in 8 s, so 1000000 bit/s.
    return std::llround(static_cast<double>(bytes) * 8 * AV_TIME_BASE / durationUs);
}

std::string TagDisplayName(const std::string& key)
{
    struct Row {
        std::string_view key, shown;
    };
    static constexpr Row kRows[] = {
        {"TALB", "album"},    {"TAL", "album"},        {"TCOM", "composer"},   {"TCON", "genre"},
        {"TCO", "genre"},     {"TCOP", "copyright"},   {"TDRL", "date"},       {"TENC", "encoder"},
        {"TEN", "encoder"},   {"TIT2", "title"},       {"TT2", "title"},       {"TLAN", "language"},
        {"TPE1", "artist"},   {"TP1", "artist"},       {"TPOS", "disc"},       {"TPUB", "publisher"},
        {"TRCK", "track"},    {"TRK", "track"},        {"TSOA", "albumsort"},  {"TSOP", "authorsort"},
        {"TSOT", "titlesort"}, {"TYER", "year"},
    };
    // Exact, case-sensitive match on the whole key; the first matching row wins.
    for (const Row& row : kRows)
        if (row.key == key) return std::string(row.shown);
    return key;
}

}  // namespace quorvia
