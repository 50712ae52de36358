#pragma once
// printf-style formatting into a std::string of the needed length.
#include <cstdarg>
#include <cstdint>
#include <string>

namespace quorvia {

std::string StrFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string VStrFormat(const char* fmt, va_list args);

// Microseconds as "hh:mm:ss.mmm" (hours without limit); a negative time counts as 0.
std::string ClockText(int64_t us);

}  // namespace quorvia
