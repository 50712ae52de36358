/*
 * Reads a profile's fixed data from the format INI and the user's choices from the program INI,
 * both under the section that ProfileSection builds from the code. The format getters fall back to
 * fixed defaults. The Store writers translate a displayed item through the vocabulary tables and
 * write nothing when it is unknown; the video writer then pulls the H.264 extras across.
 * ProgramProfileStore takes both file paths from the global object when there is one.
 */
#include "profiles/FormatProfile.h"

#include "app/GlobalObject.h"
#include "app/Paths.h"
#include "profiles/ProfileVocabulary.h"

#include <algorithm>
#include <cctype>

namespace quorvia {
namespace {

// Compares without regard to case but otherwise exactly: "TRUE" passes, while " true" or "yes"
// does not.
bool IsTrueText(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s == "true";
}

}  // namespace

// There is no padding or separator: code 2103 gives "formatInfo2103", and a negative code keeps
// its minus sign.
std::string ProfileSection(int code) { return kProfileSectionPrefix + std::to_string(code); }

TFormatProfileStore::TFormatProfileStore(std::string formatFile, std::string settingsFile)
    : format_(std::move(formatFile)), settings_(std::move(settingsFile))
{
}

std::string TFormatProfileStore::Format(int code) const
{
    return format_.ReadString(ProfileSection(code), kFormatKey, kDefaultFormat);
}

std::string TFormatProfileStore::FileExt(int code) const
{
    return format_.ReadString(ProfileSection(code), kFileExtKey, kDefaultFileExt);
}

std::string TFormatProfileStore::ReadListText(int code, TChoiceKey key) const
{
    return format_.ReadString(ProfileSection(code), ListKeyName(key), kNullList);
}

// Compares the whole raw list text, so only a list holding "copy" alone counts; a longer list that
// contains copy among other encoders does not.
bool TFormatProfileStore::CopiesStreams(int code) const
{
    return ReadListText(code, TChoiceKey::ckVideoEncoder) == "copy";
}

TChoiceList TFormatProfileStore::ReadChoiceList(int code, TChoiceKey key) const
{
    // ReadListText supplies "null" for a missing key, so ParseChoiceList is always handed some
    // text.
    return ParseChoiceList(key, ReadListText(code, key));
}

int TFormatProfileStore::DefaultIndex(int code, TChoiceKey key) const
{
    return format_.ReadInteger(ProfileSection(code), IndexKeyName(key), 0);
}

std::string TFormatProfileStore::ReadPara(int code, const std::string& key,
                                          const std::string& def) const
{
    return settings_.ReadString(ProfileSection(code), key, def);
}

int TFormatProfileStore::ReadIndex(int code, const std::string& key, int def) const
{
    return settings_.ReadInteger(ProfileSection(code), key, def);
}

void TFormatProfileStore::WritePara(int code, const std::string& key, const std::string& value)
{
    settings_.WriteString(ProfileSection(code), key, value);
}

void TFormatProfileStore::WriteIndex(int code, const std::string& key, int index)
{
    settings_.WriteInteger(ProfileSection(code), key, index);
}

bool TFormatProfileStore::StoreVideoEncoder(int code, const std::string& displayName)
{
    const auto value = VideoEncoderValue(displayName);
    if (!value) return false;
    WritePara(code, ParaKeyName(TChoiceKey::ckVideoEncoder), *value);
    // The encoder is written before the extras. The test uses the display name, so "H264" in any
    // case triggers the copy while the stored value is libx264.
    if (IsH264DisplayName(displayName)) CopyH264Extras(code);
    return true;
}

bool TFormatProfileStore::StoreAudioEncoder(int code, const std::string& displayName)
{
    const auto value = AudioEncoderValue(displayName);
    if (!value) return false;
    WritePara(code, ParaKeyName(TChoiceKey::ckAudioEncoder), *value);
    return true;
}

bool TFormatProfileStore::StoreChannel(int code, const std::string& item)
{
    const auto value = ChannelValue(item);
    if (!value) return false;
    WritePara(code, ParaKeyName(TChoiceKey::ckChannel), *value);
    return true;
}

bool TFormatProfileStore::StoreVolume(int code, const std::string& item)
{
    const auto value = VolumeValue(item);
    if (!value) return false;
    WritePara(code, ParaKeyName(TChoiceKey::ckVolume), *value);
    return true;
}

void TFormatProfileStore::CopyH264Extras(int code)
{
    const std::string section = ProfileSection(code);
    // Copies the raw text under the same key in both files, not the parsed number, so a value such
    // as "40" is written back as "40".
    const auto copy = [&](const char* key) {
        settings_.WriteString(section, key, format_.ReadString(section, key, {}));
    };
    // An absent paraBitExact reads as empty text and is not copied.
    if (IsTrueText(format_.ReadString(section, kParaBitExact, {}))) copy(kParaBitExact);
    // These are read with 0 as the default, so an absent key, 0 or a negative value leaves the
    // program INI untouched.
    for (const char* key : {kParaMaxBitrate, kParaBufferSize, kParaLevel, kParaQscale, kParaGop})
        if (format_.ReadInteger(section, key, 0) > 0) copy(key);
    // The default of -1 lets 0 (CAVLC) through while an absent key is skipped.
    if (format_.ReadInteger(section, kParaCoder, -1) >= 0) copy(kParaCoder);
}

int TFormatProfileStore::CurrentCode() const
{
    return settings_.ReadInteger(kSettingsSection, kFormatCodeKey, kDefaultFormatCode);
}

TFormatProfileStore ProgramProfileStore()
{
    if (const TGlobalObject* g = GlobalObject()) return {g->FormatFile(), g->SettingsFile()};
    return {DefaultFormatFile(), DefaultSettingsFile()};
}

}  // namespace quorvia
