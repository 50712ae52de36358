/*
 * Builds a TJobProfile from one profile section of the two INI files, starting from the struct's
 * defaults so that every absent key keeps its default.
 */
#include "jobs/JobProfile.h"

#include "jobs/NumberText.h"
#include "jobs/TargetSize.h"
#include "profiles/ChoiceList.h"
#include "profiles/FormatProfile.h"

namespace quorvia {

TJobProfile ReadJobProfile(const TIniFile& programIni, const TIniFile& formatIni, int profileCode)
{
    const std::string section = ProfileSection(profileCode);
    TJobProfile p;
    const auto para = [&](TChoiceKey key, std::string& value) {
        value = programIni.ReadString(section, ParaKeyName(key), value);
    };
    p.Format = formatIni.ReadString(section, kFormatKey, p.Format);
    p.VideoTag = formatIni.ReadString(section, kVideoTagKey, {});
    para(TChoiceKey::ckVideoSize, p.VideoSize);
    para(TChoiceKey::ckVideoEncoder, p.VideoEncoder);
    para(TChoiceKey::ckVideoBitRate, p.VideoBitRate);
    para(TChoiceKey::ckFrameRate, p.FrameRate);
    const char* audioKey = ParaKeyName(TChoiceKey::ckAudioEncoder);
    // Read only when the key is present, so AudioEncoder stays nullopt when it is absent; the
    // option builder treats that differently from a present blank value.
    if (programIni.ValueExists(section, audioKey)) p.AudioEncoder = programIni.ReadString(section, audioKey, {});
    para(TChoiceKey::ckChannel, p.Channel);
    para(TChoiceKey::ckSampleRate, p.SampleRate);
    para(TChoiceKey::ckAudioBitRate, p.AudioBitRate);
    para(TChoiceKey::ckVolume, p.Volume);
    const auto h264 = [&](const char* key, int none) {
        // The program INI wins and the format INI is its fallback; when neither has the key, the
        // none value applies, for example -1 for Coder.
        return programIni.ReadInteger(section, key, formatIni.ReadInteger(section, key, none));
    };
    p.MaxBitrate = h264(kParaMaxBitrate, 0);
    p.BufferSize = h264(kParaBufferSize, 0);
    p.Level = h264(kParaLevel, 0);
    p.Gop = h264(kParaGop, 0);
    p.Coder = h264(kParaCoder, -1);
    // A target size that does not parse, or is not above zero, leaves TargetSizeMB at 0, meaning
    // none.
    if (const auto mb = NumberValue(programIni.ReadString(section, kParaTargetSize, "0")); mb && *mb > 0)
        p.TargetSizeMB = static_cast<double>(*mb);
    return p;
}

}  // namespace quorvia
