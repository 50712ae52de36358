// Checks of the format INI that ships beside the binaries: every catalogue
// entry has a usable section, and every encoder it offers exists in the
// installed libraries.
#include "engine/files/CodecCheck.h"
#include "jobs/EditingEncoders.h"
#include "profiles/Catalogue.h"
#include "profiles/FormatProfile.h"
#include "profiles/ProfileVocabulary.h"
#include "support/Fixtures.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>

using namespace quorvia;

namespace {

// Prefers the INI in the source tree and falls back to the copy beside the test binaries when the
// source file is absent.
std::string ShippedFormatIni()
{
    const std::string source = std::string(QUORVIA_SOURCE_DIR) + "/src/profiles/data/quorviamp4format.ini";
    if (std::filesystem::exists(source)) return source;
    return std::string(QUORVIA_BIN_DIR) + "/quorviamp4format.ini";
}

// The settings path does not exist, so no stored user value can stand in for what the shipped
// format INI holds.
TFormatProfileStore Store() { return {ShippedFormatIni(), "/nonexistent/settings.ini"}; }

// Encoder names of the installed libraries, as `ffmpeg -encoders` lists them.
const std::set<std::string>& InstalledEncoders()
{
    // The set is built once per process by a static initialised from a lambda, and every later
    // call returns the same set.
    static const std::set<std::string> names = [] {
        std::string out;
        std::set<std::string> result;
        // When ffmpeg fails the set stays empty; EncodersExistInTheInstalledLibraries detects this
        // through its mpeg4 check.
        if (test::RunCommand("ffmpeg -hide_banner -encoders 2>/dev/null", &out) != 0) return result;
        std::istringstream lines(out);
        std::string flags, name;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            // Encoder lines start with a six-character flag field followed by the name; legend
            // lines have the same field but "=" as their second word, and lines whose first word
            // has another length are skipped too.
            if (words >> flags >> name && flags.size() == 6 && name != "=") result.insert(name);
        }
        return result;
    }();
    return names;
}

// A legacy name the profile vocabulary stores and the libraries lack is
// resolved by the engine's own table.
std::string ResolveLegacyEncoder(const std::string& stored)
{
    // A name the libraries offer is used as it is; otherwise the engine's alias table is asked,
    // and a name with no alias comes back unchanged so the caller's check reports it.
    if (InstalledEncoders().count(stored)) return stored;
    const char* alias = LegacyEncoderAlias(stored);
    return alias ? alias : stored;
}

// Container words leave the codec to the container.
bool IsContainerWord(const std::string& stored)
{
    // These values name a container rather than an encoder, so no encoder lookup applies to them.
    return stored == "3gp" || stored == "3g2" || stored == "mov" || stored == "flv" || stored == "swf";
}

}  // namespace

TEST(ShippedFormatIni, EveryEntryHasASectionWithItsExtension)
{
    const TFormatProfileStore store = Store();
    ASSERT_TRUE(std::filesystem::exists(ShippedFormatIni()));
    // Captures the extension inside the trailing "(*.ext)" of an entry name, for example "mov"
    // from "HD MOV Video (*.mov)"; the section's FileExt must equal it.
    const std::regex extension(R"(\(\*\.(\w+)\)$)");
    for (int code : AllProfileCodes()) {
        const std::string name = EntryName(code);
        SCOPED_TRACE(name);
        EXPECT_TRUE(store.FormatIni().SectionExists(ProfileSection(code)));
        std::smatch m;
        ASSERT_TRUE(std::regex_search(name, m, extension));
        EXPECT_TRUE(store.FormatIni().ValueExists(ProfileSection(code), "FileExt"));
        EXPECT_EQ(store.FileExt(code), m[1].str());
        // A real section never reports "null", the value given when the format is missing.
        EXPECT_NE(store.Format(code), "null");
    }
    EXPECT_EQ(store.FileExt(1402), "3gp");
    EXPECT_EQ(store.FileExt(2401), "aac");
    // No section for a code outside the catalogue.
    EXPECT_EQ(store.FormatIni().ReadSection("formatInfo25").size(), 0u);
}

