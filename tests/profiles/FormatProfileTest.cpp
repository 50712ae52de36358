/*
 * Tests TFormatProfileStore, which reads each profile's choice lists from a format INI and keeps
 * the user's values in a separate settings INI, both paths given at construction. A profile code
 * reads the section formatInfo<code> in either file. The fixture gives each test a fresh temporary
 * folder, and a test writes format.ini through WriteFormatIni before it reads. The vocabulary
 * writers turn a display item into a stored value, and choosing an H.264 encoder also copies extra
 * keys from the format section that pass their checks.
 */
#include "profiles/FormatProfile.h"

#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace quorvia;
using quorvia::test::TempDir;

namespace {

class FormatProfileStore : public ::testing::Test {
protected:
    // The store is built before this runs, yet later reads see the new text, so the store reads
    // the file no earlier than its first lookup.
    void WriteFormatIni(const std::string& text)
    {
        std::ofstream(dir.file("format.ini")) << text;
    }

    // dir must be declared before store: members are built in declaration order, and store's paths
    // come from dir.
    TempDir dir;
    TFormatProfileStore store{dir.file("format.ini"), dir.file("settings.ini")};
};


TEST_F(FormatProfileStore, MissingFileGivesDefaults)
{
    // With no format.ini, Format and every list text read "null", FileExt falls back to "mp4", and
    // each list is disabled with default index 0.
    EXPECT_EQ(store.Format(2103), "null");
    EXPECT_EQ(store.FileExt(2103), "mp4");
    for (TChoiceKey key : kAllChoiceKeys) {
        EXPECT_EQ(store.ReadListText(2103, key), "null");
        EXPECT_FALSE(store.ReadChoiceList(2103, key).Enabled);
        EXPECT_EQ(store.DefaultIndex(2103, key), 0);
    }
    // With no FormatCode in the settings INI, the current code is 1 and its section is
    // formatInfo1.
    EXPECT_EQ(store.CurrentCode(), 1);
    EXPECT_EQ(store.CurrentSection(), "formatInfo1");
    EXPECT_EQ(store.CurrentFileExt(), "mp4");
}

TEST_F(FormatProfileStore, ReadsSectionOfCode)
{
    // A value of "null" disables a list while an empty value enables it with no items; empty items
    // between commas are kept, and a non-numeric index falls back to 0.
    WriteFormatIni(
        "[formatInfo2103]\n"
        "Format=mov\nFileExt=mov\n"
        "VideoSize=null\nVideoBitRate=\nAudioEncoder=\n"
        "Channel=as source,mono 1 channel,stereo 2 channels\niChannel=2\n"
        "FrameRate=25,,29.97,\niFrameRate=x\n");
    EXPECT_EQ(ProfileSection(2103), "formatInfo2103");
    EXPECT_EQ(store.Format(2103), "mov");
    EXPECT_EQ(store.FileExt(2103), "mov");
    // A code without a section still gets the "mp4" default when other sections exist.
    EXPECT_EQ(store.FileExt(2102), "mp4");

    EXPECT_FALSE(store.ReadChoiceList(2103, TChoiceKey::ckVideoSize).Enabled);
    const TChoiceList bitRates = store.ReadChoiceList(2103, TChoiceKey::ckVideoBitRate);
    EXPECT_TRUE(bitRates.Enabled);
    EXPECT_TRUE(bitRates.Items.empty());
    EXPECT_FALSE(store.ReadChoiceList(2103, TChoiceKey::ckAudioEncoder).Enabled);
    EXPECT_EQ(store.ReadChoiceList(2103, TChoiceKey::ckFrameRate).Items,
              (std::vector<std::string>{"25", "", "29.97", ""}));
    EXPECT_EQ(store.ReadChoiceList(2103, TChoiceKey::ckChannel).Items.size(), 3u);
    // The i-prefixed key holds the default index into the list, so iChannel=2 picks the third
    // channel item.
    EXPECT_EQ(store.DefaultIndex(2103, TChoiceKey::ckChannel), 2);
    EXPECT_EQ(store.DefaultIndex(2103, TChoiceKey::ckFrameRate), 0);  // not a number

    // CurrentSection and CurrentFileExt follow the FormatCode value in the settings INI.
    store.SettingsIni().WriteString("settings", "FormatCode", "2103");
    EXPECT_EQ(store.CurrentSection(), "formatInfo2103");
    EXPECT_EQ(store.CurrentFileExt(), "mov");
}

TEST_F(FormatProfileStore, UserValuesAndIndexes)
{
    // User values live in the settings INI under formatInfo<code>; an absent key returns the given
    // default, and ReadIndex falls back to 0 unless another default is passed.
    EXPECT_EQ(store.ReadPara(5, "paraVideoSize", "320x240"), "320x240");
    EXPECT_EQ(store.ReadIndex(5, "iVideoSize"), 0);
    EXPECT_EQ(store.ReadIndex(5, "iVideoSize", -1), -1);
    store.WritePara(5, "paraVideoSize", "as source");
    store.WriteIndex(5, "iVideoSize", -1);
    // Key lookup ignores case: "paravideosize" finds the value written as "paraVideoSize".
    EXPECT_EQ(store.ReadPara(5, "paravideosize", "x"), "as source");
    EXPECT_EQ(store.ReadIndex(5, "iVideoSize"), -1);
    // Values stored for code 5 do not reach code 6.
    EXPECT_EQ(store.ReadPara(6, "paraVideoSize", "none"), "none");
}

TEST_F(FormatProfileStore, VocabularyWriters)
{
    // Each Store* writer maps a display item through the vocabulary and stores the result; an item
    // outside the vocabulary returns false and keeps the old value, so "110%" leaves the 384 from
    // "150%".
    EXPECT_TRUE(store.StoreChannel(7, "mono 1 channel"));
    EXPECT_EQ(store.ReadPara(7, "paraChannel", ""), "1");

    EXPECT_TRUE(store.StoreVolume(7, "150%"));
    EXPECT_FALSE(store.StoreVolume(7, "110%"));
    EXPECT_EQ(store.ReadPara(7, "paraVolume", ""), "384");

    EXPECT_TRUE(store.StoreAudioEncoder(7, "aac"));
    EXPECT_FALSE(store.StoreAudioEncoder(7, "speex"));
    EXPECT_EQ(store.ReadPara(7, "paraAudioEncoder", ""), "libfaac");

    // A non-H.264 encoder copies no H.264 extras such as paraLevel.
    EXPECT_TRUE(store.StoreVideoEncoder(7, "mpeg-4"));
    EXPECT_FALSE(store.StoreVideoEncoder(7, "theora"));
    EXPECT_EQ(store.ReadPara(7, "paraVideoEncoder", ""), "mpeg4");
    EXPECT_FALSE(store.SettingsIni().ValueExists("formatInfo7", "paraLevel"));
}

TEST_F(FormatProfileStore, H264ExtrasCopiedWhenTheyPassTheirTest)
{
    struct Case {
        const char* key;
        const char* value;
        bool copied;
    };
    // Each case writes one extra key into the format section. Choosing an H.264 encoder copies it
    // to the settings INI only when its value passes that key's check: paraBitExact takes "TRUE"
    // but not "false" or "1"; the numeric keys need a positive number; paraCoder also takes 0 but
    // not -1 or an empty value.
    const Case cases[] = {
        {"paraBitExact", "TRUE", true},   {"paraBitExact", "false", false},
        {"paraBitExact", "1", false},     {"paraMaxBitrate", "1500", true},
        {"paraMaxBitrate", "0", false},   {"paraBufferSize", "-5", false},
        {"paraLevel", "30", true},        {"paraQscale", "abc", false},
        {"paraGop", "250", true},         {"paraCoder", "0", true},
        {"paraCoder", "-1", false},       {"paraCoder", "", false},
    };
    for (const auto& c : cases) {
        // A fresh folder and store for each case, so a value copied in one case cannot show up in
        // the next.
        TempDir d;
        std::ofstream(d.file("f.ini")) << "[formatInfo101]\n" << c.key << "=" << c.value << "\n";
        TFormatProfileStore s(d.file("f.ini"), d.file("s.ini"));
        // "H264" in capitals is accepted like "h264" and stores libx264.
        ASSERT_TRUE(s.StoreVideoEncoder(101, "H264"));
        EXPECT_EQ(s.ReadPara(101, "paraVideoEncoder", ""), "libx264");
        EXPECT_EQ(s.SettingsIni().ValueExists("formatInfo101", c.key), c.copied)
            << c.key << "=" << c.value;
        if (c.copied) {
            EXPECT_EQ(s.ReadPara(101, c.key, ""), c.value);
        }
    }
}

TEST_F(FormatProfileStore, H264ExtrasStayWhenAnotherEncoderIsPicked)
{
    WriteFormatIni("[formatInfo1]\nparaLevel=30\nparaCoder=1\nparaBitExact=true\n");
    // The extras copied when h264 is chosen stay after switching to mpeg-4; only paraVideoEncoder
    // changes.
    ASSERT_TRUE(store.StoreVideoEncoder(1, "h264"));
    ASSERT_TRUE(store.StoreVideoEncoder(1, "mpeg-4"));
    EXPECT_EQ(store.ReadPara(1, "paraVideoEncoder", ""), "mpeg4");
    EXPECT_EQ(store.ReadPara(1, "paraLevel", ""), "30");
    EXPECT_EQ(store.ReadPara(1, "paraCoder", ""), "1");
    // Lower-case "true" also passes the bit-exact check.
    EXPECT_EQ(store.ReadPara(1, "paraBitExact", ""), "true");
    // Another profile's section is untouched.
    EXPECT_FALSE(store.SettingsIni().SectionExists("formatInfo0"));
}

}  // namespace
