#pragma once
// quorvia-batch's view of the profile catalogue: the --list-profiles table
// and --profile given as a part of a name.
#include <cstdio>
#include <optional>
#include <string>

#include "profiles/FormatProfile.h"

namespace quorvia::cli {

// One line per profile: code, category, name, container, default video and
// audio encoder, default frame size ("-" for what the profile lacks).
void PrintProfiles(const TFormatProfileStore& store, std::FILE* out);

// The code of the one profile whose name contains `part` (letter case
// aside); otherwise nothing and a message naming the candidates in `error`.
std::optional<int> ProfileByName(const std::string& part, std::string& error);

}  // namespace quorvia::cli
