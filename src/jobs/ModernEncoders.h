#pragma once
// Settings of the encoders behind the modern formats (HEVC, VP9, AV1, Opus).
// The profiles only hold what the user picks (size, bit rate, rates); the
// speed and compatibility settings below are fixed, chosen for a desktop
// with few cores: every video encoder converts 1080p at about real time or
// faster on two cores while staying near its own balanced defaults in size.
// Encoder-private options travel as option text lines of the output record
// ("name=value"); the engine gives them to the encoder when it opens it.
#include <string>

#include "engine/OptionRecords.h"

namespace quorvia {

// When v (a stored "paraVideoEncoder") names a modern video encoder: sets
// VideoCodec, the encoder's options and, in the MP4 family (format keyword
// in lower case), the "hvc1" tag for HEVC. False for any other name.
bool ApplyModernVideoCodec(const std::string& v, const std::string& format, TOutputOptions& O);

// Opus codes at 48 kHz internally: a sound kept at the source's rate is
// encoded at 48 kHz rather than at the supported rate nearest the source's.
void ApplyModernAudioCodec(TOutputOptions& O);

}  // namespace quorvia
