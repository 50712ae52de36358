#pragma once
// What the prober reports about a file, as a JSON object.
#include <string>

namespace quorvia {
class TCustomAVProbe;
}

namespace quorvia::cli {

// The loaded file's format, file record and streams.
std::string ProbeJson(TCustomAVProbe& probe);
// {"file": ..., "error": ...} for a file the prober could not load.
std::string ProbeErrorJson(const std::string& file, const std::string& error);

}  // namespace quorvia::cli
