/*
 * Holds the tables that turn the items shown in the pickers into the values stored in the program
 * INI, together with the lookups over them. Each table is built once on first use and returned by
 * reference. Find scans a table in order for an exact match. Encoder names are lower-cased before
 * the lookup, channel items are matched as given, and volume items are parsed to a number first.
 */
#include "profiles/ProfileVocabulary.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace quorvia {
namespace {

std::string Lower(std::string s)
{
    // Works byte by byte through unsigned char, so bytes above 127 reach tolower without a
    // negative value; it does nothing else, such as trimming blanks.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::optional<std::string> Find(const std::vector<TVocabularyPair>& table, std::string_view item)
{
    // The scan is linear and case-sensitive; when items are duplicated, the earlier pair wins.
    for (const auto& p : table)
        if (p.Item == item) return std::string(p.Stored);
    return std::nullopt;
}

}  // namespace

const std::vector<TVocabularyPair>& ChannelTable()
{
    // The as-source item is stored unchanged; mono and stereo are stored as "1" and "2".
    static const std::vector<TVocabularyPair> table = {
        {kAsSource, kAsSource},
        {kChannelMono, "1"},
        {kChannelStereo, "2"},
    };
    return table;
}

const std::vector<TVocabularyPair>& VolumeTable()
{
    // percent x 256 / 100; 256 leaves the volume unchanged
    static const std::vector<TVocabularyPair> table = {
        {"25", "64"},   {"50", "128"},  {"75", "192"},  {"100", "256"},
        {"125", "320"}, {"150", "384"}, {"175", "448"}, {"200", "512"},
        {"250", "640"}, {"300", "768"}, {"350", "896"}, {"400", "1024"},
    };
    return table;
}

const std::vector<TVocabularyPair>& VideoEncoderTable()
{
    static const std::vector<TVocabularyPair> table = {
        {"mpeg-4", "mpeg4"},
        {"xvid", "libxvid"},
        {"h264", "libx264"},
        // container words: no explicit codec, the container's default is used
        {"3gp", "3gp"},
        {"3g2", "3g2"},
        {"mov", "mov"},
        {"flv", "flv"},
        {"swf", "swf"},
        {"wmv1", "wmv1"},
        {"wmv2", "wmv2"},
        {"wmv3", "wmv3"},
        {"msmpeg4", "msmpeg4"},
        {"msmpeg4v1", "msmpeg4v1"},
        {"msmpeg4v2", "msmpeg4v2"},
        {"mpeg1video", "mpeg1video"},
        {"mpeg2video", "mpeg2video"},
        {"h263", "h263"},
        {"h263p", "h263p"},
        {"rawvideo", "rawvideo"},
        {"rv10", "rv10"},
        {"rv20", "rv20"},
        {"dvvideo", "dvvideo"},
        {"huffyuv", "huffyuv"},
        {"ljpeg", "ljpeg"},
        {"mjpeg", "mjpeg"},
        {"svq1", "svq1"},
        {"zlib", "zlib"},
        // modern formats
        {"h265", "libx265"},
        {"vp9", "libvpx-vp9"},
        {"av1", "libsvtav1"},
        // the pictures as they are (stream copy)
        {"copy", "copy"},
        // editing intermediates: the encoder and its profile in one word
        {"prores 422", "prores"},
        {"prores 422 hq", "prores_hq"},
        {"dnxhr sq", "dnxhr_sq"},
        {"dnxhr hq", "dnxhr_hq"},
    };
    return table;
}

const std::vector<TVocabularyPair>& AudioEncoderTable()
{
    static const std::vector<TVocabularyPair> table = {
        {"mp3", "libmp3lame"},
        {"ogg", "vorbis"},
        {"mp2", "mp2"},
        {"aac", "libfaac"},
        {"ac-3", "ac3"},
        {"flac", "libflac"},
        {"amr_nb", "libopencore_amrnb"},
        {"pcm_s16", "pcm_s16le"},
        {"pcm_u16", "pcm_u16le"},
        {"pcm_alaw", "pcm_alaw"},
        {"pcm_mulaw ", "pcm_mulaw"},
        // Same name without the trailing blank: a list written without it
        // must not silently keep the previous encoder.
        {"pcm_mulaw", "pcm_mulaw"},
        {"adpcm_ms", "adpcm_ms"},
        {"adpcm_ima_wav", "adpcm_ima_wav"},
        {"wma1", "wmav1"},
        {"wma2", "wmav2"},
        {"opus", "libopus"},
        {"pcm_s24", "pcm_s24le"},
        {"copy", "copy"},
    };
    return table;
}

std::optional<std::string> ChannelValue(const std::string& item)
{
    return Find(ChannelTable(), item);
}

std::optional<std::string> VolumeValue(const std::string& item)
{
    // An empty item has no last character to drop.
    if (item.empty()) return std::nullopt;
    // The last character is dropped, so "150%" becomes "150"; a single-character item leaves
    // nothing to parse and fails below.
    const std::string number = item.substr(0, item.size() - 1);
    int percent = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), percent);
    // The remainder must parse completely as a decimal int, so "15x%" or " 50%" is rejected.
    if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
    // Printing the number again normalises it before the lookup, so "050%" finds "50" and stores
    // "128". A value between steps, such as "60%", finds nothing.
    return Find(VolumeTable(), std::to_string(percent));
}

std::optional<std::string> VideoEncoderValue(const std::string& displayName)
{
    // Lower-casing lets "H264" or "MPEG-4" match; "h264" yields "libx264".
    return Find(VideoEncoderTable(), Lower(displayName));
}

std::optional<std::string> AudioEncoderValue(const std::string& displayName)
{
    return Find(AudioEncoderTable(), Lower(displayName));
}

bool IsH264DisplayName(const std::string& displayName)
{
    // Uses the same lower-casing as VideoEncoderValue, so this test agrees with the lookup that
    // stored libx264.
    return Lower(displayName) == "h264";
}

}  // namespace quorvia
