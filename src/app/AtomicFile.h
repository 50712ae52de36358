#pragma once
// Writing a whole file so that a crash, a kill or a full disk never leaves it
// half written: the text goes to a temporary file in the same folder, is
// flushed to the disk, and then takes the real name in one rename, itself
// flushed with the folder.
#include <string>

namespace quorvia {

// False (the old file untouched, the temporary removed) when any step fails;
// error then holds the step and the system's reason. A folder that cannot
// be flushed after the rename also gives false, with the new file in place.
bool WriteFileAtomically(const std::string& fileName, const std::string& text, std::string* error = nullptr);

}  // namespace quorvia
