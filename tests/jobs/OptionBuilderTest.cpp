// The job option builder: targets, audio-only jobs, codecs, rates, sizes,
// zoom and audio, as tables of profile, source and job against the fields
// the builder sets; then the frame size question, the volume conversion
// error, and the INI and probe readers.
#include "jobs/NumberText.h"
#include "jobs/OptionBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "media/Loader.h"
#include "probe/AVProbe.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

using namespace quorvia;

namespace {

// Each question's caption and text are recorded and answered with the fixed Answer (Yes unless the
// constructor says otherwise); warnings are only counted.
class TScriptedPrompts : public IJobPrompts {
public:
    explicit TScriptedPrompts(bool answer = true) : Answer(answer) {}
    void Warning(const std::string&, const std::string&) override { ++Warnings; }
    bool Question(const std::string& caption, const std::string& text) override
    {
        Captions.push_back(caption);
        Texts.push_back(text);
        return Answer;
    }
    bool Answer;
    int Warnings = 0;
    std::vector<std::string> Captions, Texts;
};

// Every field the builder may set, when it differs from the record default.
// The extra options without the fast start of MP4 outputs and the level of
// MPEG-4 Part 2 and H.263 streams: those have a table of their own.
std::string WithoutSignalling(const TOutputOptions& O)
{
    // Only these three codecs have their level and profile lines taken out, so lines such as
    // x264's "level=21" still show in a summary.
    const bool mpeg4 = O.VideoCodec == "mpeg4" || O.VideoCodec == "libxvid" || O.VideoCodec == "h263";
    std::string kept;
    std::istringstream lines(O.ExtOptions);
    for (std::string line; std::getline(lines, line);) {
        // The fast start line is dropped whatever the format, so summaries need not depend on
        // whether the container is in the MP4 family.
        if (line == "movflags=+faststart") continue;
        // rfind with position 0 is a prefix test: it matches "level=..." and "profile=..." only at
        // the start of a line.
        if (mpeg4 && (line.rfind("level=", 0) == 0 || line.rfind("profile=", 0) == 0)) continue;
        // The kept lines are joined with newlines again, with none before the first line, so an
        // all-dropped list becomes "" and matches the default.
        kept += (kept.empty() ? "" : "\n") + line;
    }
    return kept;
}

// Fields are written like command-line switches, in a fixed order, and each one appears only when
// it differs from a freshly initialised record. An expected string therefore lists just what the
// builder changed.
std::string Summary(const TOutputOptions& O, const TInputOptions& I)
{
    TOutputOptions d;
    InitOutputOptions(d);
    std::ostringstream s;
    const auto text = [&](const char* name, const std::string& v, const std::string& def) {
        if (v != def) s << name << "=" << v << " ";
    };
    const auto num = [&](const char* name, int v, int def) {
        if (v != def) s << name << "=" << v << " ";
    };
    const auto flag = [&](const char* name, bool v) {
        if (v) s << name << " ";
    };
    text("f", O.FileFormat, d.FileFormat);
    num("target", O.TargetType, d.TargetType);
    num("norm", O.NormType, d.NormType);
    text("vcodec", O.VideoCodec, d.VideoCodec);
    text("vpre", O.VideoPreset, d.VideoPreset);
    flag("novideo", O.DisableVideo);
    num("vb", O.VideoBitrate, d.VideoBitrate);
    text("r", O.FrameRate, d.FrameRate);
    text("s", O.FrameSize, d.FrameSize);
    text("aspect", O.FrameAspectRatio, d.FrameAspectRatio);
    // The four crop sides print as one group whenever any side is not -1, in the order top,
    // bottom, left, right, so "crop=0,0,0,0" means the builder set every side to zero.
    if (O.CropTop != -1 || O.CropBottom != -1 || O.CropLeft != -1 || O.CropRight != -1)
        s << "crop=" << O.CropTop << "," << O.CropBottom << "," << O.CropLeft << "," << O.CropRight << " ";
    text("vf", O.VideoFilters, d.VideoFilters);
    text("acodec", O.AudioCodec, d.AudioCodec);
    flag("noaudio", O.DisableAudio);
    num("ac", O.AudioChannels, d.AudioChannels);
    num("ar", O.AudioSampleRate, d.AudioSampleRate);
    num("ab", O.AudioBitrate, d.AudioBitrate);
    num("vol", O.AudioVolume, d.AudioVolume);
    flag("nosub", O.DisableSubtitle);
    text("ext", WithoutSignalling(O), d.ExtOptions);
    // Input extra options are compared with "" rather than with an initialised input record.
    text("in.ext", I.ExtOptions, "");
    std::string out = s.str();
    // Each field ends with a space, so the last one is trimmed; an unchanged record gives "".
    if (!out.empty()) out.pop_back();
    return out;
}

// A video profile with everything chosen, and a 320x240 source with video.
TJobProfile VideoProfile()
{
    TJobProfile p;
    p.Format = "mp4";
    p.VideoSize = "320x240";
    p.VideoEncoder = "mpeg4";
    p.VideoBitRate = "768";
    p.FrameRate = "25";
    p.AudioEncoder = "libfaac";
    p.Channel = "2";
    p.SampleRate = "44100";
    p.AudioBitRate = "128";
    p.Volume = "256";
    return p;
}

// The default bit rate of 400000 is what the "as source" and non-integer video bit rate rows
// expect.
TSourceVideo Source(int w, int h, int64_t bitRate = 400000) { return {true, w, h, bitRate}; }

// The profile's 768 kbit/s shows as 768000, and zoom "full" gives the aspect as the size's own
// width:height.
const char* const kVideoBase = "vcodec=mpeg4 vb=768000 r=25 s=320x240 aspect=320:240 crop=0,0,0,0";
const char* const kAudioBase = "acodec=libfaac ac=2 ar=44100 ab=128000";

// Change edits the row's starting values: VideoProfile(), a 320x240 source and a job with zoom
// "full".
struct TBuildCase {
    const char* Name;
    std::function<void(TJobProfile&, TSourceVideo&, TlvFilesRecord&)> Change;
    std::string Expected;
};

// A row's video fields are followed by the unchanged audio fields of VideoProfile().
std::string Video(const std::string& middle) { return middle + " " + kAudioBase; }

const std::vector<TBuildCase>& BuildCases()
{
    // The table is static, so it is built once and the returned reference stays valid for every
    // caller.
    static const std::vector<TBuildCase> cases = {
        {"plain video job", [](auto&, auto&, auto&) {}, Video(kVideoBase)},
        // Targets (an unknown zoom keeps the target's aspect).
        {"ntsc-dvd 720x480 is 16:9",
         [](auto& p, auto& s, auto& j) {
             // The upper-case keyword still selects the DVD target (target=3, norm=2), and no "f="
             // is set. With zoom "none" there is no size, and the aspect of 720x480 is 16:9.
             p.Format = "NTSC-DVD";
             p.VideoSize = "720x480";
             p.VideoEncoder = "mpeg2video";
             s = Source(720, 480);
             j.ZoomMode = "none";
         },
         Video("target=3 norm=2 vcodec=mpeg2video vb=768000 r=25 aspect=16:9 crop=0,0,0,0")},
        {"ntsc-dvd 352x480 is 4:3",
         [](auto& p, auto& s, auto& j) {
             // The same target at 352x480 gets 4:3 instead, so the target's aspect depends on the
             // chosen width.
             p.Format = "ntsc-dvd";
             p.VideoSize = "352x480";
             p.VideoEncoder = "mpeg2video";
             s = Source(720, 480);
             j.ZoomMode = "none";
         },
         Video("target=3 norm=2 vcodec=mpeg2video vb=768000 r=25 aspect=4:3 crop=0,0,0,0")},
        {"pal-dvd 720x576 is 16:9, then the zoom sets its own aspect",
         [](auto& p, auto&, auto&) {
             // The zoom is "full" here, so after the target is set the zoom writes the size and an
             // aspect of 720:576 over the target's 16:9. The codec stays mpeg4 from the profile.
             p.Format = "pal-dvd";
             p.VideoSize = "720x576";
         },
         Video("target=3 norm=1 vcodec=mpeg4 vb=768000 r=25 s=720x576 aspect=720:576 crop=0,0,0,0")},
        {"pal-vcd", [](auto& p, auto&, auto& j) { p.Format = "pal-vcd"; j.ZoomMode = "none"; },
         Video("target=1 norm=1 vcodec=mpeg4 vb=768000 r=25 aspect=4:3 crop=0,0,0,0")},
        {"ntsc-svcd", [](auto& p, auto&, auto& j) { p.Format = "ntsc-svcd"; j.ZoomMode = "none"; },
         Video("target=2 norm=2 vcodec=mpeg4 vb=768000 r=25 aspect=4:3 crop=0,0,0,0")},
        // Audio only, even when the source has video.
        {"empty encoder: audio only with vn=1", [](auto& p, auto&, auto&) { p.VideoEncoder = ""; },
         "novideo acodec=libfaac ac=2 ar=44100 ab=128000 nosub in.ext=vn=1"},
        {"blank encoder, fresh audio values",
         [](auto& p, auto&, auto&) { p = TJobProfile{}; p.VideoEncoder = " \t"; },
         "novideo acodec=libfaac ac=2 ar=44100 ab=128000 vol=3 nosub in.ext=vn=1"},
        {"audio only: zero channels, 'as source', bad rate, 96.5 kbit/s",
         [](auto& p, auto&, auto&) {
             // In an audio-only job, zero channels and a rate that is no number set nothing.
             // "96.5" kbit/s times 1000 gives 96500. "$80" is read as hexadecimal, giving volume
             // 128.
             p.VideoEncoder = "";
             p.AudioEncoder = "mp2";
             p.Channel = "0";
             p.SampleRate = "abc";
             p.AudioBitRate = "96.5";
             p.Volume = "$80";
         },
         "novideo acodec=mp2 ab=96500 vol=128 nosub in.ext=vn=1"},
        {"audio only keeps libamr_nb as it is",
         [](auto& p, auto&, auto&) {
             // Unlike a video job, which renames this encoder to libopencore_amrnb (see below), an
             // audio-only job keeps the name. Three "as source" values leave channels, rate and
             // bit rate unset.
             p.VideoEncoder = "";
             p.AudioEncoder = "libamr_nb";
             p.Channel = "as source";
             p.SampleRate = "as source";
             p.AudioBitRate = "as source";
         },
         "novideo acodec=libamr_nb nosub in.ext=vn=1"},
        // Codecs and x264 presets.
        // The level fits the picture and the preset's maxrate and buffer (H264Limits tests the rest).
        {"libx264 on psp", [](auto& p, auto&, auto&) { p.Format = "PSP"; p.VideoEncoder = "libx264"; },
         Video("f=PSP vcodec=libx264 vpre=libx264-psp vb=768000 r=25 s=320x240 aspect=320:240 crop=0,0,0,0") + " ext=level=21"},
        {"libx264 on ipod", [](auto& p, auto&, auto&) { p.Format = "ipod"; p.VideoEncoder = "libx264"; },
         Video("f=ipod vcodec=libx264 vpre=libx264-ipod vb=768000 r=25 s=320x240 aspect=320:240 crop=0,0,0,0") + " ext=level=21"},
        {"libx264 on ps3", [](auto& p, auto&, auto&) { p.Format = "ps3"; p.VideoEncoder = "libx264"; },
         Video("vcodec=libx264 vpre=libx264-ps3 vb=768000 r=25 s=320x240 aspect=320:240 crop=0,0,0,0") + " ext=level=21"},
        {"libx264 elsewhere", [](auto& p, auto&, auto&) { p.Format = "matroska"; p.VideoEncoder = "libx264"; },
         Video("vcodec=libx264 vpre=libx264-mp4 vb=768000 r=25 s=320x240 aspect=320:240 crop=0,0,0,0") + " ext=level=21"},
        {"mpeg2video brings the dvd target without a norm",
         [](auto& p, auto&, auto&) { p.Format = "mpeg"; p.VideoEncoder = "mpeg2video"; },
         Video("target=3 vcodec=mpeg2video vb=768000 r=25 s=320x240 aspect=320:240 crop=0,0,0,0")},
        {"a container word sets no codec", [](auto& p, auto&, auto&) { p.Format = "flv"; p.VideoEncoder = "flv"; },
         Video("f=flv vb=768000 r=25 s=320x240 aspect=320:240 crop=0,0,0,0")},
        {"the codec is compared exactly", [](auto& p, auto&, auto&) { p.VideoEncoder = "MPEG4"; },
         Video("vb=768000 r=25 s=320x240 aspect=320:240 crop=0,0,0,0")},
        // No video in the source.
        {"source without video",
         [](auto& p, auto& s, auto&) {
             // With no video in the source, the codec is still set but video is disabled, and no
             // size, rate or bit rate follows. The size "640" would ask a question in a video job,
             // but it is never read here.
             p.Format = "avi";
             p.VideoSize = "640";  // no question either
             // A value-initialised TSourceVideo has HasVideo false and zero sizes.
             s = TSourceVideo{};
         },
         Video("vcodec=mpeg4 novideo")},
        // Bit rate, frame rate, container.
        {"bit rate as source", [](auto& p, auto&, auto&) { p.VideoBitRate = "as source"; },
         Video("vcodec=mpeg4 vb=400000 r=25 s=320x240 aspect=320:240 crop=0,0,0,0")},
        {"bit rate not an integer takes the source's", [](auto& p, auto&, auto&) { p.VideoBitRate = "7.5"; },
         Video("vcodec=mpeg4 vb=400000 r=25 s=320x240 aspect=320:240 crop=0,0,0,0")},
        {"bit rate 0 sets nothing", [](auto& p, auto&, auto&) { p.VideoBitRate = "0"; },
         Video("vcodec=mpeg4 r=25 s=320x240 aspect=320:240 crop=0,0,0,0")},
        {"bit rate beyond the record's range sets nothing", [](auto& p, auto&, auto&) { p.VideoBitRate = "3000000"; },
         Video("vcodec=mpeg4 r=25 s=320x240 aspect=320:240 crop=0,0,0,0")},
        {"frame rate as read", [](auto& p, auto&, auto&) { p.FrameRate = " 23.976"; },
         Video("vcodec=mpeg4 vb=768000 r= 23.976 s=320x240 aspect=320:240 crop=0,0,0,0")},
        {"frame rate as source, 0 or text sets nothing", [](auto& p, auto&, auto&) { p.FrameRate = "as source"; },
         Video("vcodec=mpeg4 vb=768000 s=320x240 aspect=320:240 crop=0,0,0,0")},
        {"frame rate 0", [](auto& p, auto&, auto&) { p.FrameRate = "0"; },
         Video("vcodec=mpeg4 vb=768000 s=320x240 aspect=320:240 crop=0,0,0,0")},
        {"container keyword as read", [](auto& p, auto&, auto&) { p.Format = "AVI"; },
         Video("f=AVI vcodec=mpeg4 vb=768000 r=25 s=320x240 aspect=320:240 crop=0,0,0,0")},
        // Destination size.
        {"as source + lbox: no bars, pad to the source",
         [](auto& p, auto& s, auto& j) {
             // "as source" takes the 640x360 size from the source, so lbox pads to that same size
             // with offsets 0:0.
             p.VideoSize = "as source";
             s = Source(640, 360);
             j.ZoomMode = "lbox";
         },
         Video("vcodec=mpeg4 vb=768000 r=25 s=640x360 aspect=640:360 crop=0,0,0,0 vf=pad=640:360:0:0")},
        {"a side that is no integer is the source's",
         [](auto& p, auto& s, auto&) {
             // Only the side that is no integer falls back to the source's: the width becomes 640
             // and 240 is kept. Because the "x" is present, no question is asked.
             p.VideoSize = "abcx240";
             s = Source(640, 360);
         },
         Video("vcodec=mpeg4 vb=768000 r=25 s=640x240 aspect=640:240 crop=0,0,0,0")},
        {"h263 400x300 becomes 704x576",
         [](auto& p, auto&, auto&) { p.VideoEncoder = "h263"; p.VideoSize = "400x300"; },
         Video("vcodec=h263 vb=768000 r=25 s=704x576 aspect=704:576 crop=0,0,0,0")},
        {"h263 200x150 becomes 352x288",
         [](auto& p, auto&, auto&) { p.VideoEncoder = "h263"; p.VideoSize = "200x150"; },
         Video("vcodec=h263 vb=768000 r=25 s=352x288 aspect=352:288 crop=0,0,0,0")},
        {"h263 small sizes stay", [](auto& p, auto&, auto&) { p.VideoEncoder = "h263"; p.VideoSize = "100x80"; },
         Video("vcodec=h263 vb=768000 r=25 s=100x80 aspect=100:80 crop=0,0,0,0")},
        {"h263 listed sizes stay", [](auto& p, auto&, auto&) { p.VideoEncoder = "h263"; p.VideoSize = "160x120"; },
         Video("vcodec=h263 vb=768000 r=25 s=160x120 aspect=160:120 crop=0,0,0,0")},
        {"other codecs keep any size", [](auto& p, auto&, auto&) { p.VideoSize = "400x300"; },
         Video("vcodec=mpeg4 vb=768000 r=25 s=400x300 aspect=400:300 crop=0,0,0,0")},
        // Zoom (the modes in detail in ZoomGeometryTest).
        {"lbox worked example",
         [](auto&, auto& s, auto& j) {
             // A 1280x720 source fitted into 320x240 scales to 320x180 (720*320/1280). It is then
             // padded to 320x240 with (240-180)/2 = 30 rows on top.
             s = Source(1280, 720);
             j.ZoomMode = "lbox";
         },
         Video("vcodec=mpeg4 vb=768000 r=25 s=320x180 aspect=320:180 crop=0,0,0,0 vf=pad=320:240:0:30")},
        {"lbox with a crop filters crop, scale and pad",
         [](auto&, auto& s, auto& j) {
             // Cropping leaves 1280-20-40 = 1220 by 720-10-30 = 680, at x=20 and y=10. Then come
             // the scale to 320x180 and the same 30-row pad. The crop goes into the filter chain,
             // so the crop fields stay zero and no "s=" is set.
             s = Source(1280, 720);
             j.ZoomMode = "lbox";
             j.CropTop = 10;
             j.CropLeft = 20;
             j.CropBottom = 30;
             j.CropRight = 40;
         },
         Video("vcodec=mpeg4 vb=768000 r=25 aspect=320:180 crop=0,0,0,0 "
               "vf=crop=w=1220:h=680:x=20:y=10,scale=320:180,pad=320:240:0:30")},
        {"pan worked example",
         [](auto& p, auto& s, auto& j) {
             // Pan fills a 4:3 frame from a 16:9 source by cropping the left and right sides
             // equally; the top and bottom stay zero.
             p.VideoSize = "640x480";
             s = Source(1280, 720);
             j.ZoomMode = "pan";
         },
         Video("vcodec=mpeg4 vb=768000 r=25 s=640x480 aspect=640:480 crop=0,0,284,284")},
        {"full with a crop",
         [](auto&, auto& s, auto& j) {
             // With zoom "full", the job's crop passes straight into the crop fields. In the order
             // top, bottom, left, right this prints 8,0,4,0.
             s = Source(640, 480);
             j.CropTop = 8;
             j.CropLeft = 4;
         },
         Video("vcodec=mpeg4 vb=768000 r=25 s=320x240 aspect=320:240 crop=8,0,4,0")},
        {"center",
         [](auto&, auto& s, auto& j) {
             // Center keeps the 320x240 size and pads with the same 30-row vertical offset as
             // lbox, but names the colour black.
             s = Source(1280, 720);
             j.ZoomMode = "center";
         },
         Video("vcodec=mpeg4 vb=768000 r=25 s=320x240 aspect=320:240 crop=0,0,0,0 vf=pad=320:240:0:30:black")},
        {"unknown zoom: size and filters untouched", [](auto&, auto&, auto& j) { j.ZoomMode = "zoom"; },
         Video("vcodec=mpeg4 vb=768000 r=25 crop=0,0,0,0")},
        // The DV encoder's profile needs the norm's pixel format.
        {"dvvideo NTSC asks for 4:1:1",
         [](auto& p, auto&, auto&) { p.VideoEncoder = "dvvideo"; p.VideoSize = "720x480"; },
         Video("vcodec=dvvideo vb=768000 r=25 s=720x480 aspect=720:480 crop=0,0,0,0") + " ext=pix_fmt=yuv411p"},
        {"dvvideo PAL asks for 4:2:0",
         [](auto& p, auto&, auto&) { p.VideoEncoder = "dvvideo"; p.VideoSize = "720x576"; },
         Video("vcodec=dvvideo vb=768000 r=25 s=720x576 aspect=720:576 crop=0,0,0,0") + " ext=pix_fmt=yuv420p"},
        // Audio of a video job.
        {"libamr_nb is the opencore encoder", [](auto& p, auto&, auto&) { p.AudioEncoder = "libamr_nb"; },
         std::string(kVideoBase) + " acodec=libopencore_amrnb ac=2 ar=44100 ab=128000"},
        {"no audio encoder: no audio, volume 3 by default",
         [](auto& p, auto&, auto&) {
             // An absent audio encoder disables audio, yet channels, rate and bit rate are still
             // set. A volume of 3 differs from the record default, so it is printed; 256 is not.
             p.AudioEncoder.reset();
             p.Volume = "3";
         },
         std::string(kVideoBase) + " noaudio ac=2 ar=44100 ab=128000 vol=3"},
        {"blank audio encoder", [](auto& p, auto&, auto&) { p.AudioEncoder = "  "; },
         std::string(kVideoBase) + " acodec=   noaudio ac=2 ar=44100 ab=128000"},
        {"channels 0 pass for a video job", [](auto& p, auto&, auto&) { p.Channel = "0"; },
         std::string(kVideoBase) + " acodec=libfaac ac=0 ar=44100 ab=128000"},
        {"audio values as source", [](auto& p, auto&, auto&) {
             // All three "as source" audio values leave their fields at the record defaults, so
             // only the codec is printed.
             p.Channel = "as source";
             p.SampleRate = "as source";
             p.AudioBitRate = "as source";
         },
         std::string(kVideoBase) + " acodec=libfaac"},
    };
    return cases;
}

// Each row starts from the same profile, source and job, applies its Change, and is compared
// through Summary.
TEST(OptionBuilder, FieldsByProfileSourceAndJob)
{
    for (const auto& c : BuildCases()) {
        SCOPED_TRACE(c.Name);
        TJobProfile p = VideoProfile();
        TSourceVideo s = Source(320, 240);
        TlvFilesRecord job;
        job.ZoomMode = "full";
        c.Change(p, s, job);
        TOutputOptions O;
        InitOutputOptions(O);
        TInputOptions I;
        InitInputOptions(I);
        TScriptedPrompts prompts;
        BuildJobOptions(job, p, s, O, I, prompts);
        EXPECT_EQ(Summary(O, I), c.Expected);
        // The prompts would answer Yes, but no row may ask anything.
        EXPECT_TRUE(prompts.Texts.empty());
    }
}

// A size with no "x", with an empty side, "null" or "" asks one question. Yes gives the default
// 320x240; No keeps the source's 1280x720.
TEST(OptionBuilder, AFrameSizeWithoutUsableXAsksOnce)
{
    const char* sizes[] = {"640", "x240", "640x", "null", ""};
    for (const char* size : sizes) {
        for (bool yes : {true, false}) {
            SCOPED_TRACE(std::string("\"") + size + "\" " + (yes ? "Yes" : "No"));
            TJobProfile p = VideoProfile();
            p.VideoSize = size;
            TlvFilesRecord job;
            job.ZoomMode = "full";
            TOutputOptions O;
            InitOutputOptions(O);
            TInputOptions I;
            TScriptedPrompts prompts(yes);
            BuildJobOptions(job, p, Source(1280, 720), O, I, prompts);
            ASSERT_EQ(prompts.Texts.size(), 1u);
            EXPECT_EQ(prompts.Captions[0], "Warning");
            // The text is compared exactly, including the missing space after the full stop.
            EXPECT_EQ(prompts.Texts[0], "Error output Video Size.Use the default size 320x240?");
            EXPECT_EQ(O.FrameSize, yes ? "320x240" : "1280x720");
        }
    }
}

// An empty volume string is no integer. BuildJobOptions throws EConvertError for a video job and
// an audio-only job alike, and the message quotes the text.
TEST(OptionBuilder, AVolumeThatIsNoIntegerEndsWithTheConversionError)
{
    for (const char* encoder : {"mpeg4", ""}) {
        SCOPED_TRACE(std::string("encoder \"") + encoder + "\"");
        TJobProfile p = VideoProfile();
        p.VideoEncoder = encoder;
        p.Volume = "";
        TlvFilesRecord job;
        TOutputOptions O;
        TInputOptions I;
        TScriptedPrompts prompts;
        try {
            BuildJobOptions(job, p, Source(320, 240), O, I, prompts);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), "'' is not a valid integer value");
        }
    }
}

