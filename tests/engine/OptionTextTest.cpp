// Option text: line splitting, lower-cased names, skipped names and the
// codec selections that only the input record may carry.
#include <gtest/gtest.h>

#include "OptionTestSupport.h"
#include "engine/options/OptionText.h"

namespace quorvia {
namespace {

using test::FailureOf;
using Lines = std::vector<std::pair<std::string, std::string>>;

// Flattens the parsed lines into plain name/value pairs, so EXPECT_EQ can compare a whole result
// at once and print both sides when they differ.
Lines Split(const std::string& text)
{
    Lines out;
    for (const TOptionLine& line : SplitOptionText(text)) out.emplace_back(line.Name, line.Value);
    return out;
}

// The literal text "<CRLF>" breaks a line just as \n, \r\n and \r do, but lower-case "<crlf>" does
// not. An empty line between two breaks yields an empty pair. A trailing break, empty text or text
// of only blanks yields nothing. Names are trimmed and lower-cased, while values keep their
// blanks. Only the first '=' splits a line, so "metadata=title=a=b" gives the value "title=a=b".
TEST(OptionText, LinesAreSplitAtEveryKindOfBreak)
{
    const struct {
        const char* text;
        Lines expected;
    } cases[] = {
        {"a=1<CRLF>b=2", {{"a", "1"}, {"b", "2"}}},
        {"a=1\nb=2", {{"a", "1"}, {"b", "2"}}},
        {"a=1\r\nb=2", {{"a", "1"}, {"b", "2"}}},
        {"a=1\rb=2", {{"a", "1"}, {"b", "2"}}},
        {"a=1\r\n\r\nb=2", {{"a", "1"}, {"", ""}, {"b", "2"}}},
        {"  \t A=1 \r\n", {{"a", "1"}}},
        {"x= keep  blanks \ny=2", {{"x", " keep  blanks "}, {"y", "2"}}},
        {"vn", {{"vn", ""}}},
        {"metadata=title=a=b", {{"metadata", "title=a=b"}}},
        {"Video Name=Value", {{"video name", "Value"}}},
        {"a=1<CRLF>", {{"a", "1"}}},
        {"<CRLF><CRLF>a=1", {{"", ""}, {"", ""}, {"a", "1"}}},
        {"a=<crlf>", {{"a", "<crlf>"}}},
        {"", {}},
        {" \r\n ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Split(c.text), c.expected) << "text: " << c.text;
}

// "VN=1" disables video just as "vn=1" does. An empty value or a missing '=' also counts as on,
// and only the value "0" turns the flag off.
TEST(OptionText, NamesAreLowerCasedBeforeDispatch)
{
    const struct {
        const char* text;
        bool disabled;
    } cases[] = {{"vn=1", true}, {"vn=", true}, {"vn", true}, {"VN=1", true}, {"vn=0", false}, {"Vn=0", false}};
    for (const auto& c : cases) {
        // Each case gets a new task, so a flag set by an earlier case cannot carry over.
        TCustomFFmpeg task;
        task.ParseOptionText(c.text, true);
        EXPECT_EQ(task.Options().VideoDisable, c.disabled) << c.text;
    }
}

// "g" and "bf" are kept as generic names in the order they appear. "ar" is a known option and is
// stored as the sample rate. Both break styles must give the same state.
TEST(OptionText, SameOptionsWhateverTheLineBreak)
{
    TCustomFFmpeg crlf, lf;
    crlf.ParseOptionText("g=12<CRLF>bf=2<CRLF>ar=22050", true);
    lf.ParseOptionText("g=12\nbf=2\nar=22050", true);
    EXPECT_EQ(crlf.Options().GenericOptionNames, (std::vector<std::string>{"g", "bf"}));
    EXPECT_EQ(lf.Options().GenericOptionNames, crlf.Options().GenericOptionNames);
    EXPECT_EQ(crlf.Options().AudioSampleRate, 22050);
}

TEST(OptionText, StreamOptionsOfOutputRecordsAreSkipped)
{
    TCustomFFmpeg task;
    // Each would fail or change the state if it were dispatched here.
    const char* text =
        "newvideo=1\nnewaudio=1\nnewsubtitle=1\napre=nosuch\nvpre=nosuch\nspre=nosuch\n"
        "vfilters=scale=2:2\nvf=scale=2:2";
    // No exception and an empty VideoFilters together show that the "vf" and "vfilters" lines were
    // dropped, not applied.
    EXPECT_EQ(FailureOf([&] { task.ParseOptionText(text, true); }), "(no failure)");
    EXPECT_EQ(task.Options().VideoFilters, "");
    // "fpre" is not one of them.
    EXPECT_NE(FailureOf([&] { task.ParseOptionText("fpre=nosuch-preset", true); }), "(no failure)");
}

// With the include flag false, the codec choices (vcodec, acodec, scodec) and the frame size "s"
// are ignored. "vtag" still applies.
TEST(OptionText, CodecSelectionsOnlyWhenIncluded)
{
    const char* text = "vcodec=mpeg4\nacodec=copy\nscodec=mov_text\ns=320x240\nvtag=xvid";
    TCustomFFmpeg without;
    without.ParseOptionText(text, false);
    EXPECT_FALSE(without.Options().VideoCodecName);
    EXPECT_FALSE(without.Options().AudioStreamCopy);
    EXPECT_FALSE(without.Options().SubtitleCodecName);
    EXPECT_EQ(without.Options().FrameWidth, 0);
    EXPECT_NE(without.Options().VideoCodecTag, 0u);  // not a codec selection

    TCustomFFmpeg with;
    with.ParseOptionText(text, true);
    EXPECT_EQ(with.Options().VideoCodecName, "mpeg4");
    EXPECT_TRUE(with.Options().AudioStreamCopy);
    EXPECT_EQ(with.Options().SubtitleCodecName, "mov_text");
    EXPECT_EQ(with.Options().FrameWidth, 320);
}

// "pass=3" throws. The "ar" line before it stays applied, and the "ac" line after it is never
// reached, so AudioChannels stays at 2.
TEST(OptionText, AFailingLineStopsTheRestAndKeepsTheFormer)
{
    TCustomFFmpeg task;
    EXPECT_EQ(FailureOf([&] { task.ParseOptionText("ar=22050\npass=3\nac=1", true); }),
              "pass number can be only 1 or 2");
    EXPECT_EQ(task.Options().AudioSampleRate, 22050);
    EXPECT_EQ(task.Options().AudioChannels, 2);
}

}  // namespace
}  // namespace quorvia
