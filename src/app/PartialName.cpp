/*
 * Builds folder/stem, then kPartialMark, then the extension, and numbers it from 2 until no such
 * file exists; a failed existence check counts as free.
 */
#include "app/PartialName.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace quorvia {

std::string PartialName(const std::string& output)
{
    const fs::path path(output);
    const fs::path base = path.parent_path() / path.stem();
    const std::string ext = path.extension().string();
    std::string name = base.string() + kPartialMark + ext;
    std::error_code ec;
    for (int n = 2; fs::exists(name, ec); ++n) name = base.string() + kPartialMark + "-" + std::to_string(n) + ext;
    return name;
}

}  // namespace quorvia