// The format comes from the format INI and the other values from the program INI. Both use the
// section "formatInfo" followed by the index, and the program keys are prefixed "para".
TEST(OptionBuilder, ReadsTheProfileFromBothIniFilesWithTheBuilderDefaults)
{
    test::TempDir dir;
    TIniFile program(dir.file("program.ini"));
    TIniFile format(dir.file("format.ini"));
    format.WriteString("formatInfo1402", "Format", "3g2");

    // Nothing chosen yet: the builder's own defaults.
    TJobProfile fresh = ReadJobProfile(program, format, 1402);
    EXPECT_EQ(fresh.Format, "3g2");
    // With no keys written, each value is the builder's default; the size default is the word
    // "null".
    EXPECT_EQ(fresh.VideoSize, "null");
    EXPECT_EQ(fresh.VideoEncoder, "");
    EXPECT_EQ(fresh.VideoBitRate, "512");
    EXPECT_EQ(fresh.FrameRate, "29.97");
    // A missing audio encoder key gives an absent value, which is not the same as the
    // present-but-empty value checked further down.
    EXPECT_FALSE(fresh.AudioEncoder.has_value());
    EXPECT_EQ(fresh.Channel, "2");
    EXPECT_EQ(fresh.SampleRate, "44100");
    EXPECT_EQ(fresh.AudioBitRate, "128");
    EXPECT_EQ(fresh.Volume, "3");
    // An index with no section in the format INI gives the format "null".
    EXPECT_EQ(ReadJobProfile(program, format, 7).Format, "null");

    const std::pair<const char*, const char*> chosen[] = {
        {"paraVideoSize", "176x144"}, {"paraVideoEncoder", "h263"}, {"paraVideoBitRate", "128"},
        {"paraFrameRate", "15"},      {"paraAudioEncoder", ""},     {"paraChannel", "1"},
        {"paraSampleRate", "8000"},   {"paraAudioBitRate", "12.2"}, {"paraVolume", "256"}};
    // Only the program INI gets these keys, so the format still comes from the format INI.
    for (const auto& [key, value] : chosen) program.WriteString("formatInfo1402", key, value);
    TJobProfile p = ReadJobProfile(program, format, 1402);
    EXPECT_EQ(p.VideoSize, "176x144");
    EXPECT_EQ(p.VideoEncoder, "h263");
    EXPECT_EQ(p.VideoBitRate, "128");
    EXPECT_EQ(p.FrameRate, "15");
    EXPECT_EQ(p.AudioEncoder, std::optional<std::string>(""));  // present and empty: no audio
    EXPECT_EQ(p.Channel, "1");
    EXPECT_EQ(p.SampleRate, "8000");
    // The audio bit rate is returned as text, so "12.2" is kept exactly as written.
    EXPECT_EQ(p.AudioBitRate, "12.2");
    EXPECT_EQ(p.Volume, "256");
}

