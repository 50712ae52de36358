#include "engine/options/PresetLineMapping.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

namespace quorvia {

namespace {

struct TFlagOption {
    const char* Flag;     // old "flags2" constant
    const char* Option;   // libx264 private option
    const char* On;       // value for "+flag"
    const char* Off;      // value for "-flag"
};

constexpr TFlagOption kFlags2[] = {
    {"dct8x8", "8x8dct", "1", "0"},         {"wpred", "weightb", "1", "0"},
    {"mixed_refs", "mixed-refs", "1", "0"}, {"fastpskip", "fast-pskip", "1", "0"},
    {"mbtree", "mbtree", "1", "0"},         {"bpyramid", "b-pyramid", "normal", "none"},
};

// Renamed options that kept their values.
constexpr std::pair<const char*, const char*> kRenamed[] = {{"directpred", "direct-pred"}, {"cqp", "qp"}};

struct TFlagToken {
    char Sign;  // '+' or '-'
    std::string Name;
};

// "+a-b+c" (a first token without sign counts as "+").
std::vector<TFlagToken> FlagTokens(const std::string& value)
{
    std::vector<TFlagToken> tokens;
    size_t pos = 0;
    while (pos < value.size()) {
        char sign = '+';
        if (value[pos] == '+' || value[pos] == '-') sign = value[pos++];
        const size_t end = value.find_first_of("+-", pos);
        const size_t stop = end == std::string::npos ? value.size() : end;
        if (stop > pos) tokens.push_back({sign, value.substr(pos, stop - pos)});
        pos = stop;
    }
    return tokens;
}

bool IsCurrentFlags2Constant(const std::string& name)
{
    const AVClass* cls = avcodec_get_class();
    const AVOption* o = av_opt_find(&cls, name.c_str(), "flags2", 0, AV_OPT_SEARCH_FAKE_OBJ);
    return o && o->type == AV_OPT_TYPE_CONST;
}

TMappedPresetLine MapFlags2(const std::string& value)
{
    TMappedPresetLine mapped;
    std::string kept;
    for (const TFlagToken& t : FlagTokens(value)) {
        if (IsCurrentFlags2Constant(t.Name)) {
            kept += t.Sign + t.Name;
            continue;
        }
        const TFlagOption* option = nullptr;
        for (const TFlagOption& f : kFlags2)
            if (t.Name == f.Flag) option = &f;
        if (option)
            mapped.Options.emplace_back(option->Option, t.Sign == '-' ? option->Off : option->On);
        else
            mapped.Unmapped.push_back(std::string(1, t.Sign) + t.Name);
    }
    if (!kept.empty()) mapped.Options.insert(mapped.Options.begin(), {"flags2", kept});
    return mapped;
}

// The old "+parti8x8-partp4x4" form; the libx264 wrapper takes a list of the
// partitions to consider and reads it by substring, so a "-" entry would
// switch a partition on. Only the "+" entries are kept.
TMappedPresetLine MapPartitions(const std::string& value)
{
    TMappedPresetLine mapped;
    if (value.empty() || (value[0] != '+' && value[0] != '-')) {
        mapped.Options.emplace_back("partitions", value);
        return mapped;
    }
    std::string list;
    for (const TFlagToken& t : FlagTokens(value)) {
        if (t.Sign != '+') continue;
        const std::string name = t.Name.rfind("part", 0) == 0 ? t.Name.substr(4) : t.Name;
        list += (list.empty() ? "" : ",") + name;
    }
    mapped.Options.emplace_back("partitions", list.empty() ? "none" : list);
    return mapped;
}

}  // namespace

TMappedPresetLine MapBuiltinPresetLine(const std::string& key, const std::string& value)
{
    if (key == "flags2") return MapFlags2(value);
    if (key == "partitions") return MapPartitions(value);
    TMappedPresetLine mapped;
    for (const auto& [old, now] : kRenamed) {
        if (key == old) {
            mapped.Options.emplace_back(now, value);
            return mapped;
        }
    }
    mapped.Options.emplace_back(key, value);
    return mapped;
}

const std::vector<TOptionPair>& X264PresetBaseline()
{
    // Off in the old codec context: 8x8 transform, weighted B and P
    // prediction, mixed references, B-pyramid. (Fast P-skip and the
    // macroblock tree were on there and are on in libx264 as well.)
    static const std::vector<TOptionPair> baseline = {
        {"8x8dct", "0"}, {"weightb", "0"}, {"wpredp", "0"}, {"mixed-refs", "0"}, {"b-pyramid", "none"},
    };
    return baseline;
}

}  // namespace quorvia