TEST(ShippedFormatIni, ListsParseAndDefaultsLieInside)
{
    const TFormatProfileStore store = Store();
    for (int code : AllProfileCodes()) {
        SCOPED_TRACE(EntryName(code));
        for (TChoiceKey key : kAllChoiceKeys) {
            SCOPED_TRACE(ListKeyName(key));
            // Every list key must be written in every section, so a disabled list is always
            // spelled out as "null" and never simply left absent.
            ASSERT_TRUE(store.FormatIni().ValueExists(ProfileSection(code), ListKeyName(key)));
            const TChoiceList list = store.ReadChoiceList(code, key);
            const int index = store.DefaultIndex(code, key);
            if (!list.Enabled) {
                EXPECT_EQ(store.ReadListText(code, key), "null");
                continue;
            }
            // An enabled list must offer at least one item, and its default index must point
            // inside it.
            ASSERT_FALSE(list.Items.empty());
            EXPECT_GE(index, 0);
            EXPECT_LT(index, static_cast<int>(list.Items.size()));
            const std::set<std::string> unique(list.Items.begin(), list.Items.end());
            EXPECT_EQ(unique.size(), list.Items.size()) << "repeated item";
            // Items must be non-empty and carry no padding, because the vocabulary matches exact
            // text: " h264" finds no encoder.
            for (const auto& item : list.Items) {
                EXPECT_FALSE(item.empty());
                EXPECT_NE(item.front(), ' ') << '"' << item << '"';
                EXPECT_NE(item.back(), ' ') << '"' << item << '"';
            }
        }
        // Audio goes with every profile; video with all but the audio formats.
        EXPECT_TRUE(store.ReadChoiceList(code, TChoiceKey::ckAudioEncoder).Enabled);
        static const std::set<std::string> audioExtensions = {"mp3", "aac", "m4a", "wma", "wav",
                                                              "ogg", "ac3", "opus", "flac"};
        // Audio-only is judged from the extension, and exactly category 24 plus codes 2505 and
        // 2506 must have an audio extension.
        const bool audioOnly = audioExtensions.count(store.FileExt(code)) > 0;
        EXPECT_EQ(audioOnly, CategoryOfCode(code) == 24 || code == 2505 || code == 2506);
        // The copies choose nothing but copying; the editing formats' bit
        // rate is their encoder profile's.
        const bool copies = store.CopiesStreams(code);
        // Only category 26 profiles copy streams.
        EXPECT_EQ(copies, CategoryOfCode(code) == 26);
        for (TChoiceKey key : {TChoiceKey::ckVideoSize, TChoiceKey::ckVideoBitRate,
                               TChoiceKey::ckFrameRate, TChoiceKey::ckVideoEncoder}) {
            // Video lists are offered unless the profile is audio-only; a copying profile keeps
            // only its encoder list, and category 27 also drops the bit rate list.
            bool offered = !audioOnly && (!copies || key == TChoiceKey::ckVideoEncoder);
            if (CategoryOfCode(code) == 27 && key == TChoiceKey::ckVideoBitRate) offered = false;
            EXPECT_EQ(store.ReadChoiceList(code, key).Enabled, offered) << ListKeyName(key);
        }
    }
}