// This build goes through the INI files and a real probe, so the engine libraries must load first.
TEST(OptionBuilder, ThroughTheIniFilesAndTheProbe)
{
    ASSERT_TRUE(FFLoader().Load(EngineLibraries())) << FFLoader().LastError();
    test::TempDir dir;
    TIniFile program(dir.file("program.ini"));
    TIniFile format(dir.file("format.ini"));
    format.WriteString("formatInfo0", "Format", "ipod");
    program.WriteString("formatInfo0", "paraVideoEncoder", "mpeg4");
    program.WriteString("formatInfo0", "paraVideoSize", "640x480");
    // "as source" makes the bit rate the one the probe reports.
    program.WriteString("formatInfo0", "paraVideoBitRate", "as source");

    TAVProbe probe;
    ASSERT_TRUE(probe.LoadFile(test::FixturePath(test::Fixture::Mp4))) << probe.LastErrMsg();
    // SourceVideoOf takes the video flag, width, height and bit rate from the opened probe.
    const TSourceVideo source = SourceVideoOf(probe);
    EXPECT_TRUE(source.HasVideo);
    EXPECT_EQ(source.Width, 320);
    EXPECT_EQ(source.Height, 240);
    EXPECT_GT(source.BitRate, 0);

    TlvFilesRecord job;  // zoom "lbox", as added
    TOutputOptions O;
    InitOutputOptions(O);
    TInputOptions I;
    InitInputOptions(I);
    TScriptedPrompts prompts;
    BuildJobOptions(job, 0, O, &probe, I, program, format, prompts);
    EXPECT_EQ(O.FileFormat, "ipod");
    EXPECT_EQ(O.VideoBitrate, source.BitRate);
    EXPECT_EQ(O.FrameSize, "640x480");
    // The 320x240 source scales exactly to the 4:3 640x480 size, so the lbox pad adds no bars.
    EXPECT_EQ(O.VideoFilters, "pad=640:480:0:0");
    // The frame rate and volume were never written, so they come from the builder's defaults:
    // "29.97" and 3.
    EXPECT_EQ(O.FrameRate, "29.97");
    EXPECT_TRUE(O.DisableAudio);  // no audio encoder chosen
    EXPECT_EQ(O.AudioVolume, 3);
    // A video encoder was chosen, so no "vn=1" goes to the input.
    EXPECT_EQ(I.ExtOptions, "");

    // An audio file has no video; no probe at all neither.
    ASSERT_TRUE(probe.LoadFile(test::FixturePath(test::Fixture::Mp3))) << probe.LastErrMsg();
    EXPECT_FALSE(SourceVideoOf(probe).HasVideo);
    // A closed probe also reports no video.
    probe.Close();
    EXPECT_FALSE(SourceVideoOf(probe).HasVideo);
    // The outputs are reset before the second build; the input record and the prompts are reused.
    InitOutputOptions(O);
    BuildJobOptions(job, 0, O, nullptr, I, program, format, prompts);
    EXPECT_TRUE(O.DisableVideo);
    EXPECT_EQ(O.FrameSize, "");
    // The same prompts served both builds, so neither one asked a question.
    EXPECT_TRUE(prompts.Texts.empty());
}

}  // namespace

