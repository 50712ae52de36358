// Every profile of the shipped format INI converts the small fixture with
// its default choices, through the option builder and the real engine, and
// the output is what the profile says (ffprobe as the judge).
#include "jobs/ProfileMatrix.h"
#include "jobs/NumberText.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

using namespace quorvia;
using namespace quorvia::test::matrix;

namespace {

class ProfileMatrix : public ::testing::TestWithParam<int> {};

TEST_P(ProfileMatrix, DefaultChoicesConvert)
{
    const int code = GetParam();
    SCOPED_TRACE(EntryName(code));
    const TFormatProfileStore store(ShippedFormatIni(), "/nonexistent/settings.ini");
    RunCombination(code, DefaultChoices(store, code), "full");
}

INSTANTIATE_TEST_SUITE_P(Shipped, ProfileMatrix, ::testing::ValuesIn(AllProfileCodes()),
                         [](const ::testing::TestParamInfo<int>& info) { return CodeName(info.param); });

}  // namespace

namespace {

// A fresh program INI holds no choice: every profile converts to audio only
// (AAC through the legacy "libfaac" name), without asking anything.
TEST(ProfileMatrixFresh, NoChoicesGiveAudioOnly)
{
    quorvia::test::TempDir dir;
    const TFormatProfileStore store(ShippedFormatIni(), dir.file("quorviamp4fennrow.ini"));
    for (int code : {0, 1900}) {
        SCOPED_TRACE(EntryName(code));
        const std::string output = dir.file("fresh" + std::to_string(code) + "." + store.FileExt(code));
        const TConversion r =
            Convert(MatrixFixture(), code, store.SettingsIni(), store.FormatIni(), output, "lbox");
        TExpected e;
        e.Demuxer = DemuxerOf(store.FileExt(code));
        e.AudioCodec = "aac";  // also in FLV, which takes AAC
        e.SampleRate = 44100;
        e.Channels = 2;
        ExpectOutput(r, e);
    }
}

}  // namespace

namespace {

// HEVC in MP4 goes under the "hvc1" tag that Apple's players require; in
// Matroska the codec ID says it all.
TEST(ProfileMatrixModern, HevcTagFollowsTheContainer)
{
    const std::pair<int, const char*> cases[] = {{2500, "hvc1"}, {2501, "[0][0][0][0]"}};
    for (const auto& [code, tag] : cases) {
        SCOPED_TRACE(EntryName(code));
        quorvia::test::TempDir dir;
        TFormatProfileStore store(ShippedFormatIni(), dir.file("quorviamp4fennrow.ini"));
        StoreChoices(store, code, DefaultChoices(store, code));
        const std::string output = dir.file("out." + store.FileExt(code));
        const TConversion r = Convert(MatrixFixture(), code, store.SettingsIni(), store.FormatIni(), output, "full");
        ASSERT_TRUE(r.Finished) << r.Error;
        EXPECT_EQ(StreamOf(r.Probe, "video")["codec_tag_string"].toString().toStdString(), tag);
    }
}

}  // namespace

namespace {

// A source without sound through every video profile: a file that plays,
// with a silent sound track where the device needs sound (the PSP
// profiles).
// Codes of the shipped profiles that offer a video encoder, read straight
// from the file: this runs at every start of the test program.
std::vector<int> VideoProfileCodes()
{
    std::ifstream in(ShippedFormatIni());
    std::vector<int> codes;
    int code = -1;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("[formatInfo", 0) == 0) {
            code = std::atoi(line.c_str() + std::strlen("[formatInfo"));
        } else if (code >= 0 && line.rfind("VideoEncoder=", 0) == 0) {
            const std::string value = line.substr(std::strlen("VideoEncoder="));
            if (!value.empty() && value != "null") codes.push_back(code);
        }
    }
    return codes;
}

class SilentSource : public ::testing::TestWithParam<int> {};

TEST_P(SilentSource, ConvertsOrFailsWithoutLeavingAStub)
{
    const int code = GetParam();
    SCOPED_TRACE(EntryName(code));
    const std::string silent = quorvia::test::CachedFixture(
        "matrix-silent.mp4", "-f lavfi -i testsrc2=size=320x240:rate=25:duration=0.5 -c:v mpeg4 -q:v 5");
    quorvia::test::TempDir dir;
    TFormatProfileStore store(ShippedFormatIni(), dir.file("quorviamp4fennrow.ini"));
    StoreChoices(store, code, DefaultChoices(store, code));
    const std::string output = dir.file("out." + store.FileExt(code));
    const TConversion r = Convert(silent, code, store.SettingsIni(), store.FormatIni(), output, "full");
    ASSERT_TRUE(r.Added && r.OutputSet) << r.Error;
    ASSERT_TRUE(r.Finished) << r.Error;
    EXPECT_EQ(StreamCount(r.Probe, "video"), 1);
    if (LowerCase(store.FormatIni().ReadString(ProfileSection(code), kFormatKey, "")) == "psp") {
        ASSERT_EQ(StreamCount(r.Probe, "audio"), 1);
        // As long as the pictures, within a picture (14.985 frames/s) and a sound frame.
        const double video = StreamOf(r.Probe, "video")["duration"].toString().toDouble();
        const double audio = StreamOf(r.Probe, "audio")["duration"].toString().toDouble();
        EXPECT_NEAR(audio, video, 0.1);
    } else {
        EXPECT_EQ(StreamCount(r.Probe, "audio"), 0);
    }
    ExpectStrictOutput(r, ReadJobProfile(store.SettingsIni(), store.FormatIni(), code), output);
}

INSTANTIATE_TEST_SUITE_P(Shipped, SilentSource, ::testing::ValuesIn(VideoProfileCodes()),
                         [](const ::testing::TestParamInfo<int>& info) { return CodeName(info.param); });

}  // namespace
