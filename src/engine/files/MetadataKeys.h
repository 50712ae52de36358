#pragma once
// Generic metadata keys the option vocabulary uses ("author", "year") that
// some muxers of the installed libraries do not write: they are renamed to
// the keys those muxers do write.
struct AVFormatContext;

namespace quorvia {

// Renames the keys of the file's metadata for its muxer; a key already
// present under the new name is left as it is.
void ConvertMetadataKeys(AVFormatContext* oc);

}  // namespace quorvia
