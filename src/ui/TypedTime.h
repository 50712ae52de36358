#pragma once
// Times typed into the trim window's start and end fields.
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvia::ui {

// "hh:mm:ss[.fff]", "mm:ss[.fff]" or plain seconds ("75", "75.5") as
// microseconds; surrounding blanks are ignored and "," may stand for ".".
// The leading part may exceed its usual range (minutes in "90:00", seconds
// in "75"); the later parts may not (no "1:75"). Fractions finer than a
// microsecond are dropped. Nothing for anything else, negative times
// included.
std::optional<int64_t> ParseTypedTime(std::string_view text);

}  // namespace quorvia::ui
