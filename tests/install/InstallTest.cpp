// The installed tree and the .deb: files in place, a valid desktop entry, and
// installed programs that find the format INI in their prefix and keep the
// program INI in the user's configuration folder.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include "app/Paths.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

namespace quorvia::test {
namespace {

namespace fs = std::filesystem;

// Every file the install puts down, relative to the prefix: the guide's
// pictures are the screenshots of the source tree.
std::set<std::string> InstalledFiles()
{
    std::set<std::string> files = {
        "bin/quorvia",
        "bin/quorvia-batch",
        "bin/quorvia-engine",
        "bin/quorvia-play",
        "share/quorvia/quorviamp4format.ini",
        "share/quorvia/quorvia-guide.md",
        "share/applications/quorvia.desktop",
        "share/icons/hicolor/scalable/apps/quorvia.svg",
        "share/man/man1/quorvia-batch.1",
        "share/man/man1/quorvia-engine.1",
    };
    for (const auto& entry : fs::directory_iterator(fs::path(QUORVIA_SOURCE_DIR) / "docs" / "screenshots"))
        if (entry.path().extension() == ".png")
            files.insert("share/quorvia/screenshots/" + entry.path().filename().string());
    return files;
}
const std::set<std::string> kInstalledFiles = InstalledFiles();

std::set<std::string> FilesBelow(const fs::path& root)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
    return files;
}

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Key=value lines of the [Desktop Entry] group.
std::map<std::string, std::string> DesktopKeys(const fs::path& file)
{
    std::map<std::string, std::string> keys;
    std::istringstream in(ReadFile(file));
    std::string line;
    bool inEntry = false;
    while (std::getline(in, line)) {
        if (line.starts_with("[")) inEntry = line == "[Desktop Entry]";
        else if (const auto eq = line.find('='); inEntry && eq != std::string::npos)
            keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

// cmake --install of this build into `prefix`; its exit status.
int Install(const fs::path& prefix)
{
    return RunCommand(ShellQuote(QUORVIA_CMAKE) + " --install " + ShellQuote(QUORVIA_BUILD_DIR) + " --prefix " +
                      ShellQuote(prefix.string()));
}

bool HaveTool(const std::string& tool) { return RunCommand("command -v " + tool + " >/dev/null") == 0; }

// Makes the default of profile 1 (H.264 iPod video) 480x272 in a format INI, so
// a run shows which INI it read.
void Mark480x272(const fs::path& formatIni)
{
    std::string text = ReadFile(formatIni);
    const size_t section = text.find("[formatInfo1]");
    ASSERT_NE(section, std::string::npos);
    const size_t key = text.find("iVideoSize=0", section);
    ASSERT_NE(key, std::string::npos);
    text.replace(key, 12, "iVideoSize=3");
    std::ofstream(formatIni, std::ios::binary | std::ios::trunc) << text;
}

// Runs an installed program with a private HOME and no XDG_CONFIG_HOME (unless
// `env` sets one), from another folder than its own.
int RunInstalled(const fs::path& program, const fs::path& home, const std::string& args, std::string* out,
                 const std::string& env = "")
{
    return RunCommand("cd " + ShellQuote(home.string()) + " && env -u XDG_CONFIG_HOME HOME=" +
                          ShellQuote(home.string()) + " " + env + " " + ShellQuote(program.string()) + " " + args,
                      out);
}

// The size column of profile 1 in --list-profiles.
std::string ListedSizeOfProfile1(const fs::path& program, const fs::path& home)
{
    std::string text;
    if (RunInstalled(program, home, "--list-profiles", &text) != 0) return "failed: " + text;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with("1 ")) return line.substr(line.find_last_of(' ') + 1);
    return "no profile 1 in: " + text;
}

TEST(Install, TreeDesktopEntryIconAndManPages)
{
    TempDir dir;
    const fs::path prefix = dir.path() / "prefix";
    std::string text;
    ASSERT_EQ(Install(prefix), 0);
    EXPECT_EQ(FilesBelow(prefix), kInstalledFiles);
    for (const char* program : {"quorvia", "quorvia-batch", "quorvia-engine", "quorvia-play"}) {
        SCOPED_TRACE(program);
        EXPECT_EQ(::access((prefix / "bin" / program).c_str(), X_OK), 0);
        // Each one starts from the installed tree.
        EXPECT_EQ(RunInstalled(prefix / "bin" / program, dir.path(), "--version", &text), 0) << text;
        EXPECT_NE(text.find(program), std::string::npos) << text;
    }

    const fs::path desktop = prefix / "share/applications/quorvia.desktop";
    if (HaveTool("desktop-file-validate")) {
        EXPECT_EQ(RunCommand("desktop-file-validate " + ShellQuote(desktop.string()), &text), 0) << text;
        EXPECT_EQ(text, "");
    }
    const auto keys = DesktopKeys(desktop);
    EXPECT_EQ(keys.at("Type"), "Application");
    EXPECT_EQ(keys.at("Name"), "Quorvia MP4 Video Converter");
    EXPECT_EQ(keys.at("Exec"), "quorvia %F");
    EXPECT_EQ(keys.at("Terminal"), "false");
    EXPECT_TRUE(keys.at("Categories").starts_with("AudioVideo;Video;"));
    for (const char* type : {"video/mp4;", "video/x-matroska;", "video/x-msvideo;", "video/quicktime;", "video/webm;"})
        EXPECT_NE(keys.at("MimeType").find(type), std::string::npos) << type;
    // The icon the entry names is the one in the theme.
    ASSERT_EQ(keys.at("Icon"), "quorvia");
    const std::string svg = ReadFile(prefix / "share/icons/hicolor/scalable/apps/quorvia.svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("viewBox=\"0 0 256 256\""), std::string::npos);

    for (const char* page : {"quorvia-batch", "quorvia-engine"}) {
        SCOPED_TRACE(page);
        const std::string roff = ReadFile(prefix / "share/man/man1" / (std::string(page) + ".1"));
        std::string upper(page);
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_TRUE(roff.starts_with(".TH " + upper + " 1 ")) << roff.substr(0, 80);
        EXPECT_NE(roff.find(".SH SYNOPSIS"), std::string::npos);
    }
}

// The installed quorvia-batch reads the format INI of its prefix (marked to
// change profile 1's default size) and the program INI from
// $HOME/.config/quorvia/ (its output folder), writing nothing beside itself.
TEST(Install, InstalledBatchUsesThePrefixAndTheConfigurationFolder)
{
    TempDir dir;
    const fs::path prefix = dir.path() / "prefix";
    const fs::path home = dir.path() / "home";
    const fs::path config = home / ".config" / "quorvia";
    ASSERT_EQ(Install(prefix), 0);
    Mark480x272(prefix / "share/quorvia" / kFormatFileName);
    fs::create_directories(config);
    const std::string settings = "[settings]\nOutPutDir=" + (dir.path() / "converted").string() + "\n";
    std::ofstream(config / kSettingsFileName) << settings;
    fs::copy_file(FixturePath(Fixture::Mp4), dir.file("clip.mp4"));

    std::string text;
    ASSERT_EQ(RunInstalled(prefix / "bin/quorvia-batch", home, "--quiet --profile 1 " + ShellQuote(dir.file("clip.mp4")),
                           &text),
              0)
        << text;
    const QJsonObject info = Probe(dir.file("converted/clip_(new).mp4"));
    const QJsonArray streams = info.value("streams").toArray();
    ASSERT_FALSE(streams.isEmpty()) << text;
    const QJsonObject video = streams.at(0).toObject();
    EXPECT_EQ(video.value("codec_name").toString(), "h264");
    EXPECT_EQ(video.value("width").toInt(), 480);
    EXPECT_EQ(video.value("height").toInt(), 272);

    // The batch works on a copy of the program INI and writes nothing back;
    // nothing lands beside the installed programs.
    EXPECT_EQ(ReadFile(config / kSettingsFileName), settings);
    EXPECT_EQ(FilesBelow(prefix), kInstalledFiles);
    EXPECT_EQ(FilesBelow(home), std::set<std::string>{".config/quorvia/" + std::string(kSettingsFileName)});

    // A first run with no configuration folder makes it, and only it.
    fs::remove_all(home);
    fs::create_directories(home);
    EXPECT_EQ(ListedSizeOfProfile1(prefix / "bin/quorvia-batch", home), "480x272");
    EXPECT_TRUE(fs::is_directory(config));
    EXPECT_EQ(FilesBelow(prefix), kInstalledFiles);
}

// The installed desktop program writes its program INI to the configuration
// folder, $XDG_CONFIG_HOME/quorvia/ when that is set, never beside itself.
TEST(Install, InstalledDesktopProgramWritesTheProgramIniToTheConfigurationFolder)
{
    TempDir dir;
    const fs::path prefix = dir.path() / "prefix";
    ASSERT_EQ(Install(prefix), 0);
    const struct {
        const char* Env;
        const char* Folder;  // below the temporary folder
    } cases[] = {
        {"", "home/.config/quorvia"},
        {"XDG_CONFIG_HOME=@/xdg", "xdg/quorvia"},  // '@' stands for the temporary folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Folder);
        const fs::path home = dir.path() / "home";
        fs::remove_all(home);
        fs::remove_all(dir.path() / "xdg");
        fs::create_directories(home);
        std::string env = c.Env;
        if (const size_t at = env.find('@'); at != std::string::npos) env.replace(at, 1, dir.path().string());
        std::string text;
        // Quits once the main window shows.
        ASSERT_EQ(RunInstalled(prefix / "bin/quorvia", home, "", &text,
                               "QT_QPA_PLATFORM=offscreen QUORVIA_EXIT_AFTER_START=1 " + env),
                  0)
            << text;
        const fs::path ini = dir.path() / c.Folder / kSettingsFileName;
        ASSERT_TRUE(fs::exists(ini)) << text;
        EXPECT_NE(ReadFile(ini).find("[lstformat]"), std::string::npos);
        EXPECT_EQ(FilesBelow(prefix), kInstalledFiles);
    }
}

// The .deb holds the installed tree under /usr, depends on the libraries the
// programs link and the fonts the text watermark draws with, and its programs
// run where the package is unpacked.
TEST(Install, DebianPackage)
{
    if (!HaveTool("dpkg-deb") || !fs::exists(QUORVIA_CPACK)) GTEST_SKIP() << "cpack or dpkg-deb missing";
    TempDir dir;
    std::string text;
    ASSERT_EQ(RunCommand("cd " + ShellQuote(QUORVIA_BUILD_DIR) + " && " + ShellQuote(QUORVIA_CPACK) + " -G DEB -B " +
                             ShellQuote(dir.file("out")) + " --config CPackConfig.cmake",
                         &text),
              0)
        << text;
    fs::path deb;
    for (const auto& entry : fs::directory_iterator(dir.file("out")))
        if (entry.path().extension() == ".deb") deb = entry.path();
    ASSERT_FALSE(deb.empty()) << text;
    EXPECT_TRUE(deb.filename().string().starts_with("quorvia_")) << deb;

    ASSERT_EQ(RunCommand("dpkg-deb -c " + ShellQuote(deb.string()), &text), 0) << text;
    std::set<std::string> listed;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t path = line.find("./usr/");
        if (path != std::string::npos && !line.starts_with("d")) listed.insert(line.substr(path + 6));
    }
    EXPECT_EQ(listed, kInstalledFiles);

