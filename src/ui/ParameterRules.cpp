/*
 * Checks the parameter panel's typed values without widgets. CheckFrameSize sorts a "w x h" text
 * into a verdict and, when both sides are integers but one is odd or zero, builds a corrected
 * size. The Valid functions judge a whole value, and the key filters judge one typed character at
 * a time.
 */
#include "ui/ParameterRules.h"

#include "jobs/NumberText.h"
#include "profiles/ProfileVocabulary.h"

namespace quorvia::ui {
namespace {

// Examples: 7 gives 6 and -5 gives -4, while 1, 0 and -1 all give 0 and so 2.
int EvenSide(int value)
{
    const int even = value / 2 * 2;  // toward zero
    return even == 0 ? 2 : even;
}

}  // namespace

TFrameSizeResult CheckFrameSize(const std::string& text)
{
    if (LowerCase(text).find(kAsSource) != std::string::npos) return {TFrameSizeVerdict::fvAsSource, text};
    const size_t x = text.rfind('x');
    if (x == std::string::npos) return {TFrameSizeVerdict::fvInvalid, text};
    const auto w = IntegerValue(text.substr(0, x));
    const auto h = IntegerValue(text.substr(x + 1));
    if (!w || !h) return {TFrameSizeVerdict::fvInvalid, text};
    // Both sides must be even and non-zero; "641x0" instead falls through and comes back as
    // "640x2".
    if (*w != 0 && *h != 0 && *w % 2 == 0 && *h % 2 == 0) return {TFrameSizeVerdict::fvAccepted, text};
    return {TFrameSizeVerdict::fvCorrected, std::to_string(EvenSide(*w)) + "x" + std::to_string(EvenSide(*h))};
}

bool ValidVideoBitRate(const std::string& text) { return text == kAsSource || IsInteger(text); }

bool ValidSampleRate(const std::string& text) { return text == kAsSource || IsInteger(text); }

bool ValidAudioBitRate(const std::string& text) { return text == kAsSource || IsNumber(text); }

bool NumericKeyAccepted(char key) { return key >= '0' && key <= '9'; }

bool FrameSizeKeyAccepted(const std::string& boxText, char key)
{
    if (boxText.empty()) return true;
    if (NumericKeyAccepted(key)) return true;
    return key == 'x' && boxText.find('x') == std::string::npos;
}

}  // namespace quorvia::ui
