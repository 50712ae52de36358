/*
 * Holds the fixed catalogue of output profile names, grouped into numbered categories, and maps
 * between names, category codes and profile codes. Categories() builds the list once, on its first
 * call, as a function-local static and hands out a reference to it; every other lookup walks that
 * list in order. ProfileCode makes a profile code from a category code and an entry's position,
 * and CategoryOfCode and IndexOfCode split it back. TCatalogueTable copies categories into its own
 * grid of names, addressed by category and entry index.
 */
#include "profiles/Catalogue.h"

namespace quorvia {
namespace {

// Only spaces and tabs are trimmed, so a trailing CR or LF stays and makes the name fail to match.
std::string Trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

}  // namespace

// Each category's code matches its position in the list, but lookups compare the Code field, not
// the position. Entry order matters: an entry's index within its category becomes part of its
// profile code, so inserting an entry in the middle shifts the codes of all entries after it.
const std::vector<TCategoryInfo>& Categories()
{
    // Names are shown and stored as "FormatName": keep them byte for byte.
    static const std::vector<TCategoryInfo> categories = {
        {0, "Apple iPod",
         {"iPod Video MPEG-4 (*.mp4)",
          "iPod Video H.264 (*.mp4)",
          "iPod MPEG-4 Excellent (320 x 240)(*.mp4)",
          "iPod MPEG-4 Normal (320 x 240)(*.mp4)",
          "iPod MPEG-4 Mini (320 x 240)(*.mp4)",
          "iPod Touch MPEG-4 Excellent (*.mp4)",
          "iPod Touch MPEG-4 (480 x 320) (*.mp4)",
          "iPod Touch MPEG-4 (320 x 240) (*.mp4)",
          "iPod Touch MPEG-4 Wide Screen (*.mp4)"}},
        {1, "Apple iPhone",
         {"iPhone MPEG-4 Extra Video (*.mp4)",
          "iPhone MPEG-4 Wide Screen (*.mp4)",
          "iPhone MPEG-4 Movie (*.mp4)",
          "iPhone Movie for 480p TV Out (*.mp4)",
          "iPhone Movie for 576p TV Out (*.mp4)"}},
        {2, "Apple TV",
         {"Apple TV (640 x 480) MPEG-4 Excellent (*.mp4)",
          "Apple TV (640 x 480) MPEG-4 Normal (*.mp4)",
          "Apple TV (640 x 480) MPEG-4 Mini (*.mp4)",
          "Apple H.264 (320 x 240) (*.mp4)",
          "Apple H.264 480P (640 x 480) (*.mp4)",
          "Apple H.264 720p (1280 x 720) (*.mp4)"}},
        {3, "GPhone",
         {"GPhone MPEG-4 Movie (*.mp4)"}},
        {4, "Sony PSP",
         {"PSP MPEG-4 Excellent Quality (*.mp4)",
          "PSP MPEG-4 Normal Quality (*.mp4)",
          "PSP MPEG-4 Mini Size (*.mp4)",
          "PSP H.264/AVC Video (*.mp4)",
          "PSP Video (480P) (*.mp4)"}},
        {5, "Sony PS3",
         {"PS3 MPEG-4 Video (480P) (*.mp4)",
          "PS3 MPEG-4 Video (480P) Excellent (*.mp4)",
          "PS3 MPEG-4 Video (720P) (*.mp4)",
          "PS3 MPEG-4 Video (1080P) (*.mp4)"}},
        {6, "Microsoft Zune",
         {"Microsoft Zune MPEG-4 Video (*.mp4)",
          "Microsoft Zune MPEG-4 AVC Video (*.mp4)",
          "Microsoft Zune Windows Media Video (*.wmv)"}},
        {7, "Sony Walkman",
         {"Sony Walkman MPEG-4 Video (*.mp4)",
          "Sony Walkman AVC Video (*.mp4)",
          "Sony Walkman WMV Video (*.wmv)"}},
        {8, "Archos",
         {"Archos H.264 Video (*.mp4)",
          "Archos MPEG4 Video (*.mp4)",
          "Archos 105 Video (*.wmv)",
          "Archos 404/405 Video (*.avi)",
          "Archos 504/604 Video (*.avi)",
          "Archos 605/705/TV+ Video (*.avi)",
          "Archos AV500/700 Video (*.avi)"}},
        {9, "Creative Zen",
         {"Creative Zen H.264 Video (*.mp4)",
          "Creative Zen MPEG4 Video (*.mp4)",
          "Creative Zen Xvid Video (*.avi)",
          "Creative Zen X-Fi Video (*.avi)",
          "Creative Zen Vison Video (*.avi)",
          "Creative Zen Vison M Video (*.avi)",
          "Creative Zen Vison W Video (*.avi)"}},
        {10, "iRiver",
         {"iRiver H.264 Video (*.mp4)",
          "iRiver MPEG4 Video (*.mp4)",
          "iRiver WMV Video (*.wmv)",
          "iRiver Xvid Video (*.avi)",
          "iRiver E10 Video (*.avi)",
          "iRiver U10/Clix Video (*.avi)",
          "iRiver B20/X20/Clix 2/E100/Lplayer Video (*.avi)",
          "iRiver Spinn/D28/DICPLE D30 Video (*.avi)",
          "iRiver P10/P20 Video (*.avi)",
          "iRiver PMP-120/140/IMP-1000/1100 Video (*.avi)"}},
        {11, "Sandisk Sansa",
         {"Sandisk Sansa AVI Video (*.avi)",
          "Sandisk Sansa WMV Video (*.wmv)",
          "Sandisk Sansa MPEG-4 Video (*.mp4)"}},
        {12, "Microsoft xbox 360",
         {"Microsoft Xbox WMV Video (*.wmv)",
          "Microsoft Xbox AVI Video (*.avi)",
          "Microsoft Xbox MPEG-4 Video (*.mp4)"}},
        {13, "Nitendeo WII",
         {"Nitendeo Wii AVI Video (*.avi)",
          "Nitendeo Wii MOV Video (*.mov)"}},
        {14, "Mobile Phone",
         {"Mobile Phone 3GP h263 Video(*.3gp)",
          "Mobile Phone 3GP MPEG-4 Video(*.3gp)",
          "Mobile Phone 3GP2 h263 Video(*.3gp)",
          "Mobile Phone 3GP2 MPEG-4 Video(*.3gp)",
          "Mobile Phone MPEG-4 Video(*.mp4)",
          "Nokia N Series MPEG-4 Video(*.mp4)"}},
        {15, "BlackBerry",
         {"BlackBerry MPEG-4 Video(*.mp4)"}},
        {16, "Nokia",
         {"Nokia N Series MPEG-4 Video (*.mp4)"}},
        {17, "Windows Mobile",
         {"Dell Axim 51 Video (*.wmv)",
          "Dell Axim 51V Video (*.wmv)",
          "HP iPAQ hw6500 Series Video (*.wmv)",
          "HP iPAQ hx2000/rx3000/rx1900 Series Video (*.wmv)",
          "HP iPAQ hx4700 Series Video (*.wmv)",
          "Palm Treo Series Video (*.wmv)",
          "HTC Touch Diamond Video (*.wmv)",
          "General Pocket PC Video (*.wmv)"}},
        {18, "Quick Time Video - MOV",
         {"MOV - Quick Time Video (*.mov)"}},
        {19, "Flash Video",
         {"Flash Video Format (*.flv)",
          "Flash SWF Format (*.swf)"}},
        {20, "Toshiba Gigabeat",
         {"Toshiba Gigabeat WMV Movie (*.wmv)"}},
        {21, "HD Video",
         {"HD AVI Video (*.avi)",
          "HD Divx Video (*.avi)",
          "HD H.264/MPEG-4 AVC Video (*.mp4)",
          "HD MOV Video (*.mov)",
          "HD WMV Video (*.wmv)",
          "HD MPEG-4 Video (*.mp4)",
          "HD Xvid Video (*.avi)",
          "HD MPEG2-PS Video (*.mpg)",
          "HD MPEG2-TS Video (*.ts)"}},
        {22, "Matroska Video - MKV",
         {"MKV - Matroska Video (*.mkv)"}},
        {23, "General Video formats",
         {"MPEG-1 Video (*.mpg)",
          "MPEG-2 Video (*.mpg)",
          "MPEG-4 Video (*.mp4)",
          "H.264/MPEG-4 AVC Video (*.mp4)",
          "AVI Video (*.avi)",
          "WMV Video (*.wmv)",
          "Divx Video (*.avi)",
          "Xvid Video (*.avi)",
          "DV - NTSC -Digital Video Format (*.dv)",
          "DV - PAL -Digital Video Format (*.dv)"}},
        {24, "General Audio formats",
         {"MP3 MPEG Layer-3 Audio (*.mp3)",
          "AAC Advanced Audio Codec (*.aac)",
          "M4A MPEG-4 Audio (*.m4a)",
          "WMA - Windows Meida Audio (*.wma)",
          "WAV - Waveform Audio (*.wav)",
          "OGG Vorbis Audio Codec (*.ogg)",
          "AC-3 Audio Codec (*.ac3)"}},
        {25, "Modern formats",
         {"HEVC/H.265 Video (*.mp4)",
          "HEVC/H.265 Video (*.mkv)",
          "VP9 Video (*.webm)",
          "AV1 Video (*.mkv)",
          "AV1 Video (*.webm)",
          "Opus Audio (*.opus)",
          "FLAC Lossless Audio (*.flac)"}},
        {26, "Copy streams (no re-encoding)",
         {"MP4 - Copy streams (*.mp4)",
          "MKV - Copy streams (*.mkv)",
          "MOV - Copy streams (*.mov)",
          "MPEG-TS - Copy streams (*.ts)"}},
        {27, "Editing (intermediate)",
         {"Apple ProRes 422 (*.mov)",
          "Apple ProRes 422 HQ (*.mov)",
          "DNxHR SQ (*.mov)",
          "DNxHR HQ (*.mov)"}},
    };
    return categories;
}

std::string CategoryName(int category)
{
    // Linear search; an unknown category code gives an empty string.
    for (const auto& c : Categories())
        if (c.Code == category) return c.Name;
    return {};
}

std::string EntryName(int code)
{
    if (code < 0) return {};
    const int index = IndexOfCode(code);
    for (const auto& c : Categories())
        if (c.Code == CategoryOfCode(code))
            return index < static_cast<int>(c.Entries.size()) ? c.Entries[index] : "";
    return {};
}

std::optional<int> CodeOfName(const std::string& name)
{
    // Matching is byte for byte after trimming, so any difference in case or inner spacing, such
    // as a missing space before "(*.", fails to match; the first match in catalogue order wins.
    const std::string wanted = Trim(name);
    for (const auto& c : Categories())
        for (size_t i = 0; i < c.Entries.size(); ++i)
            if (wanted == c.Entries[i]) return ProfileCode(c.Code, static_cast<int>(i));
    return std::nullopt;
}

std::vector<int> AllProfileCodes()
{
    // Codes come out category by category and, within each, in entry order, one code per entry, so
    // the count equals the total number of entries.
    std::vector<int> codes;
    for (const auto& c : Categories())
        for (size_t i = 0; i < c.Entries.size(); ++i)
            codes.push_back(ProfileCode(c.Code, static_cast<int>(i)));
    return codes;
}

void TCatalogueTable::Clear()
{
    // Empties every name but keeps the grid's shape, so Name still returns a string, now empty,
    // for any in-range position.
    for (auto& row : names_)
        for (auto& name : row) name.clear();
}

void TCatalogueTable::Fill(const TCategoryInfo& category)
{
    // A category code outside 0..kCatalogueSize-1 is ignored without notice.
    if (category.Code < 0 || category.Code >= kCatalogueSize) return;
    auto& row = names_[category.Code];
    // Entries beyond the row's length are dropped, and only the first Entries.size() slots are
    // written, so names left from an earlier, longer fill stay unless Clear runs first.
    for (size_t i = 0; i < category.Entries.size() && i < row.size(); ++i)
        row[i] = category.Entries[i];
}

const std::string& TCatalogueTable::Name(int category, int index) const
{
    static const std::string none;
    // Out-of-range positions return a function-local static empty string, so that reference stays
    // valid for the whole run. A reference into the table lives as long as the table and reflects
    // later changes made by Clear or Fill.
    if (category < 0 || category >= kCatalogueSize || index < 0 || index >= kCatalogueSize)
        return none;
    return names_[category][index];
}

}  // namespace quorvia
