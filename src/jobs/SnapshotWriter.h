#pragma once
// Snapshots of a shown frame: a full-size and a small picture, each written
// as BMP and/or JPEG under names of their own in the snapshot folder, as the
// settings of section "settings" choose. Shared by the progress window and
// the preview panel; no window code here.
#include <ctime>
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

// The stem shared by one snapshot's files: "Snapshot_" + the local time of
// now ("20261213-201502"), with "-2", "-3" ... when a file of that stem
// exists in folder already, so no snapshot ever replaces another.
std::string SnapshotStem(const std::string& folder, std::time_t now);

// Writes, in this order and as the settings say, stem + "_full.bmp",
// "_small.bmp", "_full.jpg", "_small.jpg" into the folder "SnapOutPutDir"
// (created when missing; when that fails the warning is shown and the
// default folder is created, stored and used). Returns the folder (ending
// with "/") and fills written with the files written. A file that cannot
// be written is told through prompts; when none could be, "" is returned.
// Nothing happens for an empty full picture.
std::string WriteSnapshots(const BgrPicture& full, const BgrPicture& small, TIniFile& settings,
                           IJobPrompts& prompts, std::vector<std::string>* written = nullptr);

}  // namespace quorvia
