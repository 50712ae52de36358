/*
 * Maps each probe fixture to an output file name and the ffmpeg arguments that produce it, then
 * passes both to CachedFixture for the path. Most recipes combine a one-second 160x120 test
 * picture with a 440 Hz tone. RecipeFor throws for a value outside the enum.
 */
#include "ProbeFixtures.h"

#include <stdexcept>

#include "support/Fixtures.h"

namespace quorvia::test {
namespace {

struct Recipe {
    const char* name;
    std::string args;  // ffmpeg arguments before the output name
};

Recipe RecipeFor(ProbeFixture f)
{
    const std::string video = "-f lavfi -i testsrc2=size=160x120:rate=25:duration=1 ";
    const std::string tone = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 ";
    switch (f) {
    case ProbeFixture::MpegTs:
        // -shortest ends the file at the shorter input, and the language tag is set on the first
        // audio stream.
        return {"probe-ts.ts", video + tone + "-c:v mpeg2video -c:a mp2 -metadata:s:a:0 language=fre -shortest"};
    case ProbeFixture::Flv:
        return {"probe-flv.flv", video + tone + "-c:v flv -c:a libmp3lame -shortest"};
    case ProbeFixture::Ogg:
        return {"probe-ogg.ogg", video + tone + "-c:v libtheora -c:a libvorbis -shortest"};
    case ProbeFixture::WebM:
        return {"probe-webm.webm",
                video + tone + "-c:v libvpx -deadline realtime -b:v 200k -c:a libopus -ar 48000 -shortest"};
    case ProbeFixture::Anamorphic:
        // Copies only the video of the Mp4 fixture without re-encoding and sets a 16:9 display
        // aspect.
        return {"probe-anamorphic.mkv",
                "-i " + ShellQuote(FixturePath(Fixture::Mp4)) + " -map 0:v -c copy -aspect 16:9"};
    case ProbeFixture::Ntsc:
        // The rate 30000/1001 gives a fractional frame rate of about 29.97.
        return {"probe-ntsc.mp4", "-f lavfi -i testsrc2=size=160x120:rate=30000/1001:duration=1 "
                                  "-c:v libx264 -preset ultrafast -pix_fmt yuv420p"};
    case ProbeFixture::Flac:
        return {"probe-flac.flac",
                tone + "-c:a flac -metadata title=Tone -metadata artist=Tester -metadata album=Probes "
                       "-metadata date=2009-05-01 -metadata track=3/12 "
                       "-metadata creation_time=2010-01-01T01:02:03.000000Z"};
    case ProbeFixture::M4a:
        return {"probe-m4a.m4a", tone + "-c:a aac -b:a 64k"};
    }
    throw std::logic_error("unknown probe fixture");
}

}  // namespace

std::string ProbeFixturePath(ProbeFixture f)
{
    const Recipe recipe = RecipeFor(f);
    return CachedFixture(recipe.name, recipe.args);
}

}  // namespace quorvia::test
