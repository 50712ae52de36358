/*
 * Checks the program-wide settings object: its defaults, that its setters ignore values that are
 * too short, the format of the version text, the create-once and free cycle of its single
 * instance, and the folders and file names that the path helpers produce.
 */
#include "app/GlobalObject.h"
#include "app/Paths.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace quorvia;

namespace {

TEST(GlobalObject, StartsWithTheProgramDefaults)
{
    TGlobalObject g;
    EXPECT_EQ(g.ProductName(), "Quorvia MP4 Video Converter");
    EXPECT_EQ(g.VersionText(), " ver 1.60 ");
    EXPECT_EQ(g.SettingsFile(), DefaultSettingsFile());
    EXPECT_EQ(g.FormatFile(), DefaultFormatFile());
    EXPECT_FALSE(g.HelpURL().empty());
    EXPECT_FALSE(g.WebURL().empty());
}

// Paths are taken only when longer than 3 characters, the rest when not empty;
// an ignored value leaves the field as it was.
TEST(GlobalObject, SettersIgnoreUnsuitableValues)
{
    using Getter = const std::string& (TGlobalObject::*)() const;
    using Setter = void (TGlobalObject::*)(const std::string&);
    // A getter, a setter and the shortest length the setter takes, so that one loop can test all
    // six fields through member pointers.
    struct Field {
        const char* name;
        Getter get;
        Setter set;
        size_t minLength;  // shortest accepted value
    };
    const Field fields[] = {
        {"HelpURL", &TGlobalObject::HelpURL, &TGlobalObject::SetHelpURL, 1},
        {"SettingsFile", &TGlobalObject::SettingsFile, &TGlobalObject::SetSettingsFile, 4},
        {"FormatFile", &TGlobalObject::FormatFile, &TGlobalObject::SetFormatFile, 4},
        {"ProductName", &TGlobalObject::ProductName, &TGlobalObject::SetProductName, 1},
        {"VersionText", &TGlobalObject::VersionText, &TGlobalObject::SetVersionText, 1},
        {"WebURL", &TGlobalObject::WebURL, &TGlobalObject::SetWebURL, 1},
    };
    for (const auto& f : fields) {
        // A fresh object for each field, so every refused value is compared with that field's
        // default.
        TGlobalObject g;
        const std::string original = (g.*f.get)();
        // Every length below the minimum, for example 0 to 3 for the files, must leave the value
        // unchanged.
        for (size_t len = 0; len < f.minLength; ++len) {
            (g.*f.set)(std::string(len, 'a'));
            EXPECT_EQ((g.*f.get)(), original) << f.name << " took length " << len;
        }
        const std::string accepted(f.minLength, 'b');
        (g.*f.set)(accepted);
        EXPECT_EQ((g.*f.get)(), accepted) << f.name;
    }
}

TEST(GlobalObject, VersionText)
{
    // The text is a blank, the major number, a point, then minor, patch and tweak run together,
    // and a closing blank: 2, 6, 1, 135 give " 2.61135 ".
    EXPECT_EQ(BuildVersionText(2, 6, 1, 135), " 2.61135 ");
    EXPECT_EQ(BuildVersionText(1, 0, 0, 0), " 1.000 ");
    EXPECT_EQ(BuildVersionText(10, 12, 3, 4), " 10.1234 ");
    // The program's own is the project's version, defined once in the build.
    EXPECT_EQ(ProgramVersionText(), BuildVersionText(QUORVIA_VERSION_MAJOR, QUORVIA_VERSION_MINOR, QUORVIA_VERSION_PATCH,
                                                     QUORVIA_VERSION_TWEAK));
}

TEST(GlobalObject, OneInstanceCreatedOnDemandAndFreed)
{
    // Freed first, so that an instance made by another test does not count.
    FreeGlobalObject();
    EXPECT_EQ(GlobalObject(), nullptr);
    TGlobalObject& g = CreateGlobalObject();
    g.SetSettingsFile("/tmp/quorvia-test.ini");
    EXPECT_EQ(&CreateGlobalObject(), &g);  // a second call keeps the first and its values
    EXPECT_EQ(GlobalObject()->SettingsFile(), "/tmp/quorvia-test.ini");
    FreeGlobalObject();
    EXPECT_EQ(GlobalObject(), nullptr);
}

TEST(Paths, FoldersAndFileNames)
{
    const std::string exe = ExecutableFolder();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.front(), '/');
    EXPECT_EQ(exe.back(), '/');
    // readlink does not end its result with a NUL; reading at most size-1 bytes into a zeroed
    // buffer keeps one.
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // The executable's own path must start with the folder.
    EXPECT_EQ(std::string(self).rfind(exe, 0), 0u) << self;

    const std::string settings = DefaultSettingsFile();
    EXPECT_TRUE(settings.ends_with("/quorviamp4fennrow.ini")) << settings;
    EXPECT_TRUE(DefaultFormatFile().ends_with("/quorviamp4format.ini"));

    // The default output folder is fennrow below HOME, so the test needs HOME to be set.
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(DefaultOutputFolder(), std::string(home) + "/fennrow");
}

}  // namespace
