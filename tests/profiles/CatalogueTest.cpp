/*
 * Tests the profile catalogue: 28 categories numbered by their position, 130 entries in all,
 * display names looked up by code, and codes found again from names. A profile code is the
 * category times 100 plus the entry's index within that category, so 2103 is entry 3 of category
 * 21. Codes or categories out of range give an empty name or no code rather than an error. The
 * last test fills a name table from one category and clears it again.
 */
#include "profiles/Catalogue.h"

#include <gtest/gtest.h>
#include <set>

using namespace quorvia;

TEST(Catalogue, CategoriesAndCounts)
{
    const auto& categories = Categories();
    ASSERT_EQ(categories.size(), 28u);
    size_t entries = 0;
    for (size_t i = 0; i < categories.size(); ++i) {
        // A category's Code equals its position, so Categories()[code] can be indexed by code
        // directly, as the size check below does.
        EXPECT_EQ(categories[i].Code, static_cast<int>(i));
        entries += categories[i].Entries.size();
    }
    // The summed entry count must equal the length of the flat code list, so no code is listed
    // twice or left out.
    EXPECT_EQ(entries, 130u);
    EXPECT_EQ(AllProfileCodes().size(), 130u);

    // Pairs of category code and expected entry count; category 22 holds a single entry.
    const std::pair<int, size_t> sizes[] = {{0, 9},  {1, 5},  {8, 7},  {10, 10}, {14, 6},
                                            {17, 8}, {21, 9}, {23, 10}, {24, 7}, {22, 1}, {25, 7},
                                            {26, 4}, {27, 4}};
    for (const auto& [code, count] : sizes) EXPECT_EQ(categories[code].Entries.size(), count) << code;
}

TEST(Catalogue, NamesAreKeptAsShipped)
{
    EXPECT_EQ(CategoryName(0), "Apple iPod");
    EXPECT_EQ(CategoryName(12), "Microsoft xbox 360");
    EXPECT_EQ(CategoryName(13), "Nitendeo WII");
    EXPECT_EQ(CategoryName(18), "Quick Time Video - MOV");
    EXPECT_EQ(CategoryName(23), "General Video formats");
    EXPECT_EQ(CategoryName(24), "General Audio formats");
    EXPECT_EQ(CategoryName(25), "Modern formats");
    EXPECT_EQ(CategoryName(26), "Copy streams (no re-encoding)");
    EXPECT_EQ(CategoryName(27), "Editing (intermediate)");
    // One past the last category (27) gives an empty name instead of failing.
    EXPECT_EQ(CategoryName(28), "");

    EXPECT_EQ(EntryName(0), "iPod Video MPEG-4 (*.mp4)");
    EXPECT_EQ(EntryName(2), "iPod MPEG-4 Excellent (320 x 240)(*.mp4)");
    EXPECT_EQ(EntryName(904), "Creative Zen Vison Video (*.avi)");
    EXPECT_EQ(EntryName(1402), "Mobile Phone 3GP2 h263 Video(*.3gp)");
    EXPECT_EQ(EntryName(2103), "HD MOV Video (*.mov)");
    EXPECT_EQ(EntryName(2309), "DV - PAL -Digital Video Format (*.dv)");
    EXPECT_EQ(EntryName(2401), "AAC Advanced Audio Codec (*.aac)");
    EXPECT_EQ(EntryName(2403), "WMA - Windows Meida Audio (*.wma)");
    EXPECT_EQ(EntryName(1300), "Nitendeo Wii AVI Video (*.avi)");
    // Category 0 has 9 entries with indexes 0 to 8, so code 9 is the first index past its end and
    // has no name.
    EXPECT_EQ(EntryName(9), "");
    EXPECT_EQ(EntryName(2500), "HEVC/H.265 Video (*.mp4)");
    EXPECT_EQ(EntryName(2501), "HEVC/H.265 Video (*.mkv)");
    EXPECT_EQ(EntryName(2502), "VP9 Video (*.webm)");
    EXPECT_EQ(EntryName(2503), "AV1 Video (*.mkv)");
    EXPECT_EQ(EntryName(2504), "AV1 Video (*.webm)");
    EXPECT_EQ(EntryName(2505), "Opus Audio (*.opus)");
    EXPECT_EQ(EntryName(2506), "FLAC Lossless Audio (*.flac)");
    // Category 25 holds 2500 to 2506, so 2507 runs past it; likewise 2704 is past category 27's
    // four entries, 2800 names no category, and -1 gives an empty name.
    EXPECT_EQ(EntryName(2507), "");
    EXPECT_EQ(EntryName(2600), "MP4 - Copy streams (*.mp4)");
    EXPECT_EQ(EntryName(2603), "MPEG-TS - Copy streams (*.ts)");
    EXPECT_EQ(EntryName(2701), "Apple ProRes 422 HQ (*.mov)");
    EXPECT_EQ(EntryName(2703), "DNxHR HQ (*.mov)");
    EXPECT_EQ(EntryName(2704), "");
    EXPECT_EQ(EntryName(2800), "");
    EXPECT_EQ(EntryName(-1), "");
}

TEST(Catalogue, CodesAndLookup)
{
    // Code = category * 100 + index: 21 * 100 + 3 = 2103, and CategoryOfCode and IndexOfCode split
    // it back into 21 and 3.
    EXPECT_EQ(ProfileCode(21, 3), 2103);
    EXPECT_EQ(CategoryOfCode(2103), 21);
    EXPECT_EQ(IndexOfCode(2103), 3);
    EXPECT_EQ(CodeOfName("HD MOV Video (*.mov)"), 2103);
    // Spaces at the ends are trimmed before matching, but inner spacing counts: the next two names
    // differ only by the space before "(*.mp4)" and map to 1405 and 1600.
    EXPECT_EQ(CodeOfName("  iPod Video H.264 (*.mp4) "), 1);
    EXPECT_EQ(CodeOfName("Nokia N Series MPEG-4 Video(*.mp4)"), 1405);
    EXPECT_EQ(CodeOfName("Nokia N Series MPEG-4 Video (*.mp4)"), 1600);
    EXPECT_EQ(CodeOfName("Apple iPod Video MPEG-4 Movie (*.mp4)"), std::nullopt);
    // A category name is not an entry name, so it finds no code.
    EXPECT_EQ(CodeOfName("Apple iPod"), std::nullopt);

    // Every name leads back to its own code.
    std::set<std::string> names;
    for (int code : AllProfileCodes()) {
        EXPECT_EQ(CodeOfName(EntryName(code)), code);
        // Names must be unique, otherwise CodeOfName could not lead each one back to a single
        // code.
        EXPECT_TRUE(names.insert(EntryName(code)).second) << EntryName(code);
    }
}

TEST(Catalogue, NameTable)
{
    // A fresh table holds no names; Fill adds one category's entries, which are then looked up by
    // category and index.
    TCatalogueTable table;
    EXPECT_EQ(table.Name(0, 0), "");
    table.Fill(Categories()[21]);
    EXPECT_EQ(table.Name(21, 3), "HD MOV Video (*.mov)");
    // Indexes past the filled category, categories beyond those stored, and negative indexes all
    // give an empty string.
    EXPECT_EQ(table.Name(21, 9), "");
    EXPECT_EQ(table.Name(50, 50), "");
    EXPECT_EQ(table.Name(51, 0), "");
    EXPECT_EQ(table.Name(0, -1), "");
    // Clear drops the filled names, so the lookup that matched before now gives an empty string.
    table.Clear();
    EXPECT_EQ(table.Name(21, 3), "");
}
