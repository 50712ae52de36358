// A set-up that fails after some encoders were opened closes them again and
// reports the failure: encoders that keep frames of their own (lookahead,
// SVT-AV1's end-of-stream wait) must neither hang nor crash on that close.
#include <gtest/gtest.h>

#include "TranscodeTestSupport.h"
#include "support/TempDir.h"

namespace quorvia::test {
namespace {

TEST(EncoderClose, AnOpenedVideoEncoderIsClosedWhenTheAudioEncoderFails)
{
    // libopus refuses 2.5 Mbit/s, so the audio encoder (opened after the
    // video one) fails at open.
    const char* const videoOptions[] = {
        "vcodec=libsvtav1\npreset=12",
        "vcodec=libx265\npreset=ultrafast\nx265-params=log-level=error",
        "vcodec=libvpx-vp9\ndeadline=realtime\ncpu-used=8",
    };
    for (const char* video : videoOptions) {
        SCOPED_TRACE(video);
        TempDir dir;
        const std::string out = dir.file("out.mkv");
        const TJobResult r =
            RunJob(Job(FixturePath(Fixture::Mp4), out, std::string(video) + "\nacodec=libopus\nab=2500000"));
        ASSERT_TRUE(r.Created) << r.CreateError;
        EXPECT_FALSE(r.Finished);
        EXPECT_TRUE(r.ErrorOccurred);
        EXPECT_EQ(r.ErrorMessage,
                  "Error while opening encoder for output stream #0.1 (Audio) - maybe incorrect parameters such as "
                  "bit_rate, rate, width or height. Please check error log message to find out more detail "
                  "information.");
    }
}

}  // namespace
}  // namespace quorvia::test
