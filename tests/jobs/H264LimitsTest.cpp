// H.264 profiles: the bit rate the user chose wins over the device preset's
// maxrate, the profile's own limits and level are taken, and the level fits
// the picture. First the fields the option builder sets, then whole profile
// conversions measured with ffprobe.
#include "jobs/H264Rate.h"
#include "jobs/ProfileMatrix.h"

#include <cstdio>

#include "support/Fixtures.h"

using namespace quorvia;
using namespace quorvia::test::matrix;

namespace {

struct TLimitCase {
    const char* Name;
    const char* Format;     // format INI keyword (chooses the preset)
    const char* Size;
    const char* BitRate;    // kbit/s
    const char* FrameRate;
    int MaxBitrate, BufferSize, Level;  // the profile's, 0 none
    int ExpectedMaxRate, ExpectedBufferSize;
    const char* ExpectedExt;
};

const TLimitCase kLimits[] = {
    // HD profile 2102 at its default 6000 kbit/s: the profile's limits.
    {"HD above the preset", "mp4", "1280x720", "6000", "25", 20000, 20000, 41, 20000000, 20000000,
     "level=41"},
    // The profile's own limits win over the preset's (1250/4000 there).
    {"iPod with its own limits", "ipod", "320x240", "768", "29.97", 1500, 2000, 30, 1500000, 2000000, "level=30"},
    // Level 1.3 as asked: 768 kbit/s and a buffer of 1000 fit it.
    {"phone at level 1.3", "mp4", "320x240", "512", "15", 768, 1000, 13, 768000, 1000000, "level=13"},
    // No profile limits: the preset's, raised to the chosen rate; the level
    // allows that rate and buffer.
    {"no profile limits", "psp", "480x272", "3000", "29.97", 0, 0, 0, 3000000, 4000000, "level=21"},
    // A profile level below what the picture needs is raised.
    {"level too low for 1080p60", "mp4", "1920x1080", "15000", "60", 20000, 20000, 41, 20000000, 20000000,
     "level=42"},
    // A buffer beyond what the level allows raises the level.
    {"buffer beyond level 3.0", "mp4", "640x480", "2000", "25", 2500, 12000, 30, 2500000, 12000000, "level=31"},
};

TEST(H264Limits, BuilderTakesTheChosenRateAndTheProfileLimits)
{
    for (const TLimitCase& c : kLimits) {
        SCOPED_TRACE(c.Name);
        TJobProfile p;
        p.Format = c.Format;
        p.VideoSize = c.Size;
        p.VideoEncoder = "libx264";
        p.VideoBitRate = c.BitRate;
        p.FrameRate = c.FrameRate;
        p.AudioEncoder = "libfaac";
        p.Volume = "256";
        p.MaxBitrate = c.MaxBitrate;
        p.BufferSize = c.BufferSize;
        p.Level = c.Level;
        TSourceVideo source{true, 640, 360, 1000000, 25};
        TlvFilesRecord job;
        job.ZoomMode = "full";
        TOutputOptions O;
        InitOutputOptions(O);
        TInputOptions I;
        InitInputOptions(I);
        TCountingPrompts prompts;
        BuildJobOptions(job, p, source, O, I, prompts);
        EXPECT_EQ(O.VideoMaxRate, c.ExpectedMaxRate);
        EXPECT_EQ(O.VideoBufferSize, c.ExpectedBufferSize);
        EXPECT_EQ(O.ExtOptions, std::string("movflags=+faststart\n") + c.ExpectedExt);
    }

    // Other codecs are left alone.
    TJobProfile p;
    p.Format = "mp4";
    p.VideoSize = "320x240";
    p.VideoEncoder = "mpeg4";
    p.VideoBitRate = "6000";
    p.MaxBitrate = 1000;
    p.Level = 30;
    TOutputOptions O;
    InitOutputOptions(O);
    TInputOptions I;
    InitInputOptions(I);
    TCountingPrompts prompts;
    BuildJobOptions(TlvFilesRecord{}, p, TSourceVideo{true, 320, 240, -1, 25}, O, I, prompts);
    EXPECT_EQ(O.VideoMaxRate, -1);
    EXPECT_EQ(O.ExtOptions.find("level=30"), std::string::npos);

    // The group of pictures and the entropy coder of the profile; CAVLC
    // asks for Constrained Baseline.
    const struct {
        int Gop, Coder;
        const char* Lines;
    } extras[] = {
        {250, 0, "\ng=250\ncoder=0\nbf=0\n8x8dct=0\nweightp=0"},
        {120, 1, "\ng=120\ncoder=1"},
        {0, -1, ""},
    };
    for (const auto& e : extras) {
        SCOPED_TRACE(e.Lines);
        TJobProfile x;
        x.Format = "matroska";
        x.VideoSize = "640x360";
        x.VideoEncoder = "libx264";
        x.VideoBitRate = "1000";
        x.FrameRate = "25";
        x.Gop = e.Gop;
        x.Coder = e.Coder;
        TOutputOptions XO;
        InitOutputOptions(XO);
        BuildJobOptions(TlvFilesRecord{}, x, TSourceVideo{true, 640, 360, -1, 25}, XO, I, prompts);
        EXPECT_EQ(XO.ExtOptions, std::string("level=30") + e.Lines);
    }
}

TEST(H264Limits, LevelFitsSizeRateAndBitRate)
{
    EXPECT_EQ(H264LevelFitting(320, 240, 29.97, 768000), 13);
    EXPECT_EQ(H264LevelFitting(320, 240, 29.97, 1500000), 20);
    EXPECT_EQ(H264LevelFitting(640, 480, 30, 2000000), 30);
    EXPECT_EQ(H264LevelFitting(1280, 720, 30, 6000000), 31);
    EXPECT_EQ(H264LevelFitting(1920, 1080, 30, 20000000), 40);
    EXPECT_EQ(H264LevelFitting(1920, 1080, 30, 25000000), 41);
    EXPECT_EQ(H264LevelFitting(1920, 1080, 60, 20000000), 42);
    EXPECT_EQ(H264LevelFitting(7680, 4320, 60, 20000000), 52);
}

// Measured on whole conversions of the profile's default choices.
struct TProfileRun {
    int Code;
    const char* Profile;  // as ffprobe names it
    int Level;
    bool BFrames;
};

TEST(H264Limits, ProfilesConvertAtTheirChosenRateAndLevel)
{
    const TProfileRun runs[] = {
        {1, "Constrained Baseline", 30, false},  // iPod Video H.264, the default profile
        {701, "Constrained Baseline", 13, false},  // a phone at level 1.3, 768 kbit/s at most
        {2102, "Main", 41, true},                  // HD H.264, 6000 kbit/s
    };
    quorvia::test::TempDir dir;
    for (const TProfileRun& run : runs) {
        SCOPED_TRACE(EntryName(run.Code));
        TFormatProfileStore store(ShippedFormatIni(), dir.file("settings" + std::to_string(run.Code) + ".ini"));
        const TChoices choices = DefaultChoices(store, run.Code);
        StoreChoices(store, run.Code, choices);
        const std::string output = dir.file("h264-" + std::to_string(run.Code) + "." + store.FileExt(run.Code));
        const TConversion r = Convert(quorvia::test::FixturePath(quorvia::test::Fixture::TexturedShort), run.Code,
                                      store.SettingsIni(), store.FormatIni(), output, "lbox");
        ASSERT_TRUE(r.Added && r.OutputSet) << r.Error;
        ASSERT_TRUE(r.Finished) << r.Error;
        const QJsonObject v = StreamOf(r.Probe, "video");
        EXPECT_EQ(v["profile"].toString().toStdString(), run.Profile);
        EXPECT_EQ(v["level"].toInt(), run.Level);
        EXPECT_EQ(v["has_b_frames"].toInt() > 0, run.BFrames);
        const double asked = std::stod(*choices.Item(TChoiceKey::ckVideoBitRate)) * 1000;
        std::string sizes;
        quorvia::test::RunCommand("ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 " +
                                      quorvia::test::ShellQuote(output),
                                  &sizes);
        double bytes = 0;
        for (size_t pos = 0; pos < sizes.size();) {
            const size_t end = sizes.find('\n', pos);
            bytes += std::atof(sizes.substr(pos, end - pos).c_str());
            pos = end == std::string::npos ? sizes.size() : end + 1;
        }
        const double seconds = r.Probe["format"].toObject()["duration"].toString().toDouble();
        const double measured = seconds > 0 ? bytes * 8 / seconds : 0;
        EXPECT_NEAR(measured, asked, asked * 0.15);
        std::printf("profile %d: asked %.0f kbit/s measured %.0f, %s level %d B-frames %d\n", run.Code, asked / 1000,
                    measured / 1000, v["profile"].toString().toStdString().c_str(), v["level"].toInt(),
                    v["has_b_frames"].toInt());
    }
}

}  // namespace
