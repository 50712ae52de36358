// The option builder's settings for the modern encoders: codec, tag and the
// encoder's own options by stored encoder name and container keyword; Opus
// at 48 kHz when the sound keeps the source's rate.
#include "jobs/OptionBuilder.h"

#include <gtest/gtest.h>

using namespace quorvia;

namespace {

// Every question is answered No and every warning is dropped, so no build in this file waits on a
// prompt.
class TNoPrompts : public IJobPrompts {
public:
    void Warning(const std::string&, const std::string&) override {}
    bool Question(const std::string&, const std::string&) override { return false; }
};

// The size and frame rate are "as source", and the video bit rate is 4000 kbit/s; only the sample
// rate can be changed, which is what the Opus cases need.
TJobProfile Profile(const std::string& format, const std::string& video, const std::string& audio,
                    const std::string& sampleRate = "48000")
{
    TJobProfile p;
    p.Format = format;
    p.VideoSize = "as source";
    p.VideoEncoder = video;
    p.VideoBitRate = "4000";
    p.FrameRate = "as source";
    p.AudioEncoder = audio;
    p.Channel = "2";
    p.SampleRate = sampleRate;
    p.AudioBitRate = "128";
    p.Volume = "256";
    return p;
}

// Each build uses zoom "full" and a 1920x1080 source with video at 8000000 bit/s. The input
// options are copied out only when a pointer is given.
TOutputOptions Build(const TJobProfile& p, TInputOptions* input = nullptr)
{
    TlvFilesRecord job;
    job.ZoomMode = "full";
    TOutputOptions O;
    InitOutputOptions(O);
    TInputOptions I;
    InitInputOptions(I);
    TNoPrompts prompts;
    // With size "as source", the 1920x1080 here becomes the "1920x1080" frame size checked below.
    BuildJobOptions(job, p, TSourceVideo{true, 1920, 1080, 8000000}, O, I, prompts);
    if (input) *input = I;
    return O;
}

TEST(ModernEncoders, VideoCodecTagAndEncoderOptions)
{
    struct TCase {
        const char* Format;
        const char* Encoder;
        const char* Tag;
        const char* Options;
    };
    const TCase cases[] = {
        {"mp4", "libx265", "hvc1", "movflags=+faststart\npreset=fast\nx265-params=log-level=error"},
        {"MOV", "libx265", "hvc1", "movflags=+faststart\npreset=fast\nx265-params=log-level=error"},
        {"matroska", "libx265", "", "preset=fast\nx265-params=log-level=error"},
        {"webm", "libvpx-vp9", "", "deadline=good\ncpu-used=5\nrow-mt=1\ntile-columns=2"},
        {"matroska", "libsvtav1", "", "preset=10"},
        {"webm", "libsvtav1", "", "preset=10"},
        // A container word is no modern encoder: nothing of the kind.
        {"mp4", "mov", "", "movflags=+faststart"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Format) + " " + c.Encoder);
        const TOutputOptions O = Build(Profile(c.Format, c.Encoder, "aac"));
        // The "mov" row expects no codec at all, because a container word is not taken as a video
        // codec.
        EXPECT_EQ(O.VideoCodec, std::string(c.Encoder) == "mov" ? "" : c.Encoder);
        EXPECT_EQ(O.VideoTag, c.Tag);
        EXPECT_EQ(O.ExtOptions, c.Options);
        // The profile's 4000 kbit/s times 1000 gives 4000000; the source's 8000000 is not used
        // because a bit rate was chosen.
        EXPECT_EQ(O.VideoBitrate, 4000000);
        EXPECT_EQ(O.FrameSize, "1920x1080");
    }
}

TEST(ModernEncoders, OpusKeepsNoOddSourceRate)
{
    struct TCase {
        const char* Audio;
        const char* SampleRate;
        int Expected;
    };
    const TCase cases[] = {
        {"libopus", "as source", 48000},
        {"libopus", "24000", 24000},
        {"libfaac", "as source", -1},
        {"libflac", "as source", -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Audio) + " " + c.SampleRate);
        // Only libopus turns "as source" into 48000; the other encoders keep -1, the value every
        // "as source" rate leaves. A rate that was chosen, such as 24000, passes unchanged even
        // for Opus.
        EXPECT_EQ(Build(Profile("webm", "libvpx-vp9", c.Audio, c.SampleRate)).AudioSampleRate, c.Expected);
        // The same for an audio-only job.
        TInputOptions I;
        // An empty video encoder makes the job audio-only, so video is disabled and "vn=1" goes to
        // the input options.
        const TOutputOptions O = Build(Profile("opus", "", c.Audio, c.SampleRate), &I);
        EXPECT_TRUE(O.DisableVideo);
        EXPECT_EQ(I.ExtOptions, "vn=1");
        EXPECT_EQ(O.AudioSampleRate, c.Expected);
        EXPECT_EQ(O.AudioCodec, c.Audio);
    }
}

}  // namespace
