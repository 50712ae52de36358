// The parameter panel's rules for typed values.
#include "ui/ParameterRules.h"

#include <gtest/gtest.h>

using namespace quorvia::ui;

namespace {

// Each row pairs typed text with the verdict CheckFrameSize must give and the text it hands back.
// An odd side drops by one, as "641x481" becomes "640x480", but never below 2, so "1x1" and
// "0x240" end at 2. "as source" passes in any letter case and keeps the case it was typed in. A
// missing side, a letter among the digits, or an empty string is invalid and comes back unchanged.
TEST(ParameterRulesTest, FrameSizeVerdicts)
{
    struct Case {
        const char* text;
        TFrameSizeVerdict verdict;
        const char* shown;
    };
    const Case cases[] = {
        {"640x480", TFrameSizeVerdict::fvAccepted, "640x480"},
        {"641x481", TFrameSizeVerdict::fvCorrected, "640x480"},
        {"1x1", TFrameSizeVerdict::fvCorrected, "2x2"},
        {"0x240", TFrameSizeVerdict::fvCorrected, "2x240"},
        {"321x240", TFrameSizeVerdict::fvCorrected, "320x240"},
        {"as source", TFrameSizeVerdict::fvAsSource, "as source"},
        {"AS SOURCE", TFrameSizeVerdict::fvAsSource, "AS SOURCE"},
        {"640", TFrameSizeVerdict::fvInvalid, "640"},
        {"x480", TFrameSizeVerdict::fvInvalid, "x480"},
        {"640x", TFrameSizeVerdict::fvInvalid, "640x"},
        {"6a0x480", TFrameSizeVerdict::fvInvalid, "6a0x480"},
        {"", TFrameSizeVerdict::fvInvalid, ""},
    };
    // The typed text is streamed with every failure, so a broken row names itself in the output.
    for (const Case& c : cases) {
        const TFrameSizeResult r = CheckFrameSize(c.text);
        EXPECT_EQ(r.Verdict, c.verdict) << c.text;
        EXPECT_EQ(r.Text, c.shown) << c.text;
    }
}

// Only the exact lowercase "as source" passes the bit rate checks. Video bit rate and sample rate
// take whole numbers only, while audio bit rate also takes a decimal such as "96.5".
TEST(ParameterRulesTest, TypedValues)
{
    EXPECT_TRUE(ValidVideoBitRate("768"));
    EXPECT_TRUE(ValidVideoBitRate("as source"));
    EXPECT_FALSE(ValidVideoBitRate("As Source"));
    EXPECT_FALSE(ValidVideoBitRate("abc"));
    EXPECT_FALSE(ValidVideoBitRate(""));
    EXPECT_FALSE(ValidVideoBitRate("7.5"));
    EXPECT_TRUE(ValidSampleRate("44100"));
    EXPECT_FALSE(ValidSampleRate("44.1"));
    EXPECT_TRUE(ValidAudioBitRate("96"));
    EXPECT_TRUE(ValidAudioBitRate("96.5"));
    EXPECT_TRUE(ValidAudioBitRate("as source"));
    EXPECT_FALSE(ValidAudioBitRate("9x6"));
}

// NumericKeyAccepted takes digits only. FrameSizeKeyAccepted lets any key in while the field is
// empty, then digits and at most one "x".
TEST(ParameterRulesTest, TypingFilters)
{
    EXPECT_TRUE(NumericKeyAccepted('7'));
    EXPECT_FALSE(NumericKeyAccepted('x'));
    EXPECT_FALSE(NumericKeyAccepted('.'));
    EXPECT_TRUE(FrameSizeKeyAccepted("", 'q'));  // anything while empty
    EXPECT_TRUE(FrameSizeKeyAccepted("640", 'x'));
    EXPECT_TRUE(FrameSizeKeyAccepted("640", '4'));
    EXPECT_FALSE(FrameSizeKeyAccepted("640", 'y'));
    EXPECT_FALSE(FrameSizeKeyAccepted("640x", 'x'));
    EXPECT_TRUE(FrameSizeKeyAccepted("640x", '4'));
}

}  // namespace
