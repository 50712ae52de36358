#pragma once
// The built-in libx264 presets were written for libraries whose codec
// context carried the x264 switches ("flags2=+dct8x8", "directpred", "cqp").
// The installed libx264 wrapper has private options for them instead; this
// maps such a line to its nearest private options.
#include <string>
#include <utility>
#include <vector>

namespace quorvia {

using TOptionPair = std::pair<std::string, std::string>;

struct TMappedPresetLine {
    std::vector<TOptionPair> Options;  // what to set, in order
    std::vector<std::string> Unmapped; // parts with no equivalent (skipped with a warning)
};

// A line of a built-in preset as options of the installed libraries; a line
// that needs no mapping comes back as it is.
TMappedPresetLine MapBuiltinPresetLine(const std::string& key, const std::string& value);

// The encoder state the built-in libx264 presets were written against: the
// old codec context defaults of the switches they turn on and off relative
// to it ("+wpred", "-dct8x8"), set before such a preset's own lines.
const std::vector<TOptionPair>& X264PresetBaseline();

}  // namespace quorvia
