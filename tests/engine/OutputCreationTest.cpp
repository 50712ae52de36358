/*
 * Drives TCustomFFmpeg::OpenOutput against fixture media and checks the muxer context, the streams
 * and the encoder contexts it builds. The checks cover the output format and stream kinds, encoder
 * choice and its failures, frame and sample rates, encoder and muxer settings, metadata, bitstream
 * filters and joining several inputs. They also check that the per-stream option state is used up
 * once an output is built. Options are fed through ParseOptionText or SetOption before OpenOutput,
 * and "newaudio"/"newvideo" only after an output exists. A final test opens the configured
 * encoders itself, writes a short file and reads it back with ffprobe.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include "FileTestSupport.h"
#include "OptionTestSupport.h"
#include "engine/task/CustomFFmpeg.h"
#include "media/FFmpegException.h"

namespace fs = std::filesystem;

namespace quorvia {
namespace {

using test::Fixture;
using test::FixturePath;
using test::FileLogCapture;
using test::FailureOf;
using test::TempDir;

// Stream kinds and encoder names of an output file, e.g. "video:mpeg4 audio:aac".
std::string Layout(const TOutputFile& file)
{
    // A copied stream shows as "copy". Otherwise the chosen encoder's name is used, or the codec
    // name from codec_id when no encoder was set (as for 3gp without an AMR encoder).
    std::string text;
    for (const TOutputStream& st : file.Streams) {
        if (!text.empty()) text += ' ';
        text += av_get_media_type_string(st.MediaType);
        text += ':';
        text += st.StreamCopy ? "copy" : st.Encoder ? st.Encoder->name : avcodec_get_name(st.CodecContext->codec_id);
    }
    return text;
}

// "log" records the log for the warning checks. "dir" is a temporary directory that holds every
// output file.
class OutputCreation : public ::testing::Test {
protected:
    // A task with the MP4 fixture (MPEG-4 320x240 25 fps, AAC stereo 44.1 kHz) opened.
    void OpenSource(TCustomFFmpeg& task, Fixture f = Fixture::Mp4)
    {
        // ASSERT in a helper only leaves the helper, so a test goes on after a failed open unless
        // it checks the failure itself.
        ASSERT_TRUE(task.OpenInput(FixturePath(f))) << task.LastError();
    }
    FileLogCapture log;
    TempDir dir;
};

// The format is guessed from the file extension and each stream from that format's default codecs.
// The file must already exist once OpenOutput returns.
TEST_F(OutputCreation, FormatAndStreamsFollowTheFileName)
{
    const struct {
        const char* Name;
        const char* Format;
        const char* Layout;
    } cases[] = {
        {"out.mp4", "mp4", "video:libx264 audio:aac"},
        {"out.mkv", "matroska", "video:libx264 audio:libvorbis"},
        {"out.avi", "avi", "video:mpeg4 audio:libmp3lame"},
        {"out.3gp", "3gp", "video:h263 audio:amr_nb"},  // no AMR encoder is installed
        {"out.flv", "flv", "video:flv audio:libmp3lame"},
        {"out.wmv", "asf", "video:msmpeg4 audio:wmav2"},
        {"out.mp3", "mp3", "audio:libmp3lame"},  // cover-picture video codec does not count
        {"out.mpg", "mpeg", "video:mpeg1video audio:mp2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomFFmpeg task;
        OpenSource(task);
        const std::string path = dir.file(c.Name);
        ASSERT_EQ(task.OpenOutput(path, false), 1) << task.LastError();
        const TOutputFile& out = task.Files.Output(0);
        EXPECT_STREQ(out.Format()->name, c.Format);
        EXPECT_EQ(Layout(out), c.Layout);
        EXPECT_TRUE(fs::exists(path));
        for (const TOutputStream& st : out.Streams) {
            // A null EncoderByName means the encoder was guessed, not named. Each stream's muxer
            // index must equal the index stored in the table.
            EXPECT_EQ(st.EncoderByName, nullptr);  // guessed, not named
            EXPECT_EQ(st.Stream->index, st.Index);
        }
    }
}

TEST_F(OutputCreation, FormatByNameAndUnknownFormats)
{
    {
        TCustomFFmpeg task;
        // Option "f" names the format, so even the extension ".bin" opens as matroska.
        // PendingFormat must be used up afterwards.
        task.SetOption("f", "matroska");
        ASSERT_EQ(task.OpenOutput(dir.file("out.bin"), false), 1) << task.LastError();
        EXPECT_STREQ(task.Files.Output(0).Format()->name, "matroska");
        EXPECT_TRUE(task.Options().PendingFormat.empty());
    }
    const struct {
        const char* Format;
        std::string Name;
        std::string Expected;
    } failures[] = {
        {"xyz", dir.file("out.mp4"), "Requested output format 'xyz' is not a suitable output format"},
        {"", dir.file("out.qqq"), "Unable to find a suitable output format for '" + dir.file("out.qqq") + "'"},
        {"", dir.file("noext"), "Unable to find a suitable output format for '" + dir.file("noext") + "'"},
    };
    // Each failure returns -1, records no output and creates no file.
    for (const auto& c : failures) {
        SCOPED_TRACE(c.Name);
        TCustomFFmpeg task;
        task.SetOption("f", c.Format);
        EXPECT_EQ(task.OpenOutput(c.Name, false), -1);
        EXPECT_EQ(task.LastError(), c.Expected);
        EXPECT_EQ(task.OutputFileCount(), 0);
        EXPECT_FALSE(fs::exists(c.Name));
    }
}

// An audio-only source gives only audio, and "an"/"vn" drop a kind. A subtitle stream appears only
// when the source has one, even when "scodec" is set.
TEST_F(OutputCreation, WantedKindsFollowInputsAndDisableFlags)
{
    const struct {
        Fixture Source;
        const char* Options;
        const char* Name;
        const char* Layout;
    } cases[] = {
        {Fixture::Mp3, "", "a.mp4", "audio:aac"},
        {Fixture::Mp4, "an=1", "b.mp4", "video:libx264"},
        {Fixture::Mp4, "vn=1", "c.mp4", "audio:aac"},
        {Fixture::MkvMulti, "vcodec=mpeg4\nacodec=mp2", "d.mkv", "video:mpeg4 audio:mp2 subtitle:ssa"},  // the first ASS encoder
        {Fixture::MkvMulti, "sn=1\nvcodec=copy\nacodec=copy", "e.mkv", "video:copy audio:copy"},
        {Fixture::MkvMulti, "scodec=srt\nvn=1\nan=1", "f.mkv", "subtitle:srt"},
        {Fixture::Mp4, "scodec=mov_text", "g.mp4", "video:libx264 audio:aac"},  // no subtitle in the source
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomFFmpeg task;
        OpenSource(task, c.Source);
        task.ParseOptionText(c.Options, true);
        ASSERT_EQ(task.OpenOutput(dir.file(c.Name), false), 1) << task.LastError();
        EXPECT_EQ(Layout(task.Files.Output(0)), c.Layout);
    }
    // Without inputs the format's defaults decide.
    TCustomFFmpeg bare;
    // With no input, the AVI defaults decide: mpeg4 video and libmp3lame audio.
    ASSERT_EQ(bare.OpenOutput(dir.file("bare.avi"), false), 1);
    EXPECT_EQ(Layout(bare.Files.Output(0)), "video:mpeg4 audio:libmp3lame");
}

// Each error carries the name of the stream creator that failed. The experimental-encoder text
// spans lines joined by \r\n.
TEST_F(OutputCreation, EncoderFailuresNameTheStream)
{
    const struct {
        const char* Options;
        std::string Expected;
    } cases[] = {
        {"vcodec=libfoo", "new_video_stream fail: Unknown encoder 'libfoo'"},
        {"vcodec=aac", "new_video_stream fail: Invalid encoder type 'aac'"},
        {"acodec=libopencore_amrnb", "new_audio_stream fail: Unknown encoder 'libopencore_amrnb'"},
        {"acodec=opus",
         "new_audio_stream fail: encoder 'opus' is experimental and might produce bad results.\r\n"
         "Add '-strict experimental' if you want to use it.\r\nOr use the non experimental encoder 'libopus'."},
        {"vcodec=mpeg4\nrc_override=0,10", "new_video_stream fail: error parsing rc_override"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options);
        TCustomFFmpeg task;
        OpenSource(task);
        task.ParseOptionText(c.Options, true);
        const std::string path = dir.file("fail.mkv");
        EXPECT_EQ(task.OpenOutput(path, false), -1);
        EXPECT_EQ(task.LastError(), c.Expected);
        EXPECT_EQ(task.OutputFileCount(), 0);
        // Even the file created while building the output must be gone after the failure.
        EXPECT_FALSE(fs::exists(path)) << "a failed output leaves no file";
    }
}

// Copy leaves Encoder null and codec_id NONE. The unavailable "libfaac" is swapped for "aac" with
// a warning, and that counts as an encoder given by name.
TEST_F(OutputCreation, EncodersByNameCopyAndLegacyNames)
{
    TCustomFFmpeg task;
    OpenSource(task);
    task.ParseOptionText("vcodec=copy\nacodec=libfaac", true);
    ASSERT_EQ(task.OpenOutput(dir.file("named.mp4"), false), 1) << task.LastError();
    const TOutputFile& out = task.Files.Output(0);
    ASSERT_EQ(out.Streams.size(), 2u);
    EXPECT_TRUE(out.Streams[0].StreamCopy);
    EXPECT_EQ(out.Streams[0].Encoder, nullptr);
    EXPECT_EQ(out.Streams[0].CodecContext->codec_id, AV_CODEC_ID_NONE);
    // Copy keeps the source's display aspect in the sample aspect ratio.
    EXPECT_EQ(av_cmp_q(out.Streams[0].Stream->sample_aspect_ratio, AVRational{1, 1}), 0);
    ASSERT_NE(out.Streams[1].EncoderByName, nullptr);
    EXPECT_STREQ(out.Streams[1].EncoderByName->name, "aac");
    EXPECT_EQ(out.Streams[1].Encoder, out.Streams[1].EncoderByName);
    EXPECT_TRUE(log.Has(llWarning, "Encoder 'libfaac' is not available in the installed libraries; using 'aac' instead"));
    // Per-stream state is consumed.
    const TOptionState& s = task.Options();
    EXPECT_FALSE(s.VideoStreamCopy);
    EXPECT_FALSE(s.AudioCodecName.has_value());
    EXPECT_EQ(s.FramePixFmt, -1);
}

// The requested rate snaps to the nearest rate the encoder lists, and a tie goes to the first one
// listed. With force_fps, or an encoder that lists no rates, 24.5 stays as 49/2, so the time base
// is 2/49. An exact fraction such as 30000/1001 is kept.
TEST_F(OutputCreation, FrameRateSnapsToTheEncodersRates)
{
    const struct {
        const char* Options;
        AVRational TimeBase;
    } cases[] = {
        {"vcodec=mpeg2video\nr=24.5", {1, 24}},  // equally near 24 and 25: the first listed
        {"vcodec=mpeg2video\nr=23.9", {1001, 24000}},
        {"vcodec=mpeg1video\nr=29.9", {1001, 30000}},
        {"vcodec=mpeg1video\nr=24.5\nforce_fps=1", {2, 49}},
        {"vcodec=mpeg4\nr=24.5", {2, 49}},  // lists no rates
        {"vcodec=mpeg4\nr=30000/1001", {1001, 30000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options);
        TCustomFFmpeg task;
        OpenSource(task);
        task.ParseOptionText(c.Options, true);
        ASSERT_EQ(task.OpenOutput(dir.file("rate.mpg"), false), 1) << task.LastError();
        const AVCodecContext* ctx = task.Files.Output(0).Streams[0].CodecContext.get();
        EXPECT_EQ(av_cmp_q(ctx->time_base, c.TimeBase), 0) << ctx->time_base.num << "/" << ctx->time_base.den;
        EXPECT_EQ(av_cmp_q(ctx->framerate, av_inv_q(c.TimeBase)), 0);
    }
    // With no source and no rate, the time base is 1/25.
    TCustomFFmpeg unset;  // no source and no rate: 25
    unset.SetOption("vcodec", "mpeg4");
    ASSERT_EQ(unset.OpenOutput(dir.file("unset.avi"), false), 1);
    EXPECT_EQ(av_cmp_q(unset.Files.Output(0).Streams[0].CodecContext->time_base, AVRational{1, 25}), 0);
}

// 640x360 at 16:9 gives SAR 1:1 (640/360 = 16/9). qscale 3.5 sets the QSCALE flag and
// global_quality 3.5*FF_QP2LAMBDA. intra=1 gives a gop of 0. rc_override entries are split by '/'.
// A positive third field is a qscale, while -50 is a quality factor of 0.5 with qscale 0. dc=9
// gives a precision of 1. The intra matrix is 16..79.
TEST_F(OutputCreation, VideoEncoderIsConfiguredFromTheOptions)
{
    TCustomFFmpeg task;
    OpenSource(task);
    std::string matrix;
    for (int i = 0; i < 64; ++i) matrix += (i ? "," : "") + std::to_string(16 + i);
    task.ParseOptionText("vcodec=mpeg4\ns=640x360\naspect=16:9\npix_fmt=rgb24\nqscale=3.5\nintra=1\n"
                         "rc_override=0,10,4/11,20,-50\npass=1\npsnr=1\ndc=9\nvtag=XVID\nb=900000\n"
                         "intra_matrix=" + matrix,
                         true);
    ASSERT_EQ(task.OpenOutput(dir.file("conf.mp4"), false), 1) << task.LastError();
    const TOutputStream& st = task.Files.Output(0).Streams[0];
    const AVCodecContext* ctx = st.CodecContext.get();
    EXPECT_EQ(ctx->codec_id, AV_CODEC_ID_MPEG4);
    EXPECT_EQ(ctx->width, 640);
    EXPECT_EQ(ctx->height, 360);
    EXPECT_EQ(av_cmp_q(ctx->sample_aspect_ratio, AVRational{1, 1}), 0);
    EXPECT_EQ(av_cmp_q(st.Stream->sample_aspect_ratio, AVRational{1, 1}), 0);
    EXPECT_EQ(ctx->pix_fmt, AV_PIX_FMT_YUV420P);  // rgb24 is not an MPEG-4 format
    EXPECT_TRUE(ctx->flags & AV_CODEC_FLAG_QSCALE);
    EXPECT_EQ(ctx->global_quality, static_cast<int>(3.5 * FF_QP2LAMBDA));
    EXPECT_EQ(ctx->gop_size, 0);
    ASSERT_EQ(ctx->rc_override_count, 2);
    EXPECT_EQ(ctx->rc_override[0].start_frame, 0);
    EXPECT_EQ(ctx->rc_override[0].end_frame, 10);
    EXPECT_EQ(ctx->rc_override[0].qscale, 4);
    EXPECT_FLOAT_EQ(ctx->rc_override[0].quality_factor, 1.0f);
    EXPECT_EQ(ctx->rc_override[1].qscale, 0);
    EXPECT_FLOAT_EQ(ctx->rc_override[1].quality_factor, 0.5f);
    EXPECT_TRUE(ctx->flags & AV_CODEC_FLAG_PASS1);
    EXPECT_FALSE(ctx->flags & AV_CODEC_FLAG_PASS2);
    EXPECT_TRUE(ctx->flags & AV_CODEC_FLAG_PSNR);
    EXPECT_EQ(ctx->intra_dc_precision, 1);
    EXPECT_EQ(ctx->codec_tag, MKTAG('X', 'V', 'I', 'D'));
    EXPECT_EQ(ctx->bit_rate, 900000);  // generic option reached the encoder context
    ASSERT_NE(ctx->intra_matrix, nullptr);
    EXPECT_EQ(ctx->intra_matrix[63], 79);
    EXPECT_EQ(ctx->inter_matrix, nullptr);
    EXPECT_TRUE(ctx->flags & AV_CODEC_FLAG_GLOBAL_HEADER);  // MP4 wants global headers
}

// The output format decides the global header: MP4 asks for it on both streams and AVI on neither.
// For video, vglobal=1 forces the global header, vglobal=2 sets only the local header even in MP4,
// and vglobal=3 sets both.
TEST_F(OutputCreation, GlobalHeaderRules)
{
    const struct {
        const char* Name;
        const char* Options;
        bool VideoGlobal, VideoLocal, AudioGlobal;
    } cases[] = {
        {"g1.avi", "vcodec=mpeg4", false, false, false},
        {"g2.mp4", "vcodec=mpeg4", true, false, true},
        {"g3.avi", "vcodec=mpeg4\nvglobal=1", true, false, false},
        {"g4.mp4", "vcodec=mpeg4\nvglobal=2", false, true, true},
        {"g5.avi", "vcodec=mpeg4\nvglobal=3", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomFFmpeg task;
        OpenSource(task);
        task.ParseOptionText(c.Options, true);
        ASSERT_EQ(task.OpenOutput(dir.file(c.Name), false), 1) << task.LastError();
        const auto& streams = task.Files.Output(0).Streams;
        EXPECT_EQ((streams[0].CodecContext->flags & AV_CODEC_FLAG_GLOBAL_HEADER) != 0, c.VideoGlobal);
        EXPECT_EQ((streams[0].CodecContext->flags2 & AV_CODEC_FLAG2_LOCAL_HEADER) != 0, c.VideoLocal);
        EXPECT_EQ((streams[1].CodecContext->flags & AV_CODEC_FLAG_GLOBAL_HEADER) != 0, c.AudioGlobal);
    }
}

// Unsupported rates move to the closest rate the encoder supports, with a warning: opus goes from
// 44100 to 48000, and ac3 from 22050 to 32000. The sample format comes from the encoder, and the
// time base is 1/rate. "aq" sets the QSCALE flag.
TEST_F(OutputCreation, AudioFormatAndRateFitTheEncoder)
{
    const struct {
        const char* Options;
        int Rate, Channels;
        AVSampleFormat Format;
        bool Warned;
    } cases[] = {
        {"acodec=mp2", 44100, 2, AV_SAMPLE_FMT_S16, false},
        {"acodec=libopus", 48000, 2, AV_SAMPLE_FMT_S16, true},
        {"acodec=ac3\nar=22050\nac=1", 32000, 1, AV_SAMPLE_FMT_FLTP, true},
        {"acodec=aac\naq=2", 44100, 2, AV_SAMPLE_FMT_FLTP, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options);
        // A capture per case, so an earlier case's warning cannot satisfy this one.
        FileLogCapture captured;
        TCustomFFmpeg task;
        OpenSource(task);
        task.ParseOptionText(c.Options, true);
        // Set after parsing so the output is audio only, which makes stream 0 the audio stream.
        task.SetOption("vn", "1");
        ASSERT_EQ(task.OpenOutput(dir.file("audio.mkv"), false), 1) << task.LastError();
        const AVCodecContext* ctx = task.Files.Output(0).Streams[0].CodecContext.get();
        EXPECT_EQ(ctx->sample_rate, c.Rate);
        EXPECT_EQ(ctx->ch_layout.nb_channels, c.Channels);
        EXPECT_EQ(ctx->sample_fmt, c.Format);
        EXPECT_EQ(av_cmp_q(ctx->time_base, AVRational{1, c.Rate}), 0);
        EXPECT_EQ(captured.Has(llWarning, "Requested sampling rate unsupported using closest supported (" +
                                              std::to_string(c.Rate) + ")"),
                  c.Warned);
        EXPECT_EQ((ctx->flags & AV_CODEC_FLAG_QSCALE) != 0, std::string(c.Options).find("aq=") != std::string::npos);
    }
}

// For a repeated metadata key the first value is kept, and a value may contain '='. "timestamp"
// adds creation_time, "streamid" sets the muxer stream id, and the language options tag their
// stream. All of this state is cleared once the output is built.
TEST_F(OutputCreation, LanguagesMetadataAndStreamIds)
{
    TCustomFFmpeg task;
    OpenSource(task);
    task.ParseOptionText("vcodec=mpeg4\nacodec=aac\nvlang=eng\nalang=ger\nstreamid=0:33\nstreamid=1:34\n"
                         "metadata=title=First\nmetadata=comment=x=y\nmetadata=title=Second\ntimestamp=2020-01-02 03:04:05",
                         true);
    ASSERT_EQ(task.OpenOutput(dir.file("meta.mkv"), false), 1) << task.LastError();
    const TOutputFile& out = task.Files.Output(0);
    const AVFormatContext* oc = out.Context();
    EXPECT_STREQ(av_dict_get(oc->metadata, "title", nullptr, 0)->value, "First");  // the first pair wins
    EXPECT_STREQ(av_dict_get(oc->metadata, "comment", nullptr, 0)->value, "x=y");
    ASSERT_NE(av_dict_get(oc->metadata, "creation_time", nullptr, 0), nullptr);
    EXPECT_STREQ(av_dict_get(out.Streams[0].Stream->metadata, "language", nullptr, 0)->value, "eng");
    EXPECT_STREQ(av_dict_get(out.Streams[1].Stream->metadata, "language", nullptr, 0)->value, "ger");
    EXPECT_EQ(out.Streams[0].Stream->id, 33);
    EXPECT_EQ(out.Streams[1].Stream->id, 34);
    const TOptionState& s = task.Options();
    EXPECT_TRUE(s.Metadata.empty());
    EXPECT_TRUE(s.VideoLanguage.empty());
    EXPECT_TRUE(s.AudioLanguage.empty());
    for (int id : s.StreamIdMap) EXPECT_EQ(id, 0);
}

// Filters are kept per kind in the order given, with arguments after '='. They are moved to the
// output streams and the option lists are left empty.
TEST_F(OutputCreation, BitstreamFiltersMoveIntoTheFileTable)
{
    TCustomFFmpeg task;
    OpenSource(task);
    task.ParseOptionText("vcodec=copy\nacodec=copy\nvbsf=dump_extra\nvbsf=noise=100\nabsf=null", true);
    ASSERT_EQ(task.OpenOutput(dir.file("bsf.mkv"), false), 1) << task.LastError();
    const auto& streams = task.Files.Output(0).Streams;
    EXPECT_EQ(streams[0].BitstreamFilters,
              (std::vector<TBitstreamFilterSpec>{{"dump_extra", ""}, {"noise", "100"}}));
    EXPECT_EQ(streams[1].BitstreamFilters, (std::vector<TBitstreamFilterSpec>{{"null", ""}}));
    EXPECT_TRUE(task.Options().VideoBitstreamFilters.empty());
    EXPECT_TRUE(task.Options().AudioBitstreamFilters.empty());
}

// Seconds become microseconds: a preload of 0.25 becomes 250000 and a max delay of 1.5 becomes
// 1500000. The context is also opened non-blocking.
TEST_F(OutputCreation, MuxerSettings)
{
    TCustomFFmpeg task;
    OpenSource(task);
    task.SetMuxPreload(0.25f);
    task.SetMuxMaxDelay(1.5f);
    ASSERT_EQ(task.OpenOutput(dir.file("mux.mpg"), false), 1) << task.LastError();
    AVFormatContext* oc = task.Files.Output(0).Context();
    int64_t preload = 0;
    ASSERT_GE(av_opt_get_int(oc, "preload", AV_OPT_SEARCH_CHILDREN, &preload), 0);
    EXPECT_EQ(preload, 250000);
    EXPECT_EQ(oc->max_delay, 1500000);
    EXPECT_TRUE(oc->flags & AVFMT_FLAG_NONBLOCK);

    // "loop_output" reaches the GIF muxer's private "loop" option.
    TCustomFFmpeg gif;  // the output loop reaches the muxer that has one
    gif.SetOption("loop_output", "3");
    ASSERT_EQ(gif.OpenOutput(dir.file("anim.gif"), false), 1) << gif.LastError();
    int64_t loop = 0;
    ASSERT_GE(av_opt_get_int(gif.Files.Output(0).Context(), "loop", AV_OPT_SEARCH_CHILDREN, &loop), 0);
    EXPECT_EQ(loop, 3);

    TCustomFFmpeg generic;  // generic muxer options reach the private data
    generic.SetGenericOption("movflags", "+faststart");
    ASSERT_EQ(generic.OpenOutput(dir.file("fast.mp4"), false), 1) << generic.LastError();
    int64_t flags = 0;
    ASSERT_GE(av_opt_get_int(generic.Files.Output(0).Context(), "movflags", AV_OPT_SEARCH_CHILDREN, &flags), 0);
    EXPECT_NE(flags, 0);
}

// The same file named directly, through a symlink, with the "unicode:utf8:" prefix or with "./" is
// recognised as input #0. Unlike the other failures here, this one throws. The input must stay the
// same size.
TEST_F(OutputCreation, OutputEqualToAnInputIsRefused)
{
    const std::string source = dir.file("source.mp4");
    fs::copy_file(FixturePath(Fixture::Mp4), source);
    const auto size = fs::file_size(source);
    const std::string link = dir.file("link.mp4");
    fs::create_symlink(source, link);
    for (const std::string& name : {source, link, "unicode:utf8:" + source, dir.file("./source.mp4")}) {
        SCOPED_TRACE(name);
        TCustomFFmpeg task;
        ASSERT_TRUE(task.OpenInput(source));
        EXPECT_EQ(FailureOf([&] { task.OpenOutput(name, false); }),
                  "Output file '" + name + "' is input file #0 of this task; it cannot be overwritten");
        EXPECT_EQ(task.OutputFileCount(), 0);
        EXPECT_EQ(fs::file_size(source), size);
    }
}

// An existing file is cut to zero at open, and a task destroyed before writing removes the empty
// file.
TEST_F(OutputCreation, ExistingFileIsReplacedAndUnusedEmptyOutputIsRemoved)
{
    const std::string path = dir.file("exists.avi");
    {
        std::ofstream(path) << "old content";
        TCustomFFmpeg task;
        OpenSource(task);
        ASSERT_EQ(task.OpenOutput(path, false), 1) << task.LastError();
        EXPECT_EQ(fs::file_size(path), 0u);
    }
    EXPECT_FALSE(fs::exists(path)) << "a task released before writing leaves no empty file";

    const std::string missingDir = dir.file("no/such/dir/out.avi");
    TCustomFFmpeg task;
    OpenSource(task);
    // A missing directory returns -1, and the error text names the path.
    EXPECT_EQ(task.OpenOutput(missingDir, false), -1);
    EXPECT_EQ(task.LastError(), missingDir + ": No such file or directory");
}

// With join, three inputs give a return of 3 and one shared output, reached through every input
// index. TotalDuration adds up the inputs' durations, here 3 times one input's duration.
TEST_F(OutputCreation, JoinMapsEveryInputToTheOneOutput)
{
    TCustomFFmpeg task;
    for (int i = 0; i < 3; ++i) OpenSource(task);
    const int64_t each = task.Files.Input(0).Context()->duration;
    ASSERT_EQ(task.OpenOutput(dir.file("joined.avi"), true), 3) << task.LastError();
    EXPECT_TRUE(task.Files.Join);
    EXPECT_EQ(task.Files.OutputFileCount(), 1);
    for (int i = 1; i < 3; ++i) EXPECT_EQ(&task.Files.Output(i), &task.Files.Output(0));
    EXPECT_EQ(task.Options().TotalDuration, 3 * each);

    // Once joined, a second output is refused.
    EXPECT_EQ(task.OpenOutput(dir.file("second.avi"), false), -1);
    EXPECT_EQ(task.LastError(), "Cannot join more than one output file.");

    TCustomFFmpeg single;  // one input: no join
    OpenSource(single);
    // Join needs more than one input, so a single input opens one plain output.
    ASSERT_EQ(single.OpenOutput(dir.file("single.avi"), true), 1);
    EXPECT_FALSE(single.Files.Join);
}

// "newaudio" needs an existing output. The pending acodec and alang apply to the added stream. The
// unknown encoder fails with the plain message, without the stream-creator prefix, and adds no
// stream.
TEST_F(OutputCreation, NewStreamOptionsAddToTheLatestOutput)
{
    TCustomFFmpeg task;
    OpenSource(task);
    EXPECT_EQ(FailureOf([&] { task.SetOption("newaudio", "1"); }), "At least one output file must be specified");
    task.ParseOptionText("vcodec=mpeg4\nacodec=aac", true);
    ASSERT_EQ(task.OpenOutput(dir.file("extra.mkv"), false), 1) << task.LastError();
    task.SetOption("acodec", "mp2");
    task.SetOption("alang", "fre");
    task.SetOption("newaudio", "1");
    task.SetOption("vcodec", "libfoo");
    EXPECT_EQ(FailureOf([&] { task.SetOption("newvideo", "1"); }), "Unknown encoder 'libfoo'");
    const TOutputFile& out = task.Files.Output(0);
    EXPECT_EQ(Layout(out), "video:mpeg4 audio:aac audio:mp2");
    EXPECT_STREQ(av_dict_get(out.Streams[2].Stream->metadata, "language", nullptr, 0)->value, "fre");
}

// Encodes one silent or black frame through an opened encoder and writes
// its packets (MP4 leaves tracks without samples out of the file).
void WriteOneFrame(AVFormatContext* oc, AVStream* st, AVCodecContext* enc)
{
    // Video frames take the encoder's pixel format and size; audio frames take its sample format,
    // rate and layout.
    AVFrame* frame = av_frame_alloc();
    if (enc->codec_type == AVMEDIA_TYPE_VIDEO) {
        frame->format = enc->pix_fmt;
        frame->width = enc->width;
        frame->height = enc->height;
    } else {
        frame->format = enc->sample_fmt;
        // A frame_size of 0 means the encoder takes any size, so 1024 samples are used.
        frame->nb_samples = enc->frame_size > 0 ? enc->frame_size : 1024;
        frame->sample_rate = enc->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
    }
    ASSERT_GE(av_frame_get_buffer(frame, 0), 0);
    // Every plane is filled with one byte value: 16 for video and 0 for audio.
    for (int i = 0; i < AV_NUM_DATA_POINTERS && frame->buf[i]; ++i)
        std::fill_n(frame->buf[i]->data, frame->buf[i]->size, static_cast<uint8_t>(enc->codec_type == AVMEDIA_TYPE_VIDEO ? 16 : 0));
    frame->pts = 0;
    ASSERT_GE(avcodec_send_frame(enc, frame), 0);
    // The null frame flushes the encoder, so the loop below drains every packet until it reports
    // the end.
    ASSERT_GE(avcodec_send_frame(enc, nullptr), 0);
    av_frame_free(&frame);
    AVPacket* pkt = av_packet_alloc();
    while (avcodec_receive_packet(enc, pkt) >= 0) {
        pkt->stream_index = st->index;
        // Packets are rescaled because the muxer may change the stream time base when the header
        // is written.
        av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
        ASSERT_GE(av_interleaved_write_frame(oc, pkt), 0);
    }
    av_packet_free(&pkt);
}

// Opens the configured encoders, writes header, one frame per stream and
// trailer; the muxer set-up must give a file ffprobe reads with the streams
// as configured.
TEST_F(OutputCreation, WrittenHeaderMatchesTheConfiguration)
{
    // The AVI run opens through the "unicode:utf8:" prefix, while ffprobe reads the plain path.
    for (const char* name : {"hdr.mp4", "hdr.mkv", "unicode.avi"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        const bool unicode = std::string(name) == "unicode.avi";
        {
            TCustomFFmpeg task;
            OpenSource(task);
            task.ParseOptionText("vcodec=mpeg4\nacodec=aac\ns=176x144\nar=48000\nalang=eng\nmetadata=title=Quorvia", true);
            ASSERT_EQ(task.OpenOutput(unicode ? "unicode:utf8:" + path : path, false), 1) << task.LastError();
            TOutputFile& out = task.Files.Output(0);
            for (TOutputStream& st : out.Streams) {
                // Each encoder is opened before its parameters are copied to the stream, since
                // opening fills in fields such as the MP4 global header data.
                ASSERT_EQ(avcodec_open2(st.CodecContext.get(), st.Encoder, nullptr), 0) << st.Encoder->name;
                ASSERT_GE(avcodec_parameters_from_context(st.Stream->codecpar, st.CodecContext.get()), 0);
            }
            ASSERT_GE(avformat_write_header(out.Context(), nullptr), 0);
            for (TOutputStream& st : out.Streams) WriteOneFrame(out.Context(), st.Stream, st.CodecContext.get());
            ASSERT_GE(av_write_trailer(out.Context()), 0);
            // The task is destroyed at the end of the block, so the file is closed before it is
            // probed.
            EXPECT_EQ(out.CloseIO(), 0);
        }
        const QJsonObject probe = test::Probe(path);
        const QJsonArray streams = probe["streams"].toArray();
        ASSERT_EQ(streams.size(), 2);
        EXPECT_EQ(streams[0].toObject()["codec_name"].toString(), "mpeg4");
        EXPECT_EQ(streams[0].toObject()["width"].toInt(), 176);
        EXPECT_EQ(streams[1].toObject()["codec_name"].toString(), "aac");
        EXPECT_EQ(streams[1].toObject()["sample_rate"].toString(), "48000");
        // Tags are not checked for the AVI run.
        if (std::string(name) != "unicode.avi") {
            EXPECT_EQ(streams[1].toObject()["tags"].toObject()["language"].toString(), "eng");
            EXPECT_EQ(probe["format"].toObject()["tags"].toObject()["title"].toString(), "Quorvia");
        }
    }
}

}  // namespace
}  // namespace quorvia
