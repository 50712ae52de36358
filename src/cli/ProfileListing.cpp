/*
 * Prints the profile catalogue as a table and finds a profile from part of its name. Both walk
 * AllProfileCodes in its own order. The table reads each profile's default encoder and frame-size
 * choices from the store.
 */
#include "cli/ProfileListing.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "profiles/Catalogue.h"
#include "profiles/ChoiceList.h"

namespace quorvia::cli {

namespace {

std::string Lower(std::string text)
{
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string DefaultItem(const TFormatProfileStore& store, int code, TChoiceKey key)
{
    const TChoiceList list = store.ReadChoiceList(code, key);
    const int index = store.DefaultIndex(code, key);
    // Gives "-" when the choice list is disabled, when the default index falls outside the list,
    // or when the chosen item is empty.
    if (!list.Enabled || index < 0 || static_cast<size_t>(index) >= list.Items.size()) return "-";
    const std::string& item = list.Items[static_cast<size_t>(index)];
    return item.empty() ? "-" : item;
}

}  // namespace

void PrintProfiles(const TFormatProfileStore& store, std::FILE* out)
{
    // The field widths only pad. A longer value is printed whole and pushes the later columns to
    // the right.
    std::fprintf(out, "%-5s  %-29s  %-36s  %-8s  %-14s  %-10s  %s\n", "code", "category", "name", "format", "video",
                 "audio", "size");
    for (int code : AllProfileCodes()) {
        std::fprintf(out, "%-5d  %-29s  %-36s  %-8s  %-14s  %-10s  %s\n", code,
                     CategoryName(CategoryOfCode(code)).c_str(), EntryName(code).c_str(), store.Format(code).c_str(),
                     DefaultItem(store, code, TChoiceKey::ckVideoEncoder).c_str(),
                     DefaultItem(store, code, TChoiceKey::ckAudioEncoder).c_str(),
                     DefaultItem(store, code, TChoiceKey::ckVideoSize).c_str());
    }
}

std::optional<int> ProfileByName(const std::string& part, std::string& error)
{
    const std::string wanted = Lower(part);
    std::vector<int> matches;
    for (int code : AllProfileCodes()) {
        const std::string name = Lower(EntryName(code));
        // Returns even if earlier names only contained the text: searching "abc" picks a profile
        // named "ABC" over "ABC Pro" listed before it.
        if (name == wanted) return code;  // an exact name wins over longer ones containing it
        if (name.find(wanted) != std::string::npos) matches.push_back(code);
    }
    if (matches.size() == 1) return matches.front();
    if (matches.empty()) {
        error = "no profile name contains \"" + part + "\" (see --list-profiles)";
        return std::nullopt;
    }
    // When there are several partial matches and no exact one, the error lists each candidate's
    // code and name, one per line.
    error = "\"" + part + "\" is part of several profile names:";
    for (int code : matches) error += "\n  " + std::to_string(code) + "  " + EntryName(code);
    return std::nullopt;
}

}  // namespace quorvia::cli
