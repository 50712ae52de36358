#pragma once
// Where the program finds its files on Linux.
#include <string>

namespace quorvia {

// Folder of the running binary, ending with "/".
std::string ExecutableFolder();

// Format INI (read only): beside the executable (the build tree), else
// ../share/quorvia/ relative to it (an installed tree, wherever it was moved),
// else <configured prefix>/share/quorvia/.
std::string DefaultFormatFile();
std::string FormatFileFor(const std::string& exeFolder);
// The user guide Help opens, found the same way.
std::string GuideFile();
// A shipped file found that way.
std::string SharedFileFor(const std::string& exeFolder, const std::string& name);

// Program INI: beside the executable when the format INI sits there too (the
// build tree) and the folder is writable; otherwise, as for every installed
// program, $XDG_CONFIG_HOME/quorvia/ (default ~/.config/quorvia/), created
// on demand.
std::string DefaultSettingsFile();
std::string SettingsFileFor(const std::string& exeFolder);

// The program's own data: $XDG_DATA_HOME/quorvia/ (default
// ~/.local/share/quorvia/), created when missing; ends with "/".
std::string DataFolder();

// Default output and snapshot folder: $HOME/fennrow.
std::string DefaultOutputFolder();

// Names of the two INI files.
inline constexpr const char* kSettingsFileName = "quorviamp4fennrow.ini";
inline constexpr const char* kFormatFileName = "quorviamp4format.ini";
inline constexpr const char* kGuideFileName = "quorvia-guide.md";

}  // namespace quorvia
