#include "engine/files/TaskFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

#include "app/PartialName.h"
#include "media/FFmpegException.h"
#include "engine/files/FileMessages.h"
#include "media/NameConversion.h"
#include "media/UnicodeIO.h"

namespace fs = std::filesystem;

namespace quorvia {

void InputContextDeleter::operator()(AVFormatContext* p) const { avformat_close_input(&p); }

int64_t EncoderFramesSent(const AVCodecContext* p)
{
#if LIBAVCODEC_VERSION_MAJOR >= 60
    return p->frame_num;
#else
    return p->frame_number;
#endif
}

namespace {

// SVT-AV1 waits forever for the end of a stream that never began, in its
// close as in its drain: a video encoder that got no picture gets a black one.
void FeedBlankPicture(AVCodecContext* p)
{
    if (p->codec_type != AVMEDIA_TYPE_VIDEO || EncoderFramesSent(p) > 0 || p->width <= 0 || p->height <= 0)
        return;
    AVFrame* frame = av_frame_alloc();
    if (frame) {
        frame->format = p->pix_fmt;
        frame->width = p->width;
        frame->height = p->height;
        frame->pts = 0;
        if (av_frame_get_buffer(frame, 0) >= 0) {
            const ptrdiff_t linesizes[4] = {frame->linesize[0], frame->linesize[1], frame->linesize[2],
                                            frame->linesize[3]};
            av_image_fill_black(frame->data, linesizes, p->pix_fmt, p->color_range, p->width, p->height);
            avcodec_send_frame(p, frame);
        }
    }
    av_frame_free(&frame);
}

// An encoder that a failed set-up left open and undrained (SVT-AV1 waits in
// its close for an end of stream); one drained already refuses a second end.
// The mark of a failed encoder, in the context's user pointer (the engine
// sets no other on an encoder).
char kEncoderFailed;

void DrainAndDiscard(AVCodecContext* p)
{
    if (!avcodec_is_open(p) || !av_codec_is_encoder(p->codec) || p->opaque == &kEncoderFailed) return;
    // Subtitle encoders work on whole subtitles, not on a frame queue.
    if (p->codec_type != AVMEDIA_TYPE_VIDEO && p->codec_type != AVMEDIA_TYPE_AUDIO) return;
    FeedBlankPicture(p);
    if (avcodec_send_frame(p, nullptr) < 0) return;
    AVPacket* packet = av_packet_alloc();
    while (packet && avcodec_receive_packet(p, packet) >= 0) av_packet_unref(packet);
    av_packet_free(&packet);
}

}  // namespace

void MarkEncoderFailed(AVCodecContext* p)
{
    if (p) p->opaque = &kEncoderFailed;
}

void EncoderContextDeleter::operator()(AVCodecContext* p) const
{
    if (!p) return;
    DrainAndDiscard(p);
    // Older libraries leave the override table to the user; free it here
    // either way and clear it so nothing frees it twice.
    av_freep(&p->rc_override);
    p->rc_override_count = 0;
    avcodec_free_context(&p);
}

namespace {

// Local path behind a name, or empty for names of other protocols.
std::string LocalPath(const std::string& name)
{
    if (IsUnicodeName(name)) return FromLibraryName(name);
    if (IsLibraryUrl(name)) return {};
    static constexpr const char* kFilePrefix = "file:";
    if (name.rfind(kFilePrefix, 0) == 0) return name.substr(5);
    return name;
}

}  // namespace

// ---- Storage fault under the inputs (tests only) ----

namespace {

constexpr int kFaultBufferSize = 32768;

std::mutex faultLock;
std::optional<TInputReadFault>& PendingFault()
{
    static std::optional<TInputReadFault> fault;
    return fault;
}

}  // namespace

class TReadFaultLayer {
public:
    explicit TReadFaultLayer(const TInputReadFault& fault) : fault_(fault) {}
    ~TReadFaultLayer()
    {
        if (outer_) av_freep(&outer_->buffer);
        avio_context_free(&outer_);
        if (ownsInner_) avio_closep(&inner_);
    }
    TReadFaultLayer(const TReadFaultLayer&) = delete;
    TReadFaultLayer& operator=(const TReadFaultLayer&) = delete;

