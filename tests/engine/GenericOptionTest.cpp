// Generic library options: lookup in the codec (with encoder private
// options), format, scaler and resampler classes, the "a"/"v"/"s" prefix
// rule, rejected values, and handing the accepted values to real contexts.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
}

#include "OptionTestSupport.h"
#include "PresetTestSupport.h"
#include "engine/options/GenericOptions.h"
#include "engine/options/OptionValues.h"

namespace quorvia {
namespace {

using test::Accepted;
using test::LogCapture;

// Each case hands one name and value to SetGenericOption; an accepted one must then be found in
// the template "where" under storedAs. That differs from the given name only for the prefixed
// aliases, where "vb" is kept as "b" and "abt" as "bt".
struct TLookupCase {
    const char* name;
    const char* value;
    bool accepted;
    TGenericTemplate where;     // a template that must hold it when accepted
    const char* storedAs;       // name kept there
};

TEST(GenericOptions, NamesAreFoundWhereTheLibrariesKeepThem)
{
    // The rejected rows cover an unknown name, an empty name, an empty or blank value, text where
    // a number is wanted, an unknown named constant and an unknown flag.
    const TLookupCase cases[] = {
        {"crf", "23", true, gtVideo, "crf"},                       // libx264 and others, private
        {"crf", "23.5", true, gtVideo, "crf"},
        {"partitions", "+parti8x8+parti4x4", true, gtVideo, "partitions"},
        {"me_method", "umh", true, gtVideo, "me_method"},
        {"g", "250", true, gtVideo, "g"},                          // codec context
        {"maxrate", "1500000", true, gtVideo, "maxrate"},
        {"ab", "128000", true, gtAudio, "ab"},                      // the library's audio alias
        {"vb", "800000", true, gtVideo, "b"},                       // prefix rule
        {"abt", "1000", true, gtAudio, "bt"},                       // prefix rule
        {"packetsize", "2048", true, gtFormat, "packetsize"},       // format context
        {"movflags", "+faststart", true, gtFormat, "movflags"},     // muxer private
        {"sws_flags", "bilinear", true, gtScaler, "sws_flags"},     // scaler
        {"dither_method", "triangular", true, gtResampler, "dither_method"},  // resampler
        {"nosuchoption", "1", false, gtVideo, ""},
        {"", "1", false, gtVideo, ""},
        {"g", "", false, gtVideo, ""},
        {"g", "  ", false, gtVideo, ""},
        {"g", "abc", false, gtVideo, ""},
        {"crf", "abc", false, gtVideo, ""},
        {"me_method", "nosuch", false, gtVideo, ""},
        {"flags", "+nosuchflag", false, gtVideo, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        // Each case gets a fresh task, so the list of accepted names can be compared against
        // exactly the one name tried.
        TCustomFFmpeg task;
        EXPECT_EQ(task.SetGenericOption(c.name, c.value), c.accepted);
        if (c.accepted) {
            // The stored text is the trimmed value. "+faststart" and "+parti8x8+parti4x4" are kept
            // as written, not turned into numbers.
            EXPECT_EQ(Accepted(task, c.where, c.storedAs), TrimText(c.value));
            // The recorded name is the one given ("vb"), not the one it is stored under ("b").
            EXPECT_EQ(task.Options().GenericOptionNames, std::vector<std::string>{c.name});
        } else {
            // A rejected value records nothing, not even the name of a known option such as "g".
            EXPECT_TRUE(task.Options().GenericOptionNames.empty());
        }
    }
}

// Spaces around both the name and the value are dropped before the lookup. "  g " and " 30 " end
// up as "g" and "30", both in the template and in the name list.
TEST(GenericOptions, NamesAndValuesAreTrimmed)
{
    TCustomFFmpeg task;
    EXPECT_TRUE(task.SetGenericOption("  g ", " 30 "));
    EXPECT_EQ(Accepted(task, gtVideo, "g"), "30");
    EXPECT_EQ(task.Options().GenericOptionNames, std::vector<std::string>{"g"});
}

TEST(GenericOptions, MediaFlagsChooseTheTemplates)
{
    TCustomFFmpeg task;
    ASSERT_TRUE(task.SetGenericOption("g", "30"));  // video-only option
    EXPECT_EQ(Accepted(task, gtVideo, "g"), "30");
    EXPECT_FALSE(Accepted(task, gtAudio, "g"));
    EXPECT_FALSE(Accepted(task, gtSubtitle, "g"));
    EXPECT_EQ(Accepted(task, gtData, "g"), "30");  // data and attachment take any option

    // The libraries flag the rate-control options for audio too; here they
    // are video options and the audio bit rate is "ab".
    for (const char* name : {"b", "maxrate", "minrate", "bufsize"}) {
        // Each of these four is accepted, but only the video template takes it; audio and subtitle
        // templates stay without it.
        SCOPED_TRACE(name);
        ASSERT_TRUE(task.SetGenericOption(name, "64000"));
        EXPECT_EQ(Accepted(task, gtVideo, name), "64000");
        EXPECT_FALSE(Accepted(task, gtAudio, name));
        EXPECT_FALSE(Accepted(task, gtSubtitle, name));
    }
    ASSERT_TRUE(task.SetGenericOption("ab", "96000"));
    EXPECT_EQ(Accepted(task, gtAudio, "ab"), "96000");
    EXPECT_FALSE(Accepted(task, gtVideo, "ab"));

    // The codec context templates hold the value itself.
    int64_t gop = 0;
    ASSERT_GE(av_opt_get_int(task.Options().Templates.Codec[gtVideo].get(), "g", 0, &gop), 0);
    EXPECT_EQ(gop, 30);
}

TEST(GenericOptions, RejectedValuesAreReportedThroughTheLibraryLog)
{
    // The rejection text checked below comes from the library's own log. The callback is installed
    // before the capture starts so that those lines pass through the logger.
    FFLogger().InstallLibraryCallback();
    LogCapture log(llDebug);
    TCustomFFmpeg task;
    EXPECT_FALSE(task.SetGenericOption("g", "abc"));
    EXPECT_TRUE(log.Contains("Invalid value \"abc\" for option \"g\"")) << "missing library log line";
    // The line must be logged at error level, not merely present at some level.
    const auto errors = log.At(llError);
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Invalid value \"abc\" for option \"g\""), errors.end());

