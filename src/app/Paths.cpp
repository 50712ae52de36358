/*
 * Resolves the program's files from the running binary's folder and the XDG environment variables.
 * Shared read-only files are looked for beside the binary, then in a share folder one level up,
 * then under the build-time prefix. Settings and data go to per-user folders, which are created
 * when missing.
 */
#include "app/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quorvia {
namespace {
std::string WithSlash(std::string s)
{
    // An empty string becomes "/".
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to /tmp.
    return home && *home ? home : "/tmp";
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string ConfigFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative value.
    const std::string base = xdg && *xdg == '/' ? std::string(xdg) : HomeFolder() + "/.config";
    return WithSlash(base) + "quorvia/";
}
}  // namespace

std::string ExecutableFolder()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Without /proc/self/exe, the current directory stands in.
    if (ec) return WithSlash(fs::current_path().string());
    return WithSlash(exe.parent_path().string());
}

std::string SharedFileFor(const std::string& exeFolder, const std::string& name)
{
    const std::string beside = WithSlash(exeFolder) + name;
    if (FileExists(beside)) return beside;
    // lexically_normal folds the ".." as text, without touching the disk: "/opt/q/bin/" gives
    // "/opt/q/share/quorvia/<name>".
    const std::string shared =
        (fs::path(WithSlash(exeFolder)) / ".." / "share" / "quorvia" / name).lexically_normal().string();
    if (FileExists(shared)) return shared;
    // Returned even when the file is absent there, so callers always get a path and never an empty
    // string.
    return WithSlash(QUORVIA_INSTALL_PREFIX) + "share/quorvia/" + name;
}

std::string FormatFileFor(const std::string& exeFolder) { return SharedFileFor(exeFolder, kFormatFileName); }

std::string DefaultFormatFile() { return FormatFileFor(ExecutableFolder()); }

std::string GuideFile() { return SharedFileFor(ExecutableFolder(), kGuideFileName); }

std::string SettingsFileFor(const std::string& exeFolder)
{
    // An installed program never writes beside itself, even when it may (root,
    // or a prefix the user owns): only a build tree carries its INI there.
    const std::string folder = WithSlash(exeFolder);
    // access checks the real user's right to write in the folder itself.
    if (FileExists(folder + kFormatFileName) && ::access(folder.c_str(), W_OK) == 0)
        return folder + kSettingsFileName;
    const std::string config = ConfigFolder();
    std::error_code ec;
    // Errors are ignored here; the path is returned either way.
    fs::create_directories(config, ec);
    return config + kSettingsFileName;
}

std::string DefaultSettingsFile() { return SettingsFileFor(ExecutableFolder()); }

std::string DataFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Any non-empty value is used as given.
    const std::string base = xdg && *xdg ? std::string(xdg) : HomeFolder() + "/.local/share";
    const std::string folder = WithSlash(base) + "quorvia/";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

std::string DefaultOutputFolder()
{
    return HomeFolder() + "/fennrow";
}

}  // namespace quorvia