    int Open(const std::string& url, AVIOContext* inner)
    {
        if (inner) {
            inner_ = inner;
        } else {
            if (const int ret = avio_open2(&inner_, url.c_str(), AVIO_FLAG_READ, nullptr, nullptr); ret < 0)
                return ret;
            ownsInner_ = true;
        }
        auto* buffer = static_cast<unsigned char*>(av_malloc(kFaultBufferSize));
        if (buffer) outer_ = avio_alloc_context(buffer, kFaultBufferSize, 0, this, &Read, nullptr, &Seek);
        if (!outer_) {
            av_free(buffer);
            return AVERROR(ENOMEM);
        }
        return 0;
    }
    AVIOContext* Context() const { return outer_; }

private:
    static int Read(void* opaque, uint8_t* buf, int size)
    {
        auto& self = *static_cast<TReadFaultLayer*>(opaque);
        const int64_t pos = avio_tell(self.inner_);
        // Once gone, the storage stays gone, also for earlier parts of the file.
        if (self.failed_ || pos >= self.fault_.FailAt) {
            self.failed_ = true;
            return self.fault_.Error;
        }
        const int n = avio_read(self.inner_, buf, static_cast<int>(std::min<int64_t>(size, self.fault_.FailAt - pos)));
        return n == 0 ? AVERROR_EOF : n;
    }
    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        auto& self = *static_cast<TReadFaultLayer*>(opaque);
        whence &= ~AVSEEK_FORCE;
        if (whence == AVSEEK_SIZE) return avio_size(self.inner_);
        if (whence == SEEK_END) {
            const int64_t size = avio_size(self.inner_);
            if (size < 0) return size;
            return avio_seek(self.inner_, size + offset, SEEK_SET);
        }
        return avio_seek(self.inner_, offset, whence);
    }

    TInputReadFault fault_;
    AVIOContext* inner_ = nullptr;
    bool ownsInner_ = false;
    bool failed_ = false;
    AVIOContext* outer_ = nullptr;
};

void ReadFaultLayerDeleter::operator()(TReadFaultLayer* p) const { delete p; }

void SetInputReadFaultForTests(const std::optional<TInputReadFault>& fault)
{
    std::lock_guard<std::mutex> lock(faultLock);
    PendingFault() = fault;
}

ReadFaultLayerPtr OpenReadFaultLayer(const std::string& url, AVIOContext* inner, int* error)
{
    *error = 0;
    std::optional<TInputReadFault> fault;
    {
        std::lock_guard<std::mutex> lock(faultLock);
        fault = PendingFault();
    }
    if (!fault) return nullptr;
    ReadFaultLayerPtr layer(new TReadFaultLayer(*fault));
    *error = layer->Open(url, inner);
    if (*error < 0) return nullptr;
    return layer;
}

AVIOContext* ReadFaultContext(const TReadFaultLayer& layer) { return layer.Context(); }

// ---- TInputFile ----

TInputFile::TInputFile(std::string fileName) : fileName_(std::move(fileName)) {}

TInputFile::~TInputFile()
{
    // The streams point into the context, the context reads through fault_
    // or io_, and fault_ may read through io_.
    Streams.clear();
    context_.reset();
    fault_.reset();
    io_.reset();
}

void TInputFile::Adopt(InputContextPtr context, std::unique_ptr<TUnicodeIO> io, ReadFaultLayerPtr fault)
{
    Streams.clear();
    context_.reset();
    fault_.reset();
    io_ = std::move(io);
    fault_ = std::move(fault);
    context_ = std::move(context);
}

// ---- TOutputFile ----

TOutputFile::TOutputFile(std::string fileName, const std::string& libraryName,
                         const AVOutputFormat* format)
    : fileName_(std::move(fileName))
{
    // Our own I/O serves "unicode:utf8:" names; muxers that reopen their
    // file by name (moving the index to the front) get the plain path.
    const std::string url = FromLibraryName(libraryName);
    if (avformat_alloc_output_context2(&context_, format, nullptr, url.c_str()) < 0 || !context_)
        throw FFmpegException(msg::FormatContextAllocFailed);
    ownIO_ = IsUnicodeName(libraryName);
}