namespace {

// What an output signals to strict players: the MPEG-4 Part 2 and H.263
// level that allows the picture and rate, the four-character code in AVI, the index
// first in the MP4 family.
TEST(OptionBuilder, StreamSignallingByFormatCodecSizeAndRate)
{
    // Tag is the profile's VideoTag value. Fast start appears only for 3gp, mp4, mov and ipod. An
    // MPEG-4 Part 2 level is added even for AVI and Matroska. A four-character code is set only in
    // AVI: XVID for libxvid, or the profile's tag when one is given.
    const struct {
        const char* Name;
        const char* Format;
        const char* Encoder;
        const char* Size;
        const char* BitRate;
        const char* Tag;  // format INI "VideoTag"
        const char* ExpectedExt;
        const char* ExpectedTag;
    } cases[] = {
        {"QCIF at 25 fps is beyond Simple 1", "3gp", "mpeg4", "176x144", "64", "", "movflags=+faststart\nlevel=2", ""},
        {"QVGA at 768: Simple 4a", "mp4", "mpeg4", "320x240", "768", "", "movflags=+faststart\nlevel=4", ""},
        {"720p at 8 Mbit/s: Simple 6", "mp4", "mpeg4", "1280x720", "8000", "", "movflags=+faststart\nlevel=6", ""},
        {"CIF at 1500 in AVI: Simple 4a", "avi", "mpeg4", "352x288", "1500", "", "level=4", ""},
        {"Xvid in AVI", "avi", "libxvid", "320x240", "768", "", "level=4", "XVID"},
        {"DivX profile", "avi", "mpeg4", "1280x720", "5000", "DX50", "level=6", "DX50"},
        {"no tag of AVI in MP4", "mp4", "libxvid", "320x240", "768", "DX50", "movflags=+faststart\nlevel=4", ""},
        {"MOV", "mov", "mjpeg", "640x480", "5000", "", "movflags=+faststart", ""},
        {"audio only M4A", "ipod", "", "null", "768", "", "movflags=+faststart", ""},
        {"Matroska", "matroska", "mpeg4", "320x240", "768", "", "level=4", ""},
        {"H.263 QCIF at 224 kbit/s: level 30", "3gp", "h263", "176x144", "224", "", "movflags=+faststart\nlevel=30",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TJobProfile p = VideoProfile();
        p.Format = c.Format;
        p.VideoEncoder = c.Encoder;
        p.VideoSize = c.Size;
        p.VideoBitRate = c.BitRate;
        p.VideoTag = c.Tag;
        TOutputOptions O;
        InitOutputOptions(O);
        TInputOptions I;
        InitInputOptions(I);
        TScriptedPrompts prompts;
        TlvFilesRecord job;
        job.ZoomMode = "full";
        // The 320x240 source and zoom "full" keep the chosen size, and the 25 fps from
        // VideoProfile is the rate the level must allow.
        BuildJobOptions(job, p, Source(320, 240), O, I, prompts);
        EXPECT_EQ(O.ExtOptions, c.ExpectedExt);
        EXPECT_EQ(O.VideoTag, c.ExpectedTag);
    }
}

// Only the PSP's container, for pictures without sound and a profile with
// sound, gets the silent track: as long as the source, or cut at the end of
// the pictures when the length is unknown.
TEST(OptionBuilder, SilentTrackForADeviceThatNeedsSound)
{
    // ExpectedSource is the lavfi source name of the extra input. Shortest says whether
    // "shortest=1" is expected in the output extra options.
    const struct {
        const char* Name;
        const char* Format;
        const char* AudioEncoder;
        bool HasVideo, HasAudio;
        double Duration;
        const char* ExpectedSource;  // nullptr: no further input
        bool Shortest;
    } cases[] = {
        {"PSP, silent source", "psp", "aac", true, false, 12.3456, "anullsrc=r=44100:cl=stereo:d=12346ms", false},
        {"PSP, unknown length", "psp", "aac", true, false, 0, "anullsrc=r=44100:cl=stereo", true},
        {"PSP, source with sound", "psp", "aac", true, true, 5, nullptr, false},
        {"PSP, no sound chosen", "psp", "", true, false, 5, nullptr, false},
        {"PSP, sound only source", "psp", "aac", false, true, 5, nullptr, false},
        {"MP4 plays without sound", "mp4", "aac", true, false, 5, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TJobProfile p = VideoProfile();
        p.Format = c.Format;
        p.AudioEncoder = c.AudioEncoder;
        TSourceVideo source = Source(320, 240);
        source.HasVideo = c.HasVideo;
        source.HasAudio = c.HasAudio;
        source.Duration = c.Duration;
        TOutputOptions O;
        InitOutputOptions(O);
        TInputOptions I;
        InitInputOptions(I);
        TScriptedPrompts prompts;
        // The optional return is the extra silent input. Its rate 44100 and stereo layout come
        // from VideoProfile. The duration is rounded to milliseconds: 12.3456 s gives 12346 ms.
        const std::optional<TInputOptions> silence = BuildJobOptions(TlvFilesRecord{}, p, source, O, I, prompts);
        ASSERT_EQ(silence.has_value(), c.ExpectedSource != nullptr);
        if (silence) {
            EXPECT_EQ(silence->FileFormat, "lavfi");
            EXPECT_EQ(silence->FileName, c.ExpectedSource);
        }
        // Only the unknown-length row gets "shortest=1", which ends the output with the pictures
        // since the silence has no "d=".
        EXPECT_EQ(O.ExtOptions.find("shortest=1") != std::string::npos, c.Shortest);
    }
}

}  // namespace
