#pragma once
// The name an incomplete output is kept under, so that nobody takes it for a
// finished conversion: the job list's recovery after a cut-off run and the
// engine after a source that could not be read to its end both use it.
#include <string>

namespace quorvia {

// Mark put between the stem and the extension.
inline constexpr const char* kPartialMark = ".partial";

// "<folder>/<stem>.partial<ext>", numbered ("<stem>.partial-2<ext>", ...)
// when taken.
std::string PartialName(const std::string& output);

}  // namespace quorvia
