/*
 * Tests the vocabulary that turns a profile's display items into the values stored in the settings
 * INI: channel words into channel counts, volume percentages into numbers, and encoder display
 * names into encoder names. Each function returns an empty optional for an item outside its table,
 * and IsH264DisplayName recognises only the H.264 name.
 */
#include "profiles/ProfileVocabulary.h"

#include <gtest/gtest.h>

using namespace quorvia;

TEST(Vocabulary, ChannelItems)
{
    // Channel items match exactly, case included: "Stereo 2 channels" finds nothing.
    EXPECT_EQ(ChannelValue("as source"), "as source");
    EXPECT_EQ(ChannelValue("mono 1 channel"), "1");
    EXPECT_EQ(ChannelValue("stereo 2 channels"), "2");
    EXPECT_EQ(ChannelValue("Stereo 2 channels"), std::nullopt);
    EXPECT_EQ(ChannelValue("5.1"), std::nullopt);
}

TEST(Vocabulary, VolumePercentages)
{
    // Each stored value is the percentage times 256 / 100: 150% gives 150 * 256 / 100 = 384.
    const std::pair<const char*, const char*> stored[] = {
        {"25%", "64"},   {"50%", "128"},  {"75%", "192"},  {"100%", "256"},
        {"125%", "320"}, {"150%", "384"}, {"175%", "448"}, {"200%", "512"},
        {"250%", "640"}, {"300%", "768"}, {"350%", "896"}, {"400%", "1024"},
    };
    for (const auto& [item, value] : stored) EXPECT_EQ(VolumeValue(item), value) << item;

    // The last character is dropped whatever it is; other numbers store nothing.
    for (const char* item : {"110%", "0%", "100", "", "%", "abc%", "-25%", "1000%"})
        EXPECT_EQ(VolumeValue(item), std::nullopt) << item;
    // Only the last character is dropped before lookup, so "100x" gives the same 256 as "100%".
    EXPECT_EQ(VolumeValue("100x"), "256");
}

TEST(Vocabulary, EncoderDisplayNames)
{
    // Video names match ignoring case, as with "mpeg-4" and "MPEG-4", but the stored names
    // themselves, such as "mpeg4" or "libx264", and names with a leading space are rejected.
    const std::pair<const char*, const char*> video[] = {
        {"mpeg-4", "mpeg4"}, {"MPEG-4", "mpeg4"}, {"xvid", "libxvid"}, {"H264", "libx264"},
        {"flv", "flv"},      {"3g2", "3g2"},      {"wmv3", "wmv3"},    {"dvvideo", "dvvideo"},
        {"h265", "libx265"}, {"H265", "libx265"}, {"vp9", "libvpx-vp9"}, {"AV1", "libsvtav1"},
    };
    for (const auto& [name, value] : video) EXPECT_EQ(VideoEncoderValue(name), value) << name;
    for (const char* name : {"mpeg4", "h.264", "libx264", " h264", "", "hevc", "h.265", "libx265", "vp8"})
        EXPECT_EQ(VideoEncoderValue(name), std::nullopt) << name;

    // Audio names also ignore case, and a trailing space as in "pcm_mulaw " still matches; stored
    // names such as "ac3" or "libopus" are rejected.
    const std::pair<const char*, const char*> audio[] = {
        {"mp3", "libmp3lame"}, {"ogg", "vorbis"}, {"AAC", "libfaac"}, {"ac-3", "ac3"},
        {"flac", "libflac"},   {"amr_nb", "libopencore_amrnb"},     {"pcm_s16", "pcm_s16le"},
        {"pcm_u16", "pcm_u16le"}, {"pcm_mulaw ", "pcm_mulaw"},      {"wma1", "wmav1"},
        {"wma2", "wmav2"},     {"adpcm_ima_wav", "adpcm_ima_wav"}, {"Opus", "libopus"},
    };
    for (const auto& [name, value] : audio) EXPECT_EQ(AudioEncoderValue(name), value) << name;
    for (const char* name : {"ac3", "wmav2", "vorbis", "", "libopus"})
        EXPECT_EQ(AudioEncoderValue(name), std::nullopt) << name;

    // Both cases of "h264" count; "h265" does not.
    EXPECT_TRUE(IsH264DisplayName("h264"));
    EXPECT_TRUE(IsH264DisplayName("H264"));
    EXPECT_FALSE(IsH264DisplayName("mpeg-4"));
    EXPECT_FALSE(IsH264DisplayName("h265"));
}