TOutputFile::~TOutputFile()
{
    Streams.clear();
    CloseIO();
    avformat_free_context(context_);
    context_ = nullptr;
    // Only the file written here: a name that now leads elsewhere (a folder
    // removed and made again) is left alone.
    if (!path_.empty() && CheckReachable() == 0) {
        std::error_code ec;
        if (fs::is_regular_file(path_, ec) && (discard_ || (fs::file_size(path_, ec) == 0 && !ec)))
            fs::remove(path_, ec);
    }
}

int TOutputFile::OpenForWriting()
{
    if (context_->oformat->flags & AVFMT_NOFILE) return 0;
    if (IsOpenForWriting()) return 0;
    if (ownIO_) {
        int error = 0;
        io_ = OpenUnicodeIO(context_->url, AVIO_FLAG_WRITE, &error);
        if (!io_) return error;
        context_->pb = io_->Context();
        context_->flags |= AVFMT_FLAG_CUSTOM_IO;
    } else {
        const int ret = avio_open(&context_->pb, context_->url, AVIO_FLAG_WRITE);
        if (ret < 0) return ret;
    }
    path_ = LocalPath(context_->url);
    struct stat info {};
    if (!path_.empty() && ::stat(path_.c_str(), &info) == 0) {
        device_ = info.st_dev;
        inode_ = info.st_ino;
    }
    return 0;
}

int TOutputFile::CheckReachable() const
{
    if (path_.empty() || (device_ == 0 && inode_ == 0)) return 0;
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0 || info.st_dev != device_ || info.st_ino != inode_)
        return AVERROR(ENOENT);
    return 0;
}

std::string TOutputFile::KeepAsPartial()
{
    CloseIO();
    if (path_.empty() || discard_ || CheckReachable() != 0) return {};
    std::error_code ec;
    const uintmax_t size = fs::file_size(path_, ec);
    if (ec || size == 0) return {};
    const std::string kept = PartialName(path_);
    fs::rename(path_, kept, ec);
    if (ec) {
        discard_ = true;
        return {};
    }
    path_.clear();
    return kept;
}

bool TOutputFile::IsOpenForWriting() const { return context_ && context_->pb; }

int TOutputFile::CloseIO()
{
    if (!context_ || !context_->pb) return 0;
    if (io_) {
        context_->pb = nullptr;
        const int ret = io_->Close();
        io_.reset();
        return ret;
    }
    return avio_closep(&context_->pb);
}

// ---- TTaskFiles ----

TTaskFiles::TTaskFiles() = default;

TTaskFiles::~TTaskFiles() { Clear(); }

void TTaskFiles::AddInput(std::unique_ptr<TInputFile> file) { inputs_.push_back(std::move(file)); }

int TTaskFiles::AddOutput(std::unique_ptr<TOutputFile> file)
{
    slots_.push_back(file.get());
    outputs_.push_back(std::move(file));
    return OutputCount();
}

void TTaskFiles::AddOutputSlot(int slot) { slots_.push_back(slots_.at(slot)); }

int TTaskFiles::FindInputFile(const std::string& fileName) const
{
    const std::string path = LocalPath(fileName);
    if (path.empty()) return -1;
    std::error_code ec;
    if (!fs::exists(path, ec)) return -1;
    for (size_t i = 0; i < inputs_.size(); ++i) {
        const std::string input = LocalPath(inputs_[i]->FileName());
        if (!input.empty() && fs::equivalent(path, input, ec) && !ec) return static_cast<int>(i);
    }
    return -1;
}

std::vector<AVRational> TTaskFiles::InputVideoFrameRates() const
{
    std::vector<AVRational> rates;
    for (const auto& file : inputs_) {
        for (const TInputStream& entry : file->Streams) {
            const AVStream* st = entry.Stream;
            if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
            const AVRational avg = st->avg_frame_rate;
            rates.push_back(avg.num > 0 && avg.den > 0 ? avg : st->r_frame_rate);
        }
    }
    return rates;
}

void TTaskFiles::Clear()
{
    slots_.clear();
    outputs_.clear();
    inputs_.clear();
    Join = false;
    UseFilters = false;
}

}  // namespace quorvia
