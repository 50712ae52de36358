/*
 * Formats printf-style text by measuring it first and then writing into a string of exactly that
 * length.
 */
#include "media/TextFormat.h"

#include <cstdio>

namespace quorvia {

std::string VStrFormat(const char* fmt, va_list args)
{
    va_list measure;
    // Measuring consumes a va_list, so a copy is measured and args stays usable for the real
    // write.
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, fmt, measure);
    va_end(measure);
    if (needed <= 0) return {};
    std::string out(static_cast<size_t>(needed), '\0');
    // The extra byte lets the terminator land in the slot std::string keeps past its size.
    std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    return out;
}

std::string StrFormat(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string out = VStrFormat(fmt, args);
    va_end(args);
    return out;
}

std::string ClockText(int64_t us)
{
    // For example, 3723456789 us is 3723456 ms, which prints as "01:02:03.456".
    const int64_t ms = us < 0 ? 0 : us / 1000;
    return StrFormat("%.2d:%.2d:%.2d.%.3d", static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                     static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
}

}  // namespace quorvia
