// The built-in option preset table and the preset line syntax.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "media/FFmpegException.h"
#include "engine/options/OptionPresetTable.h"
#include "engine/options/OptionPresets.h"

namespace quorvia {
namespace {

// Splits at '\n' only, so a '\r' before it stays in the line, and a trailing newline adds no empty
// last line.
std::vector<std::string> Lines(const char* text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// For a line without '=', find returns npos and substr keeps the whole line as the key.
std::string Key(const std::string& line) { return line.substr(0, line.find('=')); }

TEST(PresetTable, Ps3DiffersFromPspOnlyInBitRateAndMaxRate)
{
    // Removing psp's "b=1250000" line and raising its maxrate from 1500000 to 3500000 must give
    // the ps3 lines exactly, in the same order.
    std::vector<std::string> psp = Lines(FindBuiltinOptionPreset("libx264-psp")->Text);
    psp.erase(std::find(psp.begin(), psp.end(), "b=1250000"));
    std::replace(psp.begin(), psp.end(), std::string("maxrate=1500000"), std::string("maxrate=3500000"));
    EXPECT_EQ(Lines(FindBuiltinOptionPreset("libx264-ps3")->Text), psp);
}

TEST(PresetTable, EncoderSetsHoldTheCommonLinesInKeyOrder)
{
    const std::vector<std::string> order = {
        "coder", "flags", "cmp", "partitions", "me_method", "subq", "me_range", "g",
        "keyint_min", "sc_threshold", "i_qfactor", "b_strategy", "qcomp", "qmin", "qmax", "qdiff",
        "bf", "refs", "directpred", "trellis", "flags2", "cqp", "wpredp"};
    const std::set<std::string> shortOnes = {"libx264-baseline", "libx264-ipod320", "libx264-ipod640",
                                             "libx264-main"};
    const auto& table = BuiltinOptionPresets();
    int checked = 0;
    // Only the first 36 table entries are checked. The four short presets are skipped, so 32 must
    // be checked, as the final expectation requires.
    for (size_t i = 0; i < 36; ++i) {
        if (shortOnes.count(table[i].Name)) continue;
        ++checked;
        const std::vector<std::string> lines = Lines(table[i].Text);
        for (const char* common : {"cmp=+chroma", "g=250", "keyint_min=25", "i_qfactor=0.71",
                                   "qcomp=0.6", "qmin=10", "qmax=51", "qdiff=4"})
            EXPECT_NE(std::find(lines.begin(), lines.end(), common), lines.end())
                << table[i].Name << " lacks " << common;
        // last holds the order index of the previous key. Each key must sit at or after it, so a
        // key may repeat but never go back. For example, "g" (7) followed by "cmp" (2) fails. A
        // key missing from order fails the assertion and ends the whole test.
        size_t last = 0;
        for (const std::string& line : lines) {
            const size_t at = std::find(order.begin(), order.end(), Key(line)) - order.begin();
            ASSERT_LT(at, order.size()) << table[i].Name << ": " << line;
            EXPECT_GE(at, last) << table[i].Name << ": " << line;
            last = at;
        }
    }
    EXPECT_EQ(checked, 32);
}

TEST(PresetTable, LookupIgnoresCase)
{
    const struct {
        const char* query;
        const char* found;
    } cases[] = {{"libx264-mp4", "libx264-mp4"}, {"LIBX264-MP4", "libx264-mp4"},
                 {"LibX264-Ipod", "libx264-ipod"}, {"mp4", nullptr}, {"", nullptr},
                 {"libx264-mp4 ", nullptr}};
    // A name is found only when it matches whole apart from letter case, so the bare "mp4", the
    // empty name and a trailing space all give nullptr.
    for (const auto& c : cases) {
        const TOptionsPreset* preset = FindBuiltinOptionPreset(c.query);
        if (c.found)
            EXPECT_TRUE(preset && std::string(preset->Name) == c.found) << c.query;
        else
            EXPECT_EQ(preset, nullptr) << c.query;
    }
}

TEST(PresetText, SplitsTrimmedNonEmptyLinesAtTheFirstEquals)
{
    const struct {
        std::string text;
        std::vector<std::pair<std::string, std::string>> expected;
    } cases[] = {
        {"b=1\nmaxrate=2", {{"b", "1"}, {"maxrate", "2"}}},
        {"b=1\r\n\r\nmaxrate=2\r", {{"b", "1"}, {"maxrate", "2"}}},
        {"b=1\rmaxrate=2", {{"b", "1"}, {"maxrate", "2"}}},
        {"  \n\t b=1 \n\n   \nmaxrate=2\n\n", {{"b", "1"}, {"maxrate", "2"}}},
        {"x264opts=a=b:c=d", {{"x264opts", "a=b:c=d"}}},
        {"key =value", {{"key ", "value"}}},
        {"", {}},
        {" \r\n ", {}},
    };
    // Each case goes through PresetTextLines and then SplitPresetLine. The cases show that '\n',
    // "\r\n" and a lone '\r' all end lines, and that blank or whitespace-only lines are dropped.
    // The split comes at the first '=', so "a=b:c=d" stays whole as the value, and the space in
    // "key " is kept.
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, std::string>> got;
        for (const std::string& text : PresetTextLines(c.text)) {
            const TPresetLine line = SplitPresetLine("label", text);
            got.emplace_back(line.Key, line.Value);
        }
        EXPECT_EQ(got, c.expected) << c.text;
    }
}

TEST(PresetText, LineWithoutKeyOrValueIsASyntaxError)
{
    const struct {
        std::string line;
        std::string message;
    } cases[] = {
        {"=5", "lbl: Invalid syntax: \"=5\""},
        {"b=", "lbl: Invalid syntax: \"b=\""},
        {"novalue", "lbl: Invalid syntax: \"novalue\""},
        {"=", "lbl: Invalid syntax: \"=\""},
    };
    for (const auto& c : cases) {
        // SplitPresetLine must throw FFmpegException with the label and the quoted line. A normal
        // return reaches ADD_FAILURE, and an exception of another type escapes the test.
        try {
            SplitPresetLine("lbl", c.line);
            ADD_FAILURE() << "no failure for " << c.line;
        } catch (const FFmpegException& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
}  // namespace quorvia
