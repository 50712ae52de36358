/*
 * Checks a model of output profiles in collapsible categories, backed by an INI settings file.
 * Build lays out rows from stored collapse states and selects the stored profile. MousePress,
 * DoubleClick, Toggle and Pick expand and collapse rows or write the chosen profile's name and
 * code under "settings". StoreCategoryStates writes each category's state under "lstformat". Each
 * test starts from an empty temp directory, and a model built later on the same file sees what
 * earlier calls stored.
 */
#include "profiles/CatalogueModel.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quorvia;
using quorvia::test::TempDir;

namespace {

// One row per category while all are collapsed.
constexpr int kCategoryRows = 28;

// Members initialise in declaration order: the temp directory first, then the path inside it, then
// the INI reader and the model on that same file.
class CatalogueModel : public ::testing::Test {
protected:
    TempDir dir;
    std::string settingsFile = dir.file("settings.ini");
    TIniFile settings{settingsFile};
    TCatalogueModel model{settingsFile};

    // The row index of the row with this text in the current layout, which shifts as categories
    // open and close.
    int RowOf(const std::string& text) const { return model.FindRow(text); }
};


TEST_F(CatalogueModel, FirstRunShowsAllCategoriesCollapsed)
{
    model.Build();
    ASSERT_EQ(model.RowCount(), kCategoryRows);
    for (const auto& row : model.Rows()) {
        EXPECT_TRUE(row.Info.IsCategory);
        EXPECT_FALSE(row.Info.IsEntry);
        EXPECT_TRUE(row.Info.Collapsed);
    }
    // While all rows are collapsed, a category's Code equals its row.
    EXPECT_EQ(model.Rows()[13].Text, "Nitendeo WII");
    EXPECT_EQ(model.Rows()[13].Info.Code, 13);
    EXPECT_EQ(model.Current().Name, "Apple iPod Video MPEG-4 Movie (*.mp4)");
    EXPECT_EQ(model.Current().Code, "1");
    // No row is selected on a first run, since nothing has been picked yet.
    EXPECT_EQ(model.Selected(), -1);
    EXPECT_EQ(model.BuildHeight(), 362);  // 28 rows x 20 is past 363
    EXPECT_EQ(model.OpenHeight(), 386);
    EXPECT_EQ(ReadCurrentProfile(settings, kDefaultFormatNameOnShow).Name, "iPod Video MPEG-4");
}

TEST_F(CatalogueModel, ExpandAndPickIPodEntry)
{
    model.Build();
    // A press at x 5 on a category toggles it; nine entry rows are inserted right after it, with
    // Codes 0 to 8 giving their place within the category.
    ASSERT_EQ(model.MousePress(0, 5), TPressResult::prToggled);
    ASSERT_EQ(model.RowCount(), kCategoryRows + 9);
    EXPECT_FALSE(model.Rows()[0].Info.Collapsed);
    for (int i = 1; i <= 9; ++i) {
        EXPECT_TRUE(model.Rows()[i].Info.IsEntry);
        EXPECT_EQ(model.Rows()[i].Info.Code, i - 1);
    }
    EXPECT_TRUE(model.Rows()[10].Info.IsCategory);

    const int row = RowOf("iPod Video H.264 (*.mp4)");
    ASSERT_EQ(row, 2);
    // A press at x 60 on an entry picks it, storing its name and the code "1" at once.
    EXPECT_EQ(model.MousePress(row, 60), TPressResult::prPicked);
    EXPECT_EQ(settings.ReadString("settings", "FormatName", ""), "iPod Video H.264 (*.mp4)");
    EXPECT_EQ(settings.ReadString("settings", "FormatCode", ""), "1");
    EXPECT_EQ(model.Current().Name, "iPod Video H.264 (*.mp4)");
    EXPECT_EQ(model.Current().Code, "1");
}

TEST_F(CatalogueModel, PickingHdMovStoresItsCode)
{
    model.Build();
    // Double-clicking a category toggles it, so its entries now follow row 21.
    ASSERT_TRUE(model.DoubleClick(21));  // anywhere on the row
    const int row = RowOf("HD MOV Video (*.mov)");
    ASSERT_EQ(row, 25);
    ASSERT_TRUE(model.Pick(row));
    // The stored code reads back as a number through ReadFormatCode.
    EXPECT_EQ(ReadFormatCode(settings), 2103);
    EXPECT_EQ(ReadFormatName(settings, ""), "HD MOV Video (*.mov)");

    // A fresh model shows the stored profile selected after building.
    TCatalogueModel again(settingsFile);
    again.Build();
    EXPECT_EQ(again.Selected(), -1);  // its category is collapsed again
    EXPECT_EQ(again.Current().Code, "2103");
}

TEST_F(CatalogueModel, PressPositionDecidesOnCategories)
{
    model.Build();
    const int hd = 21;
    // On a category the press position decides: below x 20 toggles, 20 and above does nothing,
    // whether the category is collapsed or expanded.
    EXPECT_EQ(model.MousePress(hd, 20), TPressResult::prNone);
    EXPECT_TRUE(model.Rows()[hd].Info.Collapsed);
    EXPECT_EQ(model.MousePress(hd, 19), TPressResult::prToggled);
    EXPECT_EQ(model.RowCount(), kCategoryRows + 9);
    // Expanded: a press at x >= 20 does nothing, below 20 collapses.
    EXPECT_EQ(model.MousePress(hd, 25), TPressResult::prNone);
    EXPECT_EQ(model.RowCount(), kCategoryRows + 9);
    EXPECT_EQ(model.MousePress(hd, 0), TPressResult::prToggled);
    EXPECT_EQ(model.RowCount(), kCategoryRows);
    EXPECT_TRUE(model.Rows()[hd].Info.Collapsed);
    // Nothing to pick on a category, nothing outside the rows.
    EXPECT_FALSE(model.Pick(hd));
    // None of these presses wrote a profile, so FormatCode is still absent.
    EXPECT_EQ(model.MousePress(99, 0), TPressResult::prNone);
    EXPECT_FALSE(model.DoubleClick(-1));
    EXPECT_FALSE(settings.ValueExists("settings", "FormatCode"));
}

TEST_F(CatalogueModel, CollapseRemovesOnlyItsOwnEntries)
{
    model.Build();
    ASSERT_TRUE(model.Toggle(1));  // Apple iPhone, 5 entries
    // Expanding row 0 inserts its nine entries ahead of the second category, moving it to row 1 +
    // 9 = 10.
    ASSERT_TRUE(model.Toggle(0));  // Apple iPod, 9 entries, before it
    ASSERT_EQ(model.RowCount(), kCategoryRows + 5 + 9);
    const int iphone = RowOf("Apple iPhone");
    ASSERT_EQ(iphone, 10);
    // Collapsing row 0 removes only its own nine rows; the second category returns to row 1 with
    // its five entries on rows 2 to 6.
    ASSERT_TRUE(model.Toggle(0));
    EXPECT_EQ(model.RowCount(), kCategoryRows + 5);
    EXPECT_EQ(RowOf("iPhone Movie for 576p TV Out (*.mp4)"), 6);
}

TEST_F(CatalogueModel, CategoryStatesPersist)
{
    model.Build();
    model.Toggle(RowOf("HD Video"));
    model.Toggle(RowOf("Sony PSP"));
    // Writes one key per category, keyed by its Code, with "0" for expanded and "1" for collapsed,
    // 28 keys in all.
    model.StoreCategoryStates();
    EXPECT_EQ(settings.ReadString("lstformat", "21", ""), "0");
    EXPECT_EQ(settings.ReadString("lstformat", "4", ""), "0");
    EXPECT_EQ(settings.ReadString("lstformat", "0", ""), "1");
    EXPECT_EQ(settings.ReadSection("lstformat").size(), static_cast<size_t>(kCategoryRows));

    WriteCurrentProfile(settings, "PSP Video (480P) (*.mp4)", 404);
    // The new model rebuilds both expanded categories, 28 + 5 + 9 rows. The category on row 4
    // lists its entries from row 5, so the stored profile sits on row 9 and is selected; the
    // entries after row 21 do not shift it.
    TCatalogueModel again(settingsFile);
    again.Build();
    EXPECT_EQ(again.RowCount(), kCategoryRows + 5 + 9);
    EXPECT_FALSE(again.Rows()[4].Info.Collapsed);
    EXPECT_EQ(again.Rows()[9].Text, "PSP Video (480P) (*.mp4)");
    EXPECT_EQ(again.Selected(), 9);
    EXPECT_EQ(again.BuildHeight(), 362);
}

TEST_F(CatalogueModel, OpenSelectsStoredNameTrimmed)
{
    // Category 24 is stored as expanded before building, so its entries are laid out and the
    // stored name can find its row.
    settings.WriteString("lstformat", "24", "0");
    settings.WriteString("settings", "FormatName", "  WAV - Waveform Audio (*.wav) ");
    model.Build();
    // Spaces around the stored name are trimmed when it is matched to a row.
    EXPECT_EQ(model.Selected(), RowOf("WAV - Waveform Audio (*.wav)"));
    model.Select(3);
    EXPECT_EQ(model.Selected(), 3);
    // An out-of-range Select clears the selection to -1 instead of keeping the old row.
    model.Select(500);
    EXPECT_EQ(model.Selected(), -1);
    // Open returns the stored name untrimmed and selects its row again.
    EXPECT_EQ(model.Open(), "  WAV - Waveform Audio (*.wav) ");
    EXPECT_EQ(model.Selected(), 29);
}

}  // namespace
