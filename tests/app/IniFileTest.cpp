/*
 * Tests the INI reader and writer on files in a fresh temporary folder. It covers missing files,
 * names that ignore case, values kept byte for byte, and hand-written files with CRLF and a
 * byte-order mark. It also covers integer and boolean parsing, writes that keep the rest of the
 * file, refusal of names and values that would change the file's structure or not read back, and
 * the absence of temporary files.
 */
#include "app/IniFile.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using quorvia::TIniFile;
using quorvia::test::FileText;
using quorvia::test::TempDir;

namespace {

// Writes in binary mode so the CRLF line ends reach the file unchanged.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Members are made in the order declared: the folder before the path inside it, and the path
// before the TIniFile that uses it; the file itself does not exist yet.
class IniFileTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("settings.ini");
    TIniFile ini{path};
};

TEST_F(IniFileTest, MissingFileGivesDefaultsAndCreatesNothing)
{
    EXPECT_EQ(ini.ReadString("settings", "OutPutDir", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("settings", "volume", 7), 7);
    EXPECT_TRUE(ini.ReadBool("settings", "mute", true));
    EXPECT_FALSE(ini.SectionExists("settings"));
    EXPECT_FALSE(ini.ValueExists("settings", "volume"));
    EXPECT_TRUE(ini.ReadSection("settings").empty());
    // Reads alone never create the file.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(IniFileTest, SectionsAndKeysIgnoreCase)
{
    ASSERT_TRUE(ini.WriteString("settings", "snapOutPutDir", "/tmp/snaps"));
    EXPECT_EQ(ini.ReadString("Settings", "SnapOutPutDir", "x"), "/tmp/snaps");
    EXPECT_EQ(ini.ReadString("SETTINGS", "SNAPOUTPUTDIR", "x"), "/tmp/snaps");

    // A second write under another spelling replaces the one key.
    ASSERT_TRUE(ini.WriteString("SETTINGS", "SnapOutPutDir", "/tmp/other"));
    EXPECT_EQ(ini.ReadString("settings", "snapoutputdir", "x"), "/tmp/other");
    // Still one key: the second spelling replaced the first instead of adding another.
    EXPECT_EQ(ini.ReadSection("settings").size(), 1u);
    // The file keeps the section and key as first spelled; only the value changes.
    EXPECT_EQ(FileText(path), "[settings]\nsnapOutPutDir=/tmp/other\n");
}

TEST_F(IniFileTest, ValuesAreKeptVerbatim)
{
    const std::string values[] = {
        "  leading and trailing  ",
        "a=b=c",
        "1,2,,3, 4",
        "\"quoted\"",
        "; not a comment",
        "[not a section]",
        "Größe ✓",
        "",
    };
    for (size_t i = 0; i < std::size(values); ++i) {
        const std::string key = "k" + std::to_string(i);
        ASSERT_TRUE(ini.WriteString("formatInfo100", key, values[i])) << key;
    }
    // A new reader on the same file shows that the values come back from disk, including outer
    // blanks, "=" and the empty value, which reads as "" rather than the default.
    TIniFile other(path);  // a fresh reader sees exactly what was written
    for (size_t i = 0; i < std::size(values); ++i) {
        const std::string key = "k" + std::to_string(i);
        EXPECT_EQ(other.ReadString("formatInfo100", key, "default"), values[i]) << key;
    }
}

TEST_F(IniFileTest, ReadsHandWrittenFiles)
{
    WriteText(path,
              "; comment line\r\n"
              "[settings]\r\n"
              "  skinIndex = 3\r\n"
              "OutPutDir=/home/u/out \r\n"
              "\r\n"
              "[lstformat]\r\n"
              "0=1\r\n"
              "noequals\r\n"
              "1=0\r\n");
    // The key is found despite the blanks around it and its different case.
    EXPECT_EQ(ini.ReadInteger("settings", "skinindex", 0), 3);
    // The blank before the CR belongs to the value; only the CR is taken off.
    EXPECT_EQ(ini.ReadString("settings", "OutPutDir", ""), "/home/u/out ");
    EXPECT_TRUE(ini.ReadBool("lstformat", "0", false));
    EXPECT_FALSE(ini.ReadBool("lstformat", "1", true));
    // Key "2" is absent, so the default true comes back.
    EXPECT_TRUE(ini.ReadBool("lstformat", "2", true));
    // The line without "=" is not a key.
    EXPECT_EQ(ini.ReadSection("lstformat"), (std::vector<std::string>{"0", "1"}));
    // Keys of one section are not found in another.
    EXPECT_EQ(ini.ReadString("lstformat", "skinIndex", "none"), "none");
}

// A byte-order mark before the first section header (editors on other
// systems write one) hides nothing and a write adds no second section.
TEST_F(IniFileTest, ByteOrderMarkBeforeTheFirstSection)
{
    WriteText(path, "\xEF\xBB\xBF[settings]\r\nskinIndex=4\r\n");
    EXPECT_EQ(ini.ReadInteger("settings", "skinIndex", 0), 4);
    EXPECT_EQ(ini.ReadSection("settings"), std::vector<std::string>{"skinIndex"});
    ASSERT_TRUE(ini.WriteInteger("settings", "skinIndex", 5));
    EXPECT_EQ(ini.ReadInteger("settings", "skinIndex", 0), 5);
    const std::string text = FileText(path);
    // The first and the last "[settings]" are at the same offset, so there is only one header.
    EXPECT_EQ(text.find("[settings]"), text.rfind("[settings]")) << text;
    EXPECT_EQ(text.find("skinIndex=4"), std::string::npos) << text;
    // rfind with position 0 checks only for the mark at the very start.
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u) << "the mark stays";
}

// Only the first mark is one: a second is part of the first line, before and
// after a write (found by the INI fuzzer).
TEST_F(IniFileTest, SecondByteOrderMarkStaysPartOfTheLine)
{
    WriteText(path, "\xEF\xBB\xBF\xEF\xBB\xBF[settings]\r\nSnapOutPutDir=z\n");
    // The first line is the second mark followed by "[settings]", which is not a header, so the
    // section is not found.
    EXPECT_FALSE(ini.SectionExists("settings"));
    // The write adds a real [settings] section, whose key then reads back on its own.
    ASSERT_TRUE(ini.WriteString("settings", "SnapOutPutDir", "z+1"));
    EXPECT_EQ(ini.ReadString("settings", "SnapOutPutDir", ""), "z+1");
    EXPECT_EQ(ini.ReadSection("settings"), std::vector<std::string>{"SnapOutPutDir"});
}

TEST_F(IniFileTest, IntegerReading)
{
    struct Case {
        const char* text;
        int expected;
    };
    // Accepted are decimal numbers with a sign and blanks, hexadecimal after "0x" or "$", and the
    // whole 32-bit range; anything else, including one past the range, gives the default -99.
    const Case cases[] = {
        {"42", 42},
        {"-5", -5},
        {"+8", 8},
        {" 12 ", 12},
        {"0x1F", 31},
        {"$10", 16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        // Not numbers: the caller's default.
        {"", -99},
        {"abc", -99},
        {"12abc", -99},
        {"1.5", -99},
        {"2147483648", -99},
        {"--5", -99},
        {"+-5", -99},
        {"0x-5", -99},
        {"-", -99},
        {"0x", -99},
    };
    for (const auto& c : cases) {
        // Each case rewrites the same key, so every read sees only that case's text.
        ASSERT_TRUE(ini.WriteString("settings", "n", c.text));
        EXPECT_EQ(ini.ReadInteger("settings", "n", -99), c.expected) << '"' << c.text << '"';
    }
}

TEST_F(IniFileTest, BooleansAndIntegersAreWrittenAsDecimalText)
{
    ASSERT_TRUE(ini.WriteInteger("settings", "volume", -128));
    ASSERT_TRUE(ini.WriteBool("settings", "mute", true));
    ASSERT_TRUE(ini.WriteBool("lstformat", "3", false));
    EXPECT_EQ(ini.ReadString("settings", "volume", ""), "-128");
    EXPECT_EQ(ini.ReadString("settings", "mute", ""), "1");
    EXPECT_EQ(ini.ReadString("lstformat", "3", ""), "0");
    // Any non-zero number reads as true; a non-number gives the default.
    ASSERT_TRUE(ini.WriteString("settings", "flag", "2"));
    EXPECT_TRUE(ini.ReadBool("settings", "flag", false));
    ASSERT_TRUE(ini.WriteString("settings", "flag", "yes"));
    // "yes" is not a number, so the default comes back whichever value it is.
    EXPECT_FALSE(ini.ReadBool("settings", "flag", false));
    EXPECT_TRUE(ini.ReadBool("settings", "flag", true));
}

TEST_F(IniFileTest, WritesGoToDiskAtOnceAndKeepTheRest)
{
    WriteText(path,
              "; keep me\n"
              "[settings]\n"
              "skinIndex=2\n"
              "\n"
              "[formatInfo1]\n"
              "paraVideoSize=320x240\n");
    ASSERT_TRUE(ini.WriteString("settings", "OutPutDir", "/out"));
    ASSERT_TRUE(ini.WriteInteger("formatInfo1", "iVideoSize", 1));
    ASSERT_TRUE(ini.WriteString("lstformat", "0", "0"));
    // A new key goes at the end of its own section, before the blank line that ends it; a new
    // section is added at the end after a blank line; the comment stays.
    EXPECT_EQ(FileText(path),
              "; keep me\n"
              "[settings]\n"
              "skinIndex=2\n"
              "OutPutDir=/out\n"
              "\n"
              "[formatInfo1]\n"
              "paraVideoSize=320x240\n"
              "iVideoSize=1\n"
              "\n"
              "[lstformat]\n"
              "0=0\n");
}

// A value, key or section with a line break (a Linux folder name may hold
// one) must not inject keys or sections; such a write is refused.
TEST_F(IniFileTest, RefusesNamesAndValuesThatWouldBreakTheFormat)
{
    ASSERT_TRUE(ini.WriteString("settings", "OutPutDir", "/safe"));
    const std::string before = FileText(path);
    EXPECT_FALSE(ini.WriteString("settings", "OutPutDir", "/x\n[settings]\nskinIndex=6"));
    EXPECT_FALSE(ini.WriteString("settings", "OutPutDir", "/x\rskinIndex=6"));
    EXPECT_FALSE(ini.WriteString("settings", "a\nb", "1"));
    EXPECT_FALSE(ini.WriteString("settings", "a=b", "1"));
    EXPECT_FALSE(ini.WriteString("settings", "", "1"));
    EXPECT_FALSE(ini.WriteString("set]tings", "a", "1"));
    EXPECT_FALSE(ini.WriteString("set\ntings", "a", "1"));
    // After all the refusals the file is byte for byte what it was, and no injected key can be
    // read.
    EXPECT_EQ(FileText(path), before);
    EXPECT_EQ(ini.ReadInteger("settings", "skinIndex", -1), -1);
}

// A write that reports success reads back: keys the reader would see as
// something else (trimmed, a comment, a section line, cut at a NUL) are refused.
TEST_F(IniFileTest, RefusesKeysThatWouldNotReadBack)
{
    ASSERT_TRUE(ini.WriteString("settings", "a", "1"));
    const std::string before = FileText(path);
    // Names with a NUL are built with an explicit length, since a plain literal would end at the
    // first NUL.
    const struct {
        std::string section, key, value;
    } cases[] = {
        {"settings", std::string("paraVid1111\0\0\t", 14), "+1"},  // found by the INI fuzzer
        {"settings", "key\t", "1"},
        {"settings", " key", "1"},
        {"settings", ";key", "1"},
        {"settings", "[key", "]"},
        {"settings", std::string("a\0b", 3), "2"},
        {std::string("set\0tings", 9), "a", "2"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value)) << c.key;
        EXPECT_EQ(FileText(path), before) << c.key;
    }
    EXPECT_EQ(ini.ReadSection("settings"), std::vector<std::string>{"a"});
    // Blanks inside a key and around a section name are kept and read back.
    for (const std::string section : {"settings", " spaced "}) {
        ASSERT_TRUE(ini.WriteString(section, "two words", "v"));
        EXPECT_EQ(ini.ReadString(section, "two words", ""), "v");
    }
}

TEST_F(IniFileTest, UnwritableLocationReportsFalseAndLeavesNothing)
{
    TIniFile bad(dir.file("no/such/folder/settings.ini"));
    EXPECT_FALSE(bad.WriteString("settings", "a", "1"));
    // The failed write leaves no value behind for a read to find.
    EXPECT_EQ(bad.ReadString("settings", "a", "d"), "d");
}

TEST_F(IniFileTest, ReplaceLeavesNoTemporaryFile)
{
    // 20 writes cycle over five keys, each one replacing the file; afterwards only the INI file
    // remains in the folder.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(ini.WriteInteger("settings", "k" + std::to_string(i % 5), i));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"settings.ini"});
}

}  // namespace
