/*
 * Checks that media files with non-ASCII names open, read, seek and write through the prefixed
 * name and the custom I/O object that OpenUnicodeIO returns. Each test copies the MP4 fixture into
 * a temporary directory under a non-ASCII name. OpenThrough hands the custom I/O context to a
 * format context, so the library reads through that object and never opens the file itself. The
 * I/O object must outlive every format context that uses it. For that reason contexts are closed
 * or reset first, and only then is Close called, which must return zero.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <filesystem>
#include <fstream>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

#include "media/NameConversion.h"
#include "media/UnicodeIO.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

namespace quorvia {
namespace {

namespace fs = std::filesystem;
using test::Fixture;
using test::FixturePath;

// avformat_close_input takes the address of a pointer, so the local copy is passed and nulled
// there.
struct InputCloser {
    void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};
// Output contexts were never opened as inputs, so they are only freed; the custom pb is left for
// the I/O object to close.
struct OutputFreer {
    void operator()(AVFormatContext* ctx) const { avformat_free_context(ctx); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;
using OutputPtr = std::unique_ptr<AVFormatContext, OutputFreer>;

// Turns a negative library error code into its message text, for failure messages and for the
// ENOENT check.
std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Opens a prefixed name the way input opening does. The returned context
// must go before io.
InputPtr OpenThrough(const std::string& name, std::unique_ptr<TUnicodeIO>& io)
{
    int error = 0;
    io = OpenUnicodeIO(name, AVIO_FLAG_READ, &error);
    if (!io) {
        ADD_FAILURE() << ErrorText(error);
        return nullptr;
    }
    // The custom context is set with AVFMT_FLAG_CUSTOM_IO before opening, so avformat_open_input
    // reads through it and leaves it open.
    AVFormatContext* ctx = avformat_alloc_context();
    ctx->pb = io->Context();
    ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The prefixed name is still passed: the context keeps it as its url, which the first test
    // turns back into a plain path.
    const int result = avformat_open_input(&ctx, name.c_str(), nullptr, nullptr);
    // On failure avformat_open_input frees the context itself, so only the failure is reported; io
    // stays with the caller.
    if (result < 0) {
        ADD_FAILURE() << ErrorText(result);
        return nullptr;
    }
    return InputPtr(ctx);
}

class UnicodeIOTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A non-ASCII file name for the fixture's copy; name_ is that path behind kUnicodePrefix,
        // the form handed to the library.
        path_ = dir_.file("動画テスト.mp4");
        fs::copy_file(FixturePath(Fixture::Mp4), path_);
        name_ = kUnicodePrefix + path_;
    }
    test::TempDir dir_;
    std::string path_;
    std::string name_;
};

TEST_F(UnicodeIOTest, JapaneseNameOpensReadsSeeksAndReportsSize)
{
    // The prefixed name is recognised, and ToLibraryName passes it through unchanged.
    ASSERT_TRUE(IsUnicodeName(name_));
    ASSERT_EQ(ToLibraryName(name_), name_);

    // io lives outside the block so the input context, closed at the block's end, goes before it.
    std::unique_ptr<TUnicodeIO> io;
    {
        InputPtr input = OpenThrough(name_, io);
        ASSERT_TRUE(input);
        // The custom I/O reports the same size as the file on disk.
        EXPECT_EQ(avio_size(io->Context()), static_cast<int64_t>(fs::file_size(path_)));
        EXPECT_EQ(io->Path(), path_);
        EXPECT_EQ(FromLibraryName(input->url), path_);

        // The fixture holds one MPEG-4 video and one AAC audio stream and lasts about 2 s.
        ASSERT_GE(avformat_find_stream_info(input.get(), nullptr), 0);
        ASSERT_EQ(input->nb_streams, 2u);
        EXPECT_EQ(input->streams[0]->codecpar->codec_id, AV_CODEC_ID_MPEG4);
        EXPECT_EQ(input->streams[1]->codecpar->codec_id, AV_CODEC_ID_AAC);
        EXPECT_NEAR(input->duration / double(AV_TIME_BASE), 2.0, 0.1);

        // Seek to 1 s and read on: the first video packet lies just before it.
        ASSERT_GE(av_seek_frame(input.get(), -1, AV_TIME_BASE, AVSEEK_FLAG_BACKWARD), 0);
        // Reads packets until the first video one, converting its pts to seconds through the
        // stream's time base.
        AVPacket* packet = av_packet_alloc();
        double videoTime = -1;
        while (videoTime < 0 && av_read_frame(input.get(), packet) >= 0) {
            const AVStream* stream = input->streams[packet->stream_index];
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                videoTime = packet->pts * av_q2d(stream->time_base);
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        EXPECT_GT(videoTime, 0.4);
        EXPECT_LE(videoTime, 1.0 + 1e-6);
    }
    // Closing the I/O object after its input context is gone must succeed.
    EXPECT_EQ(io->Close(), 0);
}

TEST_F(UnicodeIOTest, MissingFileIsNoSuchFileOrDirectory)
{
    int error = 0;
    // The read flag on a missing prefixed file gives no object and ENOENT through the error
    // out-parameter.
    EXPECT_EQ(OpenUnicodeIO(kUnicodePrefix + dir_.file("ない.mp4"), AVIO_FLAG_READ, &error), nullptr);
    EXPECT_EQ(error, AVERROR(ENOENT));
    EXPECT_EQ(ErrorText(error), "No such file or directory");
    EXPECT_FALSE(fs::exists(dir_.file("ない.mp4")));  // reading never creates
}

TEST_F(UnicodeIOTest, OutputThroughPrefixReplacesExistingFile)
{
    const std::string outPath = dir_.file("出力ファイル.mkv");
    const std::string outName = kUnicodePrefix + outPath;
    {
        // A larger file already at the output path: had writing not truncated it, the size check
        // below would fail.
        std::ofstream old(outPath, std::ios::binary);
        old << std::string(4 << 20, 'z');  // larger than anything written below
    }

    std::unique_ptr<TUnicodeIO> inIo;
    InputPtr input = OpenThrough(name_, inIo);
    ASSERT_TRUE(input);
    ASSERT_GE(avformat_find_stream_info(input.get(), nullptr), 0);

    int error = 0;
    auto outIo = OpenUnicodeIO(outName, AVIO_FLAG_WRITE, &error);
    ASSERT_TRUE(outIo) << ErrorText(error);
    AVFormatContext* raw = nullptr;
    // The output format is chosen from the .mkv suffix of the prefixed name, with no explicit
    // format.
    ASSERT_GE(avformat_alloc_output_context2(&raw, nullptr, nullptr, outName.c_str()), 0);
    OutputPtr output(raw);
    EXPECT_STREQ(output->oformat->name, "matroska");
    output->pb = outIo->Context();
    output->flags |= AVFMT_FLAG_CUSTOM_IO;

    const AVStream* inVideo = input->streams[0];
    AVStream* outVideo = avformat_new_stream(output.get(), nullptr);
    ASSERT_GE(avcodec_parameters_copy(outVideo->codecpar, inVideo->codecpar), 0);
    // The MP4 codec tag is cleared so the Matroska muxer picks its own.
    outVideo->codecpar->codec_tag = 0;
    ASSERT_GE(avformat_write_header(output.get(), nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    int copied = 0;
    while (av_read_frame(input.get(), packet) >= 0) {
        // Only video packets are copied; their input byte positions mean nothing in the new file,
        // hence pos -1.
        if (packet->stream_index == 0) {
            av_packet_rescale_ts(packet, inVideo->time_base, outVideo->time_base);
            packet->stream_index = 0;
            packet->pos = -1;
            ASSERT_GE(av_interleaved_write_frame(output.get(), packet), 0);
            ++copied;
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    ASSERT_GE(av_write_trailer(output.get()), 0);
    // The output context goes first, then the I/O object is closed.
    output.reset();
    EXPECT_EQ(outIo->Close(), 0);
    EXPECT_EQ(copied, 50);

    // Being smaller than the old 4 MiB content shows the file was replaced rather than written
    // over in place.
    EXPECT_LT(fs::file_size(outPath), static_cast<uintmax_t>(4 << 20));
    const QJsonObject probe = test::Probe(outPath);
    EXPECT_EQ(probe["format"].toObject()["format_name"].toString(), "matroska,webm");
    const QJsonArray streams = probe["streams"].toArray();
    ASSERT_EQ(streams.size(), 1);
    EXPECT_EQ(streams[0].toObject()["codec_name"].toString(), "mpeg4");
}

}  // namespace
}  // namespace quorvia
