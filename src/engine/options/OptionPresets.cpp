/*
 * Resolves a preset name into key=value lines and applies them to the task's options. ApplyPreset
 * looks in the built-in table by the bare name and then by the codec name joined with "-", except
 * when the option name starts with 'f', and otherwise reads the name as a file path.
 * PresetTextLines cuts the text into lines and SplitPresetLine splits each one. A file preset
 * stops at the first line that neither SetOption nor SetGenericOption takes; a built-in preset
 * goes through ApplyBuiltinPreset, which maps lines to the installed libraries' options and logs
 * whatever it skips. Codec selection keys go to SetOption, lower-cased, on both paths.
 */
#include "engine/options/OptionPresets.h"

#include <strings.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "engine/task/CustomFFmpeg.h"
#include "media/FFmpegException.h"
#include "media/Logger.h"
#include "engine/options/OptionPresetTable.h"
#include "engine/options/PresetLineMapping.h"
#include "engine/options/OptionValues.h"
#include "engine/options/PresetMessages.h"
#include "media/TextFormat.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

namespace quorvia {

namespace {

// The whole file as preset text; nothing when no regular file can be read.
std::optional<std::string> ReadPresetFile(const std::string& name)
{
    std::error_code ec;
    // The error_code overload does not throw, so a missing path, a directory or a failed status
    // check all end as nullopt, which ApplyPreset reports as PresetNotFound.
    if (!std::filesystem::is_regular_file(name, ec)) return std::nullopt;
    std::ifstream in(name, std::ios::binary);
    if (!in) return std::nullopt;
    // Binary mode keeps CR bytes as they are; PresetTextLines turns CR LF and lone CR into LF
    // afterwards.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsCodecKey(const std::string& key)
{
    // Case-insensitive because these keys choose a codec instead of setting a library option, so
    // both apply paths send them to SetOption.
    return ::strcasecmp(key.c_str(), "acodec") == 0 || ::strcasecmp(key.c_str(), "vcodec") == 0 ||
           ::strcasecmp(key.c_str(), "scodec") == 0;
}

// Only A-Z change, with no locale involved, so "VCodec" reaches SetOption as "vcodec" and other
// bytes pass through unchanged.
std::string LowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A codec flags value naming a constant the installed libraries no longer
// have (e.g. "flags2=+wpred"). Such a built-in line is refused here, before
// the libraries would report it as an error.
bool NamesVanishedFlag(const std::string& key, const std::string& value)
{
    const AVClass* cls = avcodec_get_class();
    // AV_OPT_SEARCH_FAKE_OBJ searches the codec AVClass without a live context; options that are
    // not flags, or have no unit of named constants, are left to SetGenericOption.
    const AVOption* option = av_opt_find(&cls, TrimText(key).c_str(), nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
    if (!option || option->type != AV_OPT_TYPE_FLAGS || !option->unit) return false;
    const std::string flags = TrimText(value);
    size_t pos = 0;
    // Walks the value one token at a time: a leading sign is skipped and the token runs to the
    // next '+' or '-'. For example, "+mixed_refs-wpred" gives "mixed_refs" and then "wpred", and
    // each is looked up as a constant of the option's unit.
    while (pos < flags.size()) {
        if (flags[pos] == '+' || flags[pos] == '-') ++pos;
        const size_t end = flags.find_first_of("+-", pos);
        const std::string token = flags.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? flags.size() : end;
        // Empty tokens (as in "++") and tokens starting with a digit are not constant names, so
        // the library's own parser judges them.
        if (token.empty() || (token[0] >= '0' && token[0] <= '9')) continue;
        const AVOption* constant = av_opt_find(&cls, token.c_str(), option->unit, 0, AV_OPT_SEARCH_FAKE_OBJ);
        // The first token that is not a constant of the unit makes the whole value count as
        // vanished.
        if (!constant || constant->type != AV_OPT_TYPE_CONST) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> PresetTextLines(const std::string& text)
{
    std::vector<std::string> lines;
    // Passing false means a literal "<CRLF>" stays ordinary text here, unlike in option text.
    const std::string all = NormaliseLineBreaks(TrimText(text), false);
    size_t pos = 0;
    // The <= lets the segment after the last LF, or the whole text when it has no LF, be read too;
    // pos = lf + 1 then passes the end and stops the loop.
    while (pos <= all.size()) {
        size_t lf = all.find('\n', pos);
        if (lf == std::string::npos) lf = all.size();
        std::string line = TrimText(all.substr(pos, lf - pos));
        pos = lf + 1;
        if (!line.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

TPresetLine SplitPresetLine(const std::string& label, const std::string& line)
{
    const size_t eq = line.find('=');
    // With no '=', substr(0, npos) makes the whole line the key and leaves the value empty, so the
    // line is refused; spaces around '=' are kept in both parts.
    TPresetLine parsed{line, line.substr(0, eq), eq == std::string::npos ? std::string() : line.substr(eq + 1)};
    if (parsed.Key.empty() || parsed.Value.empty())
        throw FFmpegException(StrFormat(msg::PresetInvalidSyntax, label.c_str(), line.c_str()));
    return parsed;
}

void TCustomFFmpeg::ApplyPreset(const std::string& optionName, const std::string& presetName)
{
    // An empty option name or preset name does nothing and raises no error.
    if (optionName.empty() || presetName.empty()) return;

    std::string label = presetName;
    const TOptionsPreset* builtin = nullptr;
    // For an option name starting with 'f', the built-in table is never searched and only a file
    // is tried.
    if (optionName[0] != 'f') {
        builtin = FindBuiltinOptionPreset(presetName);
        if (!builtin) {
            const std::optional<std::string>* codec = nullptr;
            // The first letter picks the codec name. If that name is unset, the chain falls
            // through to the subtitle codec name when one is set. For example, "vpre" with video
            // codec "libx264" and preset "hq" looks up "libx264-hq".
            if (optionName[0] == 'v' && State.VideoCodecName)
                codec = &State.VideoCodecName;
            else if (optionName[0] == 'a' && State.AudioCodecName)
                codec = &State.AudioCodecName;
            else if (State.SubtitleCodecName)
                codec = &State.SubtitleCodecName;
            // The label keeps the codec-qualified name even when this lookup fails, so later
            // messages show it, while the file read below still uses the bare presetName.
            if (codec) label = **codec + "-" + presetName;
            builtin = FindBuiltinOptionPreset(label);
        }
    }

    std::string text;
    if (builtin) {
        text = builtin->Text;
    } else {
        // The preset name as given is used as a file path.
        std::optional<std::string> fileText = ReadPresetFile(presetName);
        if (!fileText) throw FFmpegException(StrFormat(msg::PresetNotFound, presetName.c_str()));
        text = std::move(*fileText);
    }

    const std::vector<std::string> lines = PresetTextLines(text);
    if (builtin) {
        ApplyBuiltinPreset(label, builtin->Name, lines);
        return;
    }
    for (const std::string& textLine : lines) {
        const TPresetLine line = SplitPresetLine(label, textLine);
        if (IsCodecKey(line.Key)) {
            SetOption(LowerAscii(line.Key), line.Value);
            continue;
        }
        // A refused line throws at once; the lines applied before it stay applied.
        if (SetGenericOption(line.Key, line.Value)) continue;
        throw FFmpegException(StrFormat(msg::PresetInvalidOption, label.c_str(), line.Line.c_str(),
                                        line.Key.c_str(), line.Value.c_str()));
    }
}

// A built-in preset always applies: its lines are mapped to the options of
// the installed libraries; what has no equivalent is skipped with a warning.
void TCustomFFmpeg::ApplyBuiltinPreset(const std::string& label, const std::string& name,
                                       const std::vector<std::string>& lines)
{
    // Each skip only logs a warning with the preset label and the text skipped; nothing here
    // throws for a refused option.
    auto skip = [&](const std::string& what) {
        FFLogger().LogFmt(this, llWarning, msg::PresetLineSkipped, label.c_str(), what.c_str());
    };
    // 8 is the length of "libx264-". The baseline pairs are set first and their results ignored,
    // so the preset's own lines set after them take effect over them.
    if (::strncasecmp(name.c_str(), "libx264-", 8) == 0)
        for (const auto& [key, value] : X264PresetBaseline()) SetGenericOption(key, value);
    for (const std::string& textLine : lines) {
        const TPresetLine line = SplitPresetLine(label, textLine);
        if (IsCodecKey(line.Key)) {
            SetOption(LowerAscii(line.Key), line.Value);
            continue;
        }
        // One line can map to several options, or to none, with the parts it could not map listed
        // in Unmapped.
        const TMappedPresetLine mapped = MapBuiltinPresetLine(TrimText(line.Key), TrimText(line.Value));
        for (const auto& [key, value] : mapped.Options) {
            // NamesVanishedFlag is tested first so that a flag constant the libraries lack is
            // skipped before SetGenericOption sees it. The warning shows the original line when
            // the mapping left the pair unchanged, and the mapped pair otherwise.
            if (NamesVanishedFlag(key, value) || !SetGenericOption(key, value))
                skip(key == TrimText(line.Key) && value == TrimText(line.Value) ? line.Line : key + "=" + value);
        }
        // Unmapped parts are reported under the line's own key, for example "key=part".
        for (const std::string& part : mapped.Unmapped) skip(TrimText(line.Key) + "=" + part);
    }
}

}  // namespace quorvia
