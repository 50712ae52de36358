/*
 * ParseTypedTime first splits off a fraction after the first "." or ",". It then reads up to three
 * colon-separated parts: the first of up to 12 digits, the others of one or two digits each below
 * 60. Finally it adds the fraction to the whole seconds, in microseconds.
 */
#include "ui/TypedTime.h"

#include <array>

namespace quorvia::ui {

namespace {

constexpr int64_t kSecond = 1000000;
// Leading part at most this many digits: 10^12 hours still fits in microseconds.
constexpr size_t kMaxDigits = 12;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<int64_t> Digits(std::string_view s, size_t maxDigits)
{
    if (s.empty() || s.size() > maxDigits) return std::nullopt;
    int64_t v = 0;
    for (char c : s) {
        if (!IsDigit(c)) return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<int64_t> ParseTypedTime(std::string_view text)
{
    text = Trimmed(text);
    // The fraction belongs to the seconds, the last part.
    int64_t fraction = 0;
    const size_t point = text.find_first_of(".,");
    if (point != std::string_view::npos) {
        const std::string_view digits = text.substr(point + 1);
        if (digits.empty()) return std::nullopt;
        // Each digit divides the scale by ten, so in "75.5" the 5 counts 500000. From the seventh
        // digit on the scale is 0, so finer digits add nothing.
        int64_t scale = kSecond;
        for (char c : digits) {
            if (!IsDigit(c)) return std::nullopt;
            scale /= 10;
            fraction += (c - '0') * scale;
        }
        text = text.substr(0, point);
    }

    std::array<std::string_view, 3> parts;
    size_t count = 0;
    for (;;) {
        // A fourth part, as in "1:2:3:4", ends the parse.
        if (count == parts.size()) return std::nullopt;
        const size_t colon = text.find(':');
        parts[count++] = text.substr(0, colon);
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
    }

    const std::optional<int64_t> lead = Digits(parts[0], kMaxDigits);
    if (!lead) return std::nullopt;
    int64_t seconds = *lead;
    // For example, "1:02:03" gives (1*60+2)*60+3 = 3723 seconds.
    for (size_t i = 1; i < count; ++i) {
        const std::optional<int64_t> v = Digits(parts[i], 2);
        if (!v || *v >= 60) return std::nullopt;
        seconds = seconds * 60 + *v;
    }
    // INT64_MAX / kSecond is 9223372036854; one less leaves room for a fraction of up to 999999
    // without overflow.
    if (seconds > INT64_MAX / kSecond - 1) return std::nullopt;
    return seconds * kSecond + fraction;
}

}  // namespace quorvia::ui