    // Clearing the capture leaves only what the unknown-name call logs, which must be nothing.
    log.Clear();
    EXPECT_FALSE(task.SetGenericOption("nosuchoption", "1"));  // unknown: silent
    EXPECT_TRUE(log.Lines().empty());
}

TEST(GenericOptions, DebugValueRaisesTheLoggerLevel)
{
    // The level is saved here and put back at the end, so later tests in the same process start
    // from the level they had.
    const TLogLevel before = FFLogger().LogLevel();
    FFLogger().SetLogLevel(llInfo);
    TCustomFFmpeg task;
    // An ordinary option leaves the level at llInfo; only the debug value below raises it.
    ASSERT_TRUE(task.SetGenericOption("g", "1"));
    EXPECT_EQ(FFLogger().LogLevel(), llInfo);
    ASSERT_TRUE(task.SetGenericOption("debug", "pict"));
    EXPECT_EQ(FFLogger().LogLevel(), llDebug);

    FFLogger().SetLogLevel(llInfo);
    // The level is lowered again before this call, so the raise seen afterwards comes from the
    // format option "fdebug" alone.
    TCustomFFmpeg format;
    ASSERT_TRUE(format.SetGenericOption("fdebug", "ts"));
    EXPECT_EQ(FFLogger().LogLevel(), llDebug);
    FFLogger().SetLogLevel(before);
}

struct CodecContextFree {
    // avcodec_free_context takes the address of a pointer and clears it, so it is handed the local
    // copy held by this deleter.
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFree>;

CodecContext EncoderContext(const char* name)
{
    // An encoder not built into the library gives an empty pointer, which callers use to skip or
    // to fail the test.
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    return CodecContext(codec ? avcodec_alloc_context3(codec) : nullptr);
}

TEST(GenericOptions, AcceptedValuesReachRealContextsByFlags)
{
    TCustomFFmpeg task;
    ASSERT_TRUE(task.SetGenericOption("g", "48"));
    ASSERT_TRUE(task.SetGenericOption("crf", "20"));
    ASSERT_TRUE(task.SetGenericOption("ab", "96000"));
    ASSERT_TRUE(task.SetGenericOption("vb", "700000"));
    ASSERT_TRUE(task.SetGenericOption("skip_frame", "nokey"));  // decoding only

    CodecContext x264 = EncoderContext("libx264");
    if (!x264) GTEST_SKIP() << "no libx264 encoder installed";
    // bf (the template's "no B-frames" default), g, crf, b (from vb);
    // skip_frame is a decoding option.
    EXPECT_EQ(task.ApplyGenericOptions(x264.get(), gtVideo, GenericVideoEncode), 4);
    EXPECT_EQ(x264->max_b_frames, 0);
    EXPECT_EQ(x264->gop_size, 48);
    // 700000 comes from "vb", which is stored under "b" in the video template. The audio "ab" does
    // not reach a video context.
    EXPECT_EQ(x264->bit_rate, 700000);
    double crf = 0;
    ASSERT_GE(av_opt_get_double(x264->priv_data, "crf", 0, &crf), 0);
    EXPECT_DOUBLE_EQ(crf, 20);
    // Under the encode flags skip_frame is passed over, so the context keeps its own value.
    EXPECT_NE(x264->skip_frame, AVDISCARD_NONKEY);

    // Another encoder has no "crf": passed over.
    CodecContext mpeg4 = EncoderContext("mpeg4");
    ASSERT_TRUE(mpeg4);
    // From the four applied to libx264, only crf drops out: bf, g and b give 3.
    EXPECT_EQ(task.ApplyGenericOptions(mpeg4.get(), gtVideo, GenericVideoEncode), 3);
    EXPECT_EQ(mpeg4->gop_size, 48);

    CodecContext mp2 = EncoderContext("mp2");
    ASSERT_TRUE(mp2);
    // "ab" is kept only in the audio template, so the MP2 context gets 96000 and not the video
    // 700000.
    task.ApplyGenericOptions(mp2.get(), gtAudio, GenericAudioEncode);
    EXPECT_EQ(mp2->bit_rate, 96000);

    // With the decode flags the dictionary holds only options meant for decoders. The caller owns
    // it and frees it below.
    AVDictionary* dict = task.GenericOptionDictionary(gtVideo, GenericVideoDecode);
    ASSERT_NE(dict, nullptr);
    const AVDictionaryEntry* skip = av_dict_get(dict, "skip_frame", nullptr, 0);
    ASSERT_NE(skip, nullptr);
    EXPECT_STREQ(skip->value, "nokey");
    EXPECT_EQ(av_dict_get(dict, "crf", nullptr, 0), nullptr);  // encoding only
    av_dict_free(&dict);
}

TEST(GenericOptions, FormatOptionsReachMuxerPrivateData)
{
    TCustomFFmpeg task;
    ASSERT_TRUE(task.SetGenericOption("movflags", "+faststart"));
    ASSERT_TRUE(task.SetGenericOption("packetsize", "2048"));
    AVFormatContext* raw = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&raw, nullptr, "mp4", nullptr), 0);
    std::unique_ptr<AVFormatContext, FormatContextDeleter> out(raw);
    // Both are counted: packetsize sets a field of the format context, and movflags goes into the
    // mp4 muxer's private data.
    EXPECT_EQ(task.ApplyGenericOptions(out.get(), gtFormat, GenericOutputFormat), 2);
    EXPECT_EQ(out->packet_size, 2048u);
    int64_t movflags = 0;
    ASSERT_GE(av_opt_get_int(out->priv_data, "movflags", 0, &movflags), 0);
    // A nonzero value shows the flag given as "+faststart" was set there.
    EXPECT_NE(movflags, 0);
}

TEST(GenericOptions, ResetForgetsAcceptedOptions)
{
    TCustomFFmpeg task;
    ASSERT_TRUE(task.SetGenericOption("g", "48"));
    // Reset drops both the recorded names and the values in the templates.
    task.Reset();
    EXPECT_TRUE(task.Options().GenericOptionNames.empty());
    EXPECT_FALSE(Accepted(task, gtVideo, "g"));
    int64_t gop = 0;
    // The return value is not checked. gop stays 0 if the read fails, so the comparison below
    // would fail too.
    av_opt_get_int(task.Options().Templates.Codec[gtVideo].get(), "g", 0, &gop);
    EXPECT_EQ(gop, 12);  // library default
}

}  // namespace
}  // namespace quorvia
