#pragma once
// Snapshots of a shown frame: a full-size and a small picture, each written
// as BMP and/or JPEG under fixed names into the snapshot folder, as the
// settings of section "settings" choose. Shared by the progress window and
// the preview panel; no window code here.
#include <string>
#include <vector>

#include "app/BgrPicture.h"
#include "app/IniFile.h"
#include "jobs/JobPrompts.h"

namespace quorvia {

struct TSnapshotSettings {
    bool FullSize = true;   // "snapFullSize"
    bool SmallSize = true;  // "snapSmallSize"
    bool Bmp = true;        // "snapBmp"
    bool Jpg = true;        // "snapJpg"
    int JpgQuality = 30;    // "jpgCmp", kept within 1..100
};

TSnapshotSettings ReadSnapshotSettings(const TIniFile& settings);

// A 24-bit bottom-up BMP file. False when the picture is empty or the file
// cannot be written (no half-written file is left).
bool WriteBmpFile(const std::string& path, const BgrPicture& picture);
// A baseline JPEG at quality 1..100 through libjpeg; false as above.
bool WriteJpegFile(const std::string& path, const BgrPicture& picture, int quality);

// Writes, in this order and as the settings say, "Snapshot_full.bmp",
// "Snapshot_small.bmp", "Snapshot_full.jpg", "Snapshot_small.jpg" into the
// folder "SnapOutPutDir" (created when missing; when that fails the warning
// is shown and the default folder is created, stored and used). Existing
// files are replaced. Returns the folder (ending with "/") and fills
// written with the files written. Nothing happens for an empty full picture.
std::string WriteSnapshots(const BgrPicture& full, const BgrPicture& small, TIniFile& settings,
                           IJobPrompts& prompts, std::vector<std::string>* written = nullptr);

}  // namespace quorvia
