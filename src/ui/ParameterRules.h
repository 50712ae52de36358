#pragma once
// The validation rules of the parameter panel, without widgets: what a
// typed value must look like and how a frame size is corrected.
#include <string>

namespace quorvia::ui {

enum class TFrameSizeVerdict {
    fvAsSource,   // contains "as source": nothing happens
    fvAccepted,   // w x h, both even integers, neither 0
    fvCorrected,  // integers but odd or 0: Text holds the corrected size
    fvInvalid,    // no "x", or a side that is not an integer
};

struct TFrameSizeResult {
    TFrameSizeVerdict Verdict;
    std::string Text;  // the size to show (corrected or as typed)
};

// Splits at the last "x"; a side is rounded toward zero to an even number,
// 2 when that gives 0.
TFrameSizeResult CheckFrameSize(const std::string& text);

// An integer or exactly "as source".
bool ValidVideoBitRate(const std::string& text);
bool ValidSampleRate(const std::string& text);
// An integer, a decimal number with ".", or exactly "as source".
bool ValidAudioBitRate(const std::string& text);

// Typing filters. A key is a character typed into the box (backspace is
// always let through by the caller). Bit rate and sample rate boxes take
// digits only; the frame size box takes digits and one "x", and anything
// while it is empty.
bool NumericKeyAccepted(char key);
bool FrameSizeKeyAccepted(const std::string& boxText, char key);

}  // namespace quorvia::ui