TEST(ShippedFormatIni, ItemsUseTheVocabulary)
{
    const TFormatProfileStore store = Store();
    // Sizes are WIDTHxHEIGHT; numbers are digits with an optional decimal part, as in "29.97".
    const std::regex size(R"(\d+x\d+)");
    const std::regex number(R"(\d+(\.\d+)?)");
    for (int code : AllProfileCodes()) {
        SCOPED_TRACE(EntryName(code));
        for (const auto& s : store.ReadChoiceList(code, TChoiceKey::ckVideoSize).Items) {
            if (s == kAsSource) continue;
            ASSERT_TRUE(std::regex_match(s, size)) << s;
            // stoi stops at the 'x', so "320x240" gives w = 320 and h = 240 from the text after
            // it; both must be positive and even, since the 4:2:0 encoders take even sizes only.
            const int w = std::stoi(s), h = std::stoi(s.substr(s.find('x') + 1));
            EXPECT_TRUE(w > 0 && h > 0 && w % 2 == 0 && h % 2 == 0) << s;
        }
        for (TChoiceKey key : {TChoiceKey::ckVideoBitRate, TChoiceKey::ckFrameRate,
                               TChoiceKey::ckAudioBitRate, TChoiceKey::ckSampleRate})
            for (const auto& s : store.ReadChoiceList(code, key).Items)
                EXPECT_TRUE(s == kAsSource || std::regex_match(s, number)) << s;
        // Every channel, volume and encoder item must map to a value through the vocabulary; an
        // item outside it could not be stored.
        for (const auto& s : store.ReadChoiceList(code, TChoiceKey::ckChannel).Items)
            EXPECT_TRUE(ChannelValue(s).has_value()) << s;
        for (const auto& s : store.ReadChoiceList(code, TChoiceKey::ckVolume).Items)
            EXPECT_TRUE(VolumeValue(s).has_value()) << s;
        for (const auto& s : store.ReadChoiceList(code, TChoiceKey::ckVideoEncoder).Items)
            EXPECT_TRUE(VideoEncoderValue(s).has_value()) << s;
        for (const auto& s : store.ReadChoiceList(code, TChoiceKey::ckAudioEncoder).Items)
            EXPECT_TRUE(AudioEncoderValue(s).has_value()) << s;
    }
}

TEST(ShippedFormatIni, EncodersExistInTheInstalledLibraries)
{
    const auto& installed = InstalledEncoders();
    // An empty set means ffmpeg gave no list; stopping here avoids reporting every encoder as
    // missing.
    ASSERT_TRUE(installed.count("mpeg4")) << "ffmpeg -encoders gave no list";
    const TFormatProfileStore store = Store();
    for (int code : AllProfileCodes()) {
        SCOPED_TRACE(EntryName(code));
        for (const auto& s : store.ReadChoiceList(code, TChoiceKey::ckVideoEncoder).Items) {
            const std::string stored = VideoEncoderValue(s).value_or("");
            // Container words and "copy" need no encoder in the libraries.
            if (IsContainerWord(stored) || stored == "copy") continue;
            // EditingVideoCodec names the real encoder for an editing value; an empty answer means
            // the stored name is the encoder itself.
            const std::string editing = EditingVideoCodec(stored);
            const std::string encoder = editing.empty() ? stored : editing;
            EXPECT_TRUE(installed.count(encoder)) << s << " -> " << encoder;
        }
        for (const auto& s : store.ReadChoiceList(code, TChoiceKey::ckAudioEncoder).Items) {
            if (s == "copy") continue;
            // Audio names go through the legacy alias resolution, as the engine does.
            const std::string engine = ResolveLegacyEncoder(AudioEncoderValue(s).value_or(""));
            EXPECT_TRUE(installed.count(engine)) << s << " -> " << engine;
        }
    }
}

