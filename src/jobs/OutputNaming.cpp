/*
 * Chooses output paths: the folder comes from the settings INI and is made ready first, then
 * candidate names are tried in turn until one is free. Names are compared in canonical form, so
 * different spellings of one file match. TReservedOutputs holds the canonical paths handed out
 * during a batch, and OutputName reserves each result so the next call skips it before any file
 * exists.
 */
#include "jobs/OutputNaming.h"

#include <filesystem>

#include "app/Paths.h"
#include "jobs/Messages.h"

namespace fs = std::filesystem;

namespace quorvia {

namespace {

bool IsFolder(const std::string& folder)
{
    std::error_code ec;
    // With an error_code, a path that cannot be inspected gives false instead of throwing.
    return fs::is_directory(folder, ec);
}

bool MakeFolder(const std::string& folder)
{
    // An empty name is refused without calling create_directories.
    if (folder.empty()) return false;
    std::error_code ec;
    // The result of create_directories is ignored on purpose: it is false for a folder that
    // already exists, so success is judged by whether a directory is there afterwards.
    fs::create_directories(folder, ec);
    return IsFolder(folder);
}

// Anything at all under the name. A name whose state cannot be read counts
// as free: the engine then reports why it cannot write there.
bool Exists(const std::string& path)
{
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    // symlink_status does not follow links, so a dangling link still counts as taken.
    return !ec && st.type() != fs::file_type::not_found;
}

}  // namespace

std::string CanonicalPath(const std::string& path)
{
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    // Any error returns the path unchanged, so comparisons still work on the raw spelling.
    return ec ? path : p.string();
}

void TReservedOutputs::Reserve(const std::string& path) { paths_.insert(CanonicalPath(path)); }

bool TReservedOutputs::Contains(const std::string& path) const { return paths_.count(CanonicalPath(path)) > 0; }

std::string StoredOutputFolder(const TIniFile& settings)
{
    std::string folder = settings.ReadString(jobs::msg::SettingsSection, jobs::msg::OutPutDirKey, DefaultOutputFolder());
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string PrepareOutputFolder(TIniFile& settings, IJobPrompts& prompts)
{
    return PrepareSettingFolder(settings, prompts, jobs::msg::OutPutDirKey);
}

std::string PrepareSettingFolder(TIniFile& settings, IJobPrompts& prompts, const std::string& key)
{
    const std::string fallback = DefaultOutputFolder();
    std::string folder = settings.ReadString(jobs::msg::SettingsSection, key, fallback);
    // This runs only when the folder neither exists nor can be created. The fallback is stored
    // back into settings, so later calls read it directly, and its creation result is left to the
    // engine to report.
    if (!IsFolder(folder) && !MakeFolder(folder)) {
        prompts.Warning(jobs::msg::WarningCaption, std::string(jobs::msg::CannotCreateOutputDir) + folder +
                                                       jobs::msg::WillCreateDefaultDir + fallback +
                                                       jobs::msg::WillCreateDefaultDirEnd);
        MakeFolder(fallback);
        settings.WriteString(jobs::msg::SettingsSection, key, fallback);
        folder = fallback;
    }
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string FreeOutputName(const std::string& folder, const std::string& sourcePath, const std::string& suffix,
                           const TReservedOutputs* reserved)
{
    // For example, folder "/out/" and source "/in/clip.avi" give base "/out/clip", because stem
    // drops only the last extension.
    const std::string base = folder + fs::path(sourcePath).stem().string();
    const std::string source = CanonicalPath(sourcePath);
    auto taken = [&](const std::string& candidate) {
        return Exists(candidate) || CanonicalPath(candidate) == source ||
               (reserved && reserved->Contains(candidate));
    };
    std::string candidate = base + jobs::msg::NewMark + suffix;
    // If the plain name is taken, numbering starts at 1 and rises without limit until a candidate
    // is free.
    for (int n = 1; taken(candidate); ++n)
        candidate = base + jobs::msg::NewMarkNumberedOpen + std::to_string(n) + jobs::msg::NewMarkNumberedClose + suffix;
    return candidate;
}

std::string OutputName(const std::string& sourcePath, const std::string& suffix, TIniFile& settings,
                       IJobPrompts& prompts, TReservedOutputs* reserved)
{
    const std::string name = FreeOutputName(PrepareOutputFolder(settings, prompts), sourcePath, suffix, reserved);
    // Reserving right away keeps a second source with the same file name from receiving this path
    // in the same batch.
    if (reserved) reserved->Reserve(name);
    return name;
}

}  // namespace quorvia
