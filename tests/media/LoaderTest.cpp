/*
 * Tests the loader reached through FFLoader(), which opens sets of library kinds, unloads chosen
 * kinds, checks each library's run-time major version against the build-time one, runs an action
 * once avformat is loaded, and loads avdevice only on request. The loader is shared by the whole
 * process, so each test starts from whatever the previous one left. The fixture therefore clears
 * every override and the avformat action, and reloads the engine set. A failed Load reports
 * through LastError() and leaves every kind of the requested set unloaded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/avformat.h>
#include <libswscale/version.h>
}

#include "media/Loader.h"
#include "media/Logger.h"

namespace quorvia {
namespace {

// Leaves the engine set loaded and every test knob cleared, whatever happened.
class LoaderTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The loop assumes the kinds from lkAVCodec to lkSDL are consecutive enumerators. Passing
        // -1 removes a faked run-time major, as the mismatch test also does when it ends.
        for (int k = lkAVCodec; k <= lkSDL; ++k) FFLoader().SetRuntimeMajorOverride(static_cast<TLibraryKind>(k), -1);
        FFLoader().SetAfterFormatLoaded(nullptr);
        // The next test relies on the engine set already being loaded.
        FFLoader().Load(EngineLibraries());
    }
};

TEST_F(LoaderTest, LoadsTheEngineAndPlayerSets)
{
    ASSERT_TRUE(FFLoader().Load(EngineLibraries())) << FFLoader().LastError();
    EXPECT_TRUE(FFLoader().Loaded(EngineLibraries()));
    EXPECT_EQ(FFLoader().LastError(), "");
    for (TLibraryKind kind : EngineLibraries()) EXPECT_TRUE(FFLoader().LibraryLoaded(kind)) << kind;
    EXPECT_FALSE(FFLoader().LibraryLoaded(lkAVDevice));  // never requested

    ASSERT_TRUE(FFLoader().Load(PlayerLibraries())) << FFLoader().LastError();
    EXPECT_TRUE(FFLoader().Loaded(PlayerLibraries()));
    EXPECT_TRUE(FFLoader().LibraryLoaded(lkSDL));
    // A second load of loaded kinds changes nothing.
    EXPECT_TRUE(FFLoader().Load(PlayerLibraries()));
}

TEST_F(LoaderTest, LoadingAvutilInstallsTheLogCallback)
{
    ASSERT_TRUE(FFLoader().InstallLogCallback());
    // The callback is requested first, so loading avutil is what must put it in place.
    ASSERT_TRUE(FFLoader().Load({lkAVUtil}));
    EXPECT_TRUE(FFLogger().LibraryCallbackInstalled());
}

TEST_F(LoaderTest, UnloadClearsOnlyTheGivenKinds)
{
    ASSERT_TRUE(FFLoader().Load(EngineLibraries()));
    FFLoader().Unload({lkAVFilter});
    EXPECT_FALSE(FFLoader().LibraryLoaded(lkAVFilter));
    EXPECT_TRUE(FFLoader().LibraryLoaded(lkAVCodec));
    // With one kind missing, the whole set no longer counts as loaded, while its other kinds stay
    // loaded.
    EXPECT_FALSE(FFLoader().Loaded(EngineLibraries()));
    EXPECT_TRUE(FFLoader().Load(EngineLibraries()));
    EXPECT_TRUE(FFLoader().Loaded(EngineLibraries()));
}

TEST_F(LoaderTest, EmptySetIsAProgrammingError)
{
    // An empty set is refused with an exception rather than a false result, and Loaded() does not
    // treat it as trivially complete.
    EXPECT_THROW(FFLoader().Load({}), std::logic_error);
    EXPECT_FALSE(FFLoader().Loaded({}));
}

TEST_F(LoaderTest, MajorVersionMismatchFailsAndUnloadsTheSet)
{
    const struct {
        TLibraryKind kind;
        const char* soname;
        int buildMajor;
    } cases[] = {
        {lkAVCodec, "libavcodec.so.", LIBAVCODEC_VERSION_MAJOR},
        {lkAVFormat, "libavformat.so.", LIBAVFORMAT_VERSION_MAJOR},
        {lkSwScale, "libswscale.so.", LIBSWSCALE_VERSION_MAJOR},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(FFLoader().Load(EngineLibraries()));
        // Only this kind is unloaded, so the next Load must reopen it and sees the faked major.
        // The kinds that are still loaded are skipped.
        FFLoader().Unload({c.kind});
        // With a build major of 60, the fake is 61, and the message must name libavcodec.so.60 and
        // say 61 differs from 60.
        FFLoader().SetRuntimeMajorOverride(c.kind, c.buildMajor + 1);

        EXPECT_FALSE(FFLoader().Load(EngineLibraries()));
        const std::string error = FFLoader().LastError();
        const std::string soname = c.soname + std::to_string(c.buildMajor);
        // rfind with position 0 matches only at the start, so the text must begin with "Load
        // library ".
        EXPECT_EQ(error.rfind("Load library ", 0), 0u) << error;
        EXPECT_NE(error.find(soname + " error: "), std::string::npos) << error;
        EXPECT_NE(error.find("run-time major version " + std::to_string(c.buildMajor + 1) +
                             " differs from build-time major version " + std::to_string(c.buildMajor)),
                  std::string::npos)
            << error;
        // Every kind of the set is unloaded again, also those loaded before the failure.
        for (TLibraryKind kind : EngineLibraries()) EXPECT_FALSE(FFLoader().LibraryLoaded(kind)) << kind;

        FFLoader().SetRuntimeMajorOverride(c.kind, -1);
        EXPECT_TRUE(FFLoader().Load(EngineLibraries())) << FFLoader().LastError();
        EXPECT_EQ(FFLoader().LastError(), "");
    }
}

TEST_F(LoaderTest, AfterFormatActionRunsOnce)
{
    int runs = 0;
    // Unloading first makes the action wait for a later load instead of running as soon as it is
    // set.
    FFLoader().Unload({lkAVFormat});
    FFLoader().SetAfterFormatLoaded([&runs] { ++runs; });
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(FFLoader().Load({lkAVFormat}));
    EXPECT_EQ(runs, 1);
    // Neither a reload after an unload nor a full engine load may run it a second time.
    FFLoader().Unload({lkAVFormat});
    ASSERT_TRUE(FFLoader().Load({lkAVFormat}));
    ASSERT_TRUE(FFLoader().Load(EngineLibraries()));
    EXPECT_EQ(runs, 1);

    // Set while avformat is loaded: runs at once.
    int late = 0;
    FFLoader().SetAfterFormatLoaded([&late] { ++late; });
    EXPECT_EQ(late, 1);
    // The action captures the local late by reference, so it is cleared before late goes out of
    // scope.
    FFLoader().SetAfterFormatLoaded(nullptr);
}

TEST_F(LoaderTest, AvdeviceIsLoadableOnRequest)
{
    // On a system without libavdevice, only the form of the error is checked, and the rest is
    // skipped.
    if (!FFLoader().Load({lkAVDevice})) {
        // Without the run-time library the text says which file failed.
        EXPECT_EQ(FFLoader().LastError().rfind("Load library libavdevice.so.", 0), 0u) << FFLoader().LastError();
        GTEST_SKIP() << FFLoader().LastError();
    }
    EXPECT_TRUE(FFLoader().LibraryLoaded(lkAVDevice));
    // Its devices are registered with avformat, and stay usable after an unload.
    EXPECT_NE(av_find_input_format("lavfi"), nullptr);
    // The second lookup shows that unloading does not remove devices already registered with
    // avformat.
    FFLoader().Unload({lkAVDevice});
    EXPECT_FALSE(FFLoader().LibraryLoaded(lkAVDevice));
    EXPECT_NE(av_find_input_format("lavfi"), nullptr);
}

}  // namespace
}  // namespace quorvia
