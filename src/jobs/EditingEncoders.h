#pragma once
// The encoders of the editing intermediates: ProRes and DNxHR pictures,
// every one a key frame, in 4:2:2. The profile word names the encoder and
// its profile together ("prores_hq"); the encoder's profile fixes the bit
// rate, so the record's rate stays unset.
#include <string>

#include "engine/OptionRecords.h"

namespace quorvia {

// When v (a stored "paraVideoEncoder") names an editing intermediate: sets
// VideoCodec and the encoder's options and clears the bit rate. False for
// any other name.
bool ApplyEditingVideoCodec(const std::string& v, TOutputOptions& O);

// True when v names an editing intermediate.
bool IsEditingVideoEncoder(const std::string& v);

// The encoder behind an editing intermediate's word ("prores_hq" gives
// "prores_ks"); "" for any other word.
std::string EditingVideoCodec(const std::string& v);

}  // namespace quorvia
