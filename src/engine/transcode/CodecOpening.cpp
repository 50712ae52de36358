// Opening the encoders and decoders of a run. No lock of ours is taken around
// it (nor around the stream-parameter search or the closing): the libraries
// serialise the set-up of codecs whose initialisation is not thread-safe
// themselves, and every context here belongs to one task at a time; a
// process-wide lock made one task's slow source stall every other task, the
// prober and the player.
#include <cmath>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/version.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include "engine/options/GenericOptions.h"
#include "engine/task/CustomFFmpeg.h"
#include "media/FFmpegException.h"
#include "media/Loader.h"
#include "media/Logger.h"
#include "engine/transcode/SetupSteps.h"
#include "media/TextFormat.h"
#include "engine/transcode/TranscodeMessages.h"
#include "engine/transcode/video/Mpeg4Indication.h"

namespace quorvia::transcode {

namespace {

TGenericTemplate TemplateOf(AVMediaType type)
{
    switch (type) {
    case AVMEDIA_TYPE_VIDEO: return gtVideo;
    case AVMEDIA_TYPE_AUDIO: return gtAudio;
    case AVMEDIA_TYPE_SUBTITLE: return gtSubtitle;
    case AVMEDIA_TYPE_ATTACHMENT: return gtAttachment;
    default: return gtData;
    }
}

int EncodeFlags(AVMediaType type)
{
    switch (type) {
    case AVMEDIA_TYPE_VIDEO: return GenericVideoEncode;
    case AVMEDIA_TYPE_AUDIO: return GenericAudioEncode;
    case AVMEDIA_TYPE_SUBTITLE: return GenericSubtitleEncode;
    default: return GenericEncode;
    }
}

int DecodeFlags(AVMediaType type)
{
    switch (type) {
    case AVMEDIA_TYPE_VIDEO: return GenericVideoDecode;
    case AVMEDIA_TYPE_AUDIO: return GenericAudioDecode;
    default: return GenericDecode;
    }
}

// What the encoder tells the muxer beside its packets, above all its
// rate-control properties (the buffer size MPEG program streams announce).
// Newer libraries carry it in the stream parameters already.
void CopyCodedSideData([[maybe_unused]] const AVCodecContext* enc, [[maybe_unused]] AVStream* st)
{
#if LIBAVFORMAT_VERSION_INT < AV_VERSION_INT(60, 15, 100)
    for (int i = 0; i < enc->nb_coded_side_data; ++i) {
        const AVPacketSideData& sd = enc->coded_side_data[i];
        uint8_t* data = av_stream_new_side_data(st, sd.type, sd.size);
        if (!data) throw FFmpegException(msg::MallocFail);
        std::memcpy(data, sd.data, sd.size);
    }
#endif
}

void AfterEncoderOpened(TTranscoder& tr, transcode::TOutputStream& ost)
{
    AVCodecContext* enc = ost.Enc;
    AVStream* st = ost.Stream;
    WriteMpeg4Indication(enc->extradata, enc->extradata_size, Mpeg4IndicationFor(enc));
    if (avcodec_parameters_from_context(st->codecpar, enc) < 0) throw FFmpegException(msg::MallocFail);
    st->time_base = enc->time_base;
    CopyCodedSideData(enc, st);
    if (enc->codec_type == AVMEDIA_TYPE_VIDEO) {
        const AVRational rate = enc->framerate.num > 0 ? enc->framerate : av_inv_q(enc->time_base);
        st->avg_frame_rate = rate;
        if (enc->sample_aspect_ratio.num > 0) st->sample_aspect_ratio = enc->sample_aspect_ratio;
    }
    tr.ExtraSize += enc->extradata_size;
}

}  // namespace

int OpenCodecWithOptions(TTranscoder& tr, AVCodecContext* ctx, const AVCodec* codec, TGenericTemplate from, int flags)
{
    // "threads" never reaches the codec: see below.
    AVDictionary* opts = PrivateOptionDictionary(tr.Task.GenericOptionDictionary(from, flags), ctx, "threads");
    // Performance decision: every codec context uses all cores (thread_count
    // 0 = automatic), not the single thread of the option default, because
    // users expect conversions as fast as other tools. The "threads" option
    // is still accepted and keeps its message.
    ctx->thread_count = 0;
    const int ret = avcodec_open2(ctx, codec, &opts);
    av_dict_free(&opts);
    return ret;
}

void OpenDecoder(TTranscoder& tr, transcode::TInputStream& ist)
{
    if (ist.Dec) return;
    quorvia::TInputStream& inputEntry = tr.Files.Input(ist.FileIndex).Streams.at(ist.Index);
    const AVCodecParameters* par = ist.Stream->codecpar;
    const AVCodec* codec = ist.DecoderByName ? ist.DecoderByName : avcodec_find_decoder(par->codec_id);
    if (!codec || !inputEntry.DecoderContext) {
        DumpMapping(tr);
        RaiseLogged(StrFormat(msg::DecoderNotFound, static_cast<int>(par->codec_id), ist.FileIndex, ist.Index,
                              MediaTypeName(par->codec_type)));
    }
    ist.Dec = inputEntry.DecoderContext.get();
    tr.Decoders.emplace_back(inputEntry.DecoderContext.release());
    if (!ist.Frame) ist.Frame.reset(av_frame_alloc());
    if (!ist.Frame) throw FFmpegException(msg::MallocFail);
    if (OpenCodecWithOptions(tr, ist.Dec, codec, TemplateOf(par->codec_type), DecodeFlags(par->codec_type)) < 0) {
        DumpMapping(tr);
        RaiseLogged(StrFormat(msg::DecoderOpenFail, ist.FileIndex, ist.Index, MediaTypeName(par->codec_type)));
    }
}

void OpenEncoders(TTranscoder& tr)
{
    for (size_t n = 0; n < tr.OutputStreams.size(); ++n) {
        transcode::TOutputStream& ost = *tr.OutputStreams[n];
        if (!ost.EncodingNeeded) continue;
        if (tr.Join && static_cast<int>(n) >= tr.StreamsPerFile) continue;
        const AVMediaType type = ost.Enc->codec_type;
        const AVCodec* codec = ost.EncoderByName ? ost.EncoderByName : avcodec_find_encoder(ost.Enc->codec_id);
        if (!codec) {
            DumpMapping(tr);
            RaiseLogged(StrFormat(msg::EncoderNotFound, static_cast<int>(ost.Enc->codec_id), ost.FileIndex,
                                  ost.Index, MediaTypeName(type)));
        }
        // The run owns the context from here on, so a failure closes it.
        auto& inputEntry = tr.Files.Output(ost.FileIndex).Streams.at(ost.Index);
        tr.Encoders.emplace_back(inputEntry.CodecContext.release());
        if (tr.Join) ost.JoinCodecId = codec->id;
        if (type == AVMEDIA_TYPE_SUBTITLE) {
            // Text subtitle encoders take the style header of the decoder.
            transcode::TInputStream& ist = *tr.InputStreams[ost.SourceIndex];
            OpenDecoder(tr, ist);
            if (ist.Dec->subtitle_header && !ost.Enc->subtitle_header) {
                ost.Enc->subtitle_header = static_cast<uint8_t*>(av_mallocz(ist.Dec->subtitle_header_size + 1));
                if (!ost.Enc->subtitle_header) throw FFmpegException(msg::MallocFail);
                std::memcpy(ost.Enc->subtitle_header, ist.Dec->subtitle_header, ist.Dec->subtitle_header_size);
                ost.Enc->subtitle_header_size = ist.Dec->subtitle_header_size;
            }
            if (ost.Enc->time_base.num <= 0) ost.Enc->time_base = AV_TIME_BASE_Q;
        }
        if (OpenCodecWithOptions(tr, ost.Enc, codec, TemplateOf(type), EncodeFlags(type)) < 0) {
            DumpMapping(tr);
            RaiseLogged(StrFormat(msg::EncoderOpenFail, ost.FileIndex, ost.Index, MediaTypeName(type)));
        }
        AfterEncoderOpened(tr, ost);
    }
}

void OpenDecoders(TTranscoder& tr)
{
    for (auto& ist : tr.InputStreams) {
        if (ist->DecodingNeeded) OpenDecoder(tr, *ist);
    }
}

void SetInitialTimestamps(TTranscoder& tr)
{
    for (auto& p : tr.InputStreams) {
        transcode::TInputStream& ist = *p;
        const AVRational rate = ist.Stream->avg_frame_rate;
        const int delay = ist.Dec ? ist.Dec->has_b_frames : ist.Stream->codecpar->video_delay;
        if (rate.num == 0 || rate.den == 0) ist.Pts = 0;
        else ist.Pts = -std::llround(delay * 1000000.0 / av_q2d(rate));
        ist.NextPts = AV_NOPTS_VALUE;
        ist.IsStart = true;
    }
}

}  // namespace quorvia::transcode