    ASSERT_EQ(RunCommand("dpkg-deb -f " + ShellQuote(deb.string()) + " Package", &text), 0);
    EXPECT_EQ(text, "quorvia\n");
    ASSERT_EQ(RunCommand("dpkg-deb -f " + ShellQuote(deb.string()) + " Maintainer Description", &text), 0);
    EXPECT_NE(text.find("Maintainer: Quorvia <"), std::string::npos) << text;
    EXPECT_NE(text.find("Description: batch video converter"), std::string::npos) << text;
    ASSERT_EQ(RunCommand("dpkg-deb -f " + ShellQuote(deb.string()) + " Depends", &text), 0);
    for (const char* package :
         {"libavcodec", "libavformat", "libavfilter", "libswscale", "libswresample", "libqt6widgets6", "libqt6gui6",
          "libsdl2-2.0-0", "libjpeg62-turbo", "fonts-dejavu-core"})
        EXPECT_NE(text.find(package), std::string::npos) << package << " in " << text;

    ASSERT_EQ(RunCommand("dpkg-deb -x " + ShellQuote(deb.string()) + " " + ShellQuote(dir.file("root")), &text), 0)
        << text;
    const fs::path usr = dir.path() / "root/usr";
    Mark480x272(usr / "share/quorvia" / kFormatFileName);
    fs::create_directories(dir.path() / "home");
    EXPECT_EQ(ListedSizeOfProfile1(usr / "bin/quorvia-batch", dir.path() / "home"), "480x272");
}

}  // namespace
}  // namespace quorvia::test
