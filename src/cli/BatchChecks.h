#pragma once
// Checks quorvia-batch makes before anything converts, and the words for an
// output that would hold no stream.
#include <string>

#include "profiles/FormatProfile.h"

namespace quorvia::cli {

// The --out folder: created when missing; false with a message naming it
// when it is a file, cannot be created or cannot be written to.
bool CheckOutputFolder(const std::string& folder, std::string& error);

// False with a message naming the folder when it exists but cannot be
// written to (a missing folder passes: it is created later).
bool CheckExistingFolderWritable(const std::string& folder, std::string& error);

// False with a message when the watermark picture cannot be read.
bool CheckWatermarkImage(const std::string& path, std::string& error);

// Why profile `code` gives no output stream for `source` ("" when the
// source does not explain it).
std::string EmptyStreamReason(const TFormatProfileStore& store, int code, const std::string& source);

}  // namespace quorvia::cli
