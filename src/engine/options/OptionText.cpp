/*
 * Turns option text into SetOption calls. SplitOptionText cuts the text into lower-cased
 * name/value lines; ParseOptionText drops names that the output record handles itself, drops the
 * codec selection names unless asked for them, and passes the rest to SetOption in text order, so
 * a repeated name is set again by its later line.
 */
#include "engine/options/OptionText.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "engine/task/CustomFFmpeg.h"
#include "engine/options/OptionValues.h"

namespace quorvia {

namespace {

// Handled when an output record is applied, never here.
bool SkippedName(const std::string& name)
{
    // Compared exactly and case-sensitively, which works because SplitOptionText has already
    // lower-cased the names.
    static const char* const kSkipped[] = {"newvideo", "newaudio", "newsubtitle", "apre",
                                           "vpre",     "spre",     "vfilters",    "vf"};
    return std::any_of(std::begin(kSkipped), std::end(kSkipped),
                       [&](const char* s) { return name == s; });
}

bool CodecSelectionName(const std::string& name)
{
    return name == "acodec" || name == "vcodec" || name == "scodec" || name == "s";
}

}  // namespace

std::vector<TOptionLine> SplitOptionText(const std::string& text)
{
    std::vector<TOptionLine> lines;
    // true makes the literal "<CRLF>" a line break here. Empty inner lines still yield entries
    // with empty names: "a=1<CRLF><CRLF>b" gives "a", "" and "b".
    const std::string rest = NormaliseLineBreaks(TrimText(text), true);
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find('\n', start);
        if (end == std::string::npos) end = rest.size();
        const std::string line = rest.substr(start, end - start);
        start = end + 1;

        TOptionLine entry;
        const size_t eq = line.find('=');
        // With no '=', the whole line becomes the name and the value stays empty.
        entry.Name = line.substr(0, eq);
        if (eq != std::string::npos) entry.Value = line.substr(eq + 1);
        std::transform(entry.Name.begin(), entry.Name.end(), entry.Name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        lines.push_back(std::move(entry));
    }
    return lines;
}

void TCustomFFmpeg::ParseOptionText(const std::string& text, bool includeCodecOptions)
{
    for (const TOptionLine& line : SplitOptionText(text)) {
        if (SkippedName(line.Name)) continue;
        // "s" counts as a codec selection together with the three codec names.
        if (CodecSelectionName(line.Name) && !includeCodecOptions) continue;
        SetOption(line.Name, line.Value);
    }
}

}  // namespace quorvia