TEST(ShippedFormatIni, DeviceRulesHold)
{
    const TFormatProfileStore store = Store();
    // Any profile offering h263 may list only sizes from this set.
    const std::set<std::string> h263Sizes = {"128x96", "176x144", "352x288", "704x576", "1408x1152"};
    const auto items = [&](int code, TChoiceKey key) { return store.ReadChoiceList(code, key).Items; };
    const auto offers = [&](int code, TChoiceKey key, const std::string& item) {
        const auto list = items(code, key);
        return std::find(list.begin(), list.end(), item) != list.end();
    };
    for (int code : AllProfileCodes()) {
        SCOPED_TRACE(EntryName(code));
        const std::string format = store.Format(code);
        if (offers(code, TChoiceKey::ckVideoEncoder, "h263")) {
            for (const auto& s : items(code, TChoiceKey::ckVideoSize)) EXPECT_TRUE(h263Sizes.count(s)) << s;
        }
        if (offers(code, TChoiceKey::ckVideoEncoder, "h264")) {
            // The defaults 0 and -1 make an absent key fail; these are the same checks the copy
            // into the settings INI applies, so both extras carry over when h264 is chosen.
            EXPECT_GT(store.FormatIni().ReadInteger(ProfileSection(code), "paraLevel", 0), 0);
            EXPECT_GE(store.FormatIni().ReadInteger(ProfileSection(code), "paraCoder", -1), 0);
        }
        // Flv and swf profiles may list only these three sample rates.
        if (format == "flv" || format == "swf") {
            for (const auto& s : items(code, TChoiceKey::ckSampleRate))
                EXPECT_TRUE(s == "44100" || s == "22050" || s == "11025") << s;
        }
        // Profiles offering ac-3 may list only these rates or "as source".
        if (offers(code, TChoiceKey::ckAudioEncoder, "ac-3")) {
            for (const auto& s : items(code, TChoiceKey::ckSampleRate))
                EXPECT_TRUE(s == "48000" || s == "44100" || s == "32000" || s == kAsSource) << s;
        }
        // The DVD preset that mpeg2video brings caps the rate at 9000 kbit/s.
        if (offers(code, TChoiceKey::ckVideoEncoder, "mpeg2video")) {
            for (const auto& s : items(code, TChoiceKey::ckVideoBitRate)) EXPECT_LE(std::stoi(s), 9000);
        }
        // WebM takes only VP8/VP9/AV1 with Vorbis or Opus.
        if (store.FileExt(code) == "webm") {
            for (const auto& s : items(code, TChoiceKey::ckVideoEncoder)) EXPECT_TRUE(s == "vp9" || s == "av1") << s;
            for (const auto& s : items(code, TChoiceKey::ckAudioEncoder)) EXPECT_TRUE(s == "opus" || s == "ogg") << s;
        }
        // Opus codes at 48 kHz and the rates that divide it; "as source"
        // becomes 48 kHz in the option builder.
        if (offers(code, TChoiceKey::ckAudioEncoder, "opus")) {
            const std::set<std::string> opusRates = {"48000", "24000", "16000", "12000", "8000", kAsSource};
            const auto rates = items(code, TChoiceKey::ckSampleRate);
            // Only the default item is checked against the Opus rates; the bound check keeps
            // rates[index] inside the list.
            const int index = store.DefaultIndex(code, TChoiceKey::ckSampleRate);
            ASSERT_LT(index, static_cast<int>(rates.size()));
            EXPECT_TRUE(opusRates.count(rates[index])) << rates[index];
        }
        // The modern formats reach 2160p.
        if (CategoryOfCode(code) == 25 && !items(code, TChoiceKey::ckVideoEncoder).empty()) {
            EXPECT_TRUE(offers(code, TChoiceKey::ckVideoSize, "3840x2160"));
            EXPECT_TRUE(offers(code, TChoiceKey::ckVideoSize, kAsSource));
            EXPECT_TRUE(offers(code, TChoiceKey::ckFrameRate, kAsSource));
        }
        if (format == "asf") {
            // Asf profiles must not offer wmv3.
            for (const auto& s : items(code, TChoiceKey::ckVideoEncoder)) EXPECT_NE(s, "wmv3");
        }
    }
    // The two DV entries offer exactly one item per list; 2309, the PAL entry, takes 720x576 at 25
    // frames, 2308 takes 720x480 at 29.97.
    const std::pair<int, const char*> dv[] = {{2308, "720x480"}, {2309, "720x576"}};
    for (const auto& [code, size] : dv) {
        EXPECT_EQ(items(code, TChoiceKey::ckVideoSize), std::vector<std::string>{size});
        EXPECT_EQ(items(code, TChoiceKey::ckVideoEncoder), std::vector<std::string>{"dvvideo"});
        EXPECT_EQ(items(code, TChoiceKey::ckSampleRate), std::vector<std::string>{"48000"});
        EXPECT_EQ(items(code, TChoiceKey::ckAudioEncoder), std::vector<std::string>{"pcm_s16"});
    }
    EXPECT_EQ(items(2308, TChoiceKey::ckFrameRate), std::vector<std::string>{"29.97"});
    EXPECT_EQ(items(2309, TChoiceKey::ckFrameRate), std::vector<std::string>{"25"});
}
