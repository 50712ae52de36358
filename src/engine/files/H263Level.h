#pragma once
// The H.263 level of a 3GP, 3G2 or MOV file. The muxer writes level 10 into
// the stream's decoder box ("d263") whatever the stream is, and devices
// refuse a stream beyond the level it claims: once the file is complete,
// the level the encoder was given is written there instead.
#include <string>

namespace quorvia {

// Writes level into every H.263 decoder box of the file's index; false
// when the file cannot be read or written or holds no such box.
bool WriteH263Level(const std::string& path, int level);

}  // namespace quorvia
