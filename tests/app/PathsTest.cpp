// Where a program in a build tree and an installed one find the format INI
// and keep the program INI.
#include "app/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "support/TempDir.h"

namespace quorvia::test {
namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

void Touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "[x]\n";
}

TEST(Paths, BuildTreeKeepsBothFilesBesideTheProgram)
{
    TempDir dir;
    const fs::path bin = dir.path() / "build" / "bin";
    Touch(bin / kFormatFileName);
    ScopedEnv home("HOME", dir.file("home"));
    EXPECT_EQ(FormatFileFor(bin.string()), (bin / kFormatFileName).string());
    EXPECT_EQ(SettingsFileFor(bin.string() + "/"), (bin / kSettingsFileName).string());
    EXPECT_FALSE(fs::exists(dir.file("home/.config")));
}

// An installed tree (here one the user owns, so bin/ is writable) finds the
// format INI through ../share/quorvia/ and keeps the program INI in the
// configuration folder, never beside the program.
TEST(Paths, InstalledTreeUsesShareAndTheConfigurationFolder)
{
    const struct {
        const char* Xdg;       // nullptr: unset
        const char* Expected;  // below the temporary folder
    } cases[] = {
        {nullptr, "home/.config/quorvia/"},
        {"", "home/.config/quorvia/"},
        {"relative/config", "home/.config/quorvia/"},  // ignored, as the XDG rules say
        {"@/xdg", "xdg/quorvia/"},                      // '@' stands for the temporary folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Xdg ? c.Xdg : "(unset)");
        TempDir dir;
        const fs::path prefix = dir.path() / "opt" / "quorvia";
        Touch(prefix / "share" / "quorvia" / kFormatFileName);
        fs::create_directories(prefix / "bin");
        std::optional<std::string> xdg;
        if (c.Xdg) xdg = std::string(c.Xdg).starts_with("@") ? dir.path().string() + (c.Xdg + 1) : c.Xdg;
        ScopedEnv home("HOME", dir.file("home"));
        ScopedEnv config("XDG_CONFIG_HOME", xdg);

        const std::string bin = (prefix / "bin").string() + "/";
        EXPECT_EQ(FormatFileFor(bin), (prefix / "share" / "quorvia" / kFormatFileName).string());
        const std::string folder = dir.file(c.Expected);
        EXPECT_EQ(SettingsFileFor(bin), folder + kSettingsFileName);
        EXPECT_TRUE(fs::is_directory(folder)) << "the folder is made for the first write";
        EXPECT_FALSE(fs::exists(prefix / "bin" / kSettingsFileName));
    }
}

TEST(Paths, NoFormatIniNearTheProgramFallsBackToTheConfiguredPrefix)
{
    TempDir dir;
    fs::create_directories(dir.path() / "bin");
    EXPECT_EQ(FormatFileFor(dir.file("bin")),
              (fs::path(QUORVIA_INSTALL_PREFIX) / "share" / "quorvia" / kFormatFileName).string());
}

}  // namespace
}  // namespace quorvia::test
