/*
 * Plans how a source file's streams go into another container and turns that plan into output
 * options. SourceStreamsOf lists the streams, and PlanStreamCopy sorts each one into copied,
 * converted or left out, using Holds and UsualCodec. ApplyCopyPlan writes the plan into the output
 * record as map lines and codec fields. CopyPlanNote describes the plan for the job row.
 * KeyFrameAtOrBefore is separate: it moves the demuxer to find the key frame where a copy really
 * begins.
 */
#include "jobs/StreamCopy.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "jobs/Messages.h"
#include "media/TextFormat.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace quorvia {

namespace {

bool IsAmong(const std::string& value, std::initializer_list<std::string_view> words)
{
    return std::find(words.begin(), words.end(), value) != words.end();
}

// What the containers hold in the form their players read. Matroska holds
// nearly everything: the muxer itself is asked.
bool Holds(const std::string& format, const TSourceStream& s)
{
    const std::string& c = s.Codec;
    if (format == "matroska") {
        // avformat_query_codec returns 1 only when the muxer can hold the codec. An unknown codec
        // name gives no descriptor, so the answer is false.
        const AVOutputFormat* muxer = av_guess_format("matroska", nullptr, nullptr);
        const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(c.c_str());
        return muxer && d && avformat_query_codec(muxer, d->id, FF_COMPLIANCE_NORMAL) == 1;
    }
    const bool mov = format == "mov";
    const bool ts = format == "mpegts";
    switch (s.Kind) {
    case TStreamKind::Video:
        // Example: vp9 gives false for "mpegts", false for "mov" (it is not in the mov list), and
        // true for "mp4" or any other keyword.
        if (IsAmong(c, {"h264", "hevc", "mpeg4", "mpeg2video", "mpeg1video"})) return true;
        if (ts) return false;
        return mov ? IsAmong(c, {"prores", "dnxhd", "mjpeg"}) : IsAmong(c, {"av1", "vp9"});
    case TStreamKind::Audio:
        // Example: vorbis is in no list, so it is false here for every format. flac is true only
        // outside mov and mpegts.
        if (IsAmong(c, {"aac", "mp3", "ac3", "eac3"})) return true;
        if (ts) return IsAmong(c, {"mp2", "opus"});
        if (mov) return IsAmong(c, {"alac", "pcm_s16le", "pcm_s16be", "pcm_s24le", "pcm_s24be", "pcm_f32le"});
        return IsAmong(c, {"alac", "opus", "flac", "mp2"});
    // mp4 and mov hold only mov_text, and mpegts holds only dvb_subtitle.
    case TStreamKind::Subtitle: return ts ? c == "dvb_subtitle" : c == "mov_text";
    case TStreamKind::Other: return false;
    }
    return false;
}

// The container's usual codec for a stream it cannot hold as it is: encoder
// and the codec it writes; empty when the stream has no form there.
std::pair<std::string, std::string> UsualCodec(const std::string& format, const TSourceStream& s)
{
    // This is reached only when Holds is false. Video and audio always get a converter, even in
    // mpegts.
    switch (s.Kind) {
    case TStreamKind::Video: return {"libx264", "h264"};
    case TStreamKind::Audio: return {"aac", "aac"};
    case TStreamKind::Subtitle:
        // Pictures cannot become text, and MPEG-TS has no text subtitles.
        if (s.PictureSubtitle || format == "mpegts") return {};
        return format == "matroska" ? std::pair<std::string, std::string>{"srt", "subrip"}
                                    : std::pair<std::string, std::string>{"mov_text", "mov_text"};
    case TStreamKind::Other: return {};
    }
    return {};
}

const char* KindName(TStreamKind kind)
{
    switch (kind) {
    case TStreamKind::Video: return jobs::msg::KindVideo;
    case TStreamKind::Audio: return jobs::msg::KindAudio;
    case TStreamKind::Subtitle: return jobs::msg::KindSubtitle;
    case TStreamKind::Other: break;
    }
    return jobs::msg::KindOther;
}

// The stream's number among those of its kind, from 1, as players list them.
int NumberInKind(const std::vector<TSourceStream>& all, const TSourceStream& s)
{
    // The count stops at the stream with s's Index, so `all` must be in source order. Example: v0,
    // a1, a2 gives 2 for a2.
    int n = 0;
    for (const TSourceStream& other : all) {
        if (other.Kind == s.Kind) ++n;
        if (other.Index == s.Index) break;
    }
    return n;
}

void AddOptionLine(std::string& text, const std::string& line)
{
    // Lines are joined with "\n", and the first line gets no leading newline.
    if (!text.empty()) text += "\n";
    text += line;
}

}  // namespace

std::vector<TSourceStream> SourceStreamsOf(const AVFormatContext* context)
{
    std::vector<TSourceStream> streams;
    // A null context gives an empty list.
    if (!context) return streams;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* st = context->streams[i];
        TSourceStream s;
        s.Index = static_cast<int>(i);
        const AVCodecDescriptor* d = avcodec_descriptor_get(st->codecpar->codec_id);
        // A codec with no descriptor gets an empty name and is turned into Other below.
        s.Codec = d ? d->name : "";
        switch (st->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            // A cover picture (attached-pic disposition) counts as Other.
            s.Kind = (st->disposition & AV_DISPOSITION_ATTACHED_PIC) ? TStreamKind::Other : TStreamKind::Video;
            break;
        case AVMEDIA_TYPE_AUDIO: s.Kind = TStreamKind::Audio; break;
        case AVMEDIA_TYPE_SUBTITLE:
            s.Kind = TStreamKind::Subtitle;
            // Only the descriptor's bitmap property marks a picture subtitle. Such a stream is
            // never converted to text.
            s.PictureSubtitle = d && (d->props & AV_CODEC_PROP_BITMAP_SUB);
            break;
        default: s.Kind = TStreamKind::Other; break;
        }
        // A stream no decoder knows cannot be converted, and copying it
        // blind may break the container: it is left out.
        if (!d && s.Kind != TStreamKind::Other) s.Kind = TStreamKind::Other;
        streams.push_back(s);
    }
    return streams;
}

bool IsStreamCopy(const std::string& videoEncoder) { return videoEncoder == "copy"; }

TCopyPlan PlanStreamCopy(const std::string& format, const std::vector<TSourceStream>& streams)
{
    TCopyPlan plan;
    // The output gets the first stream of each kind first, in this order,
    // then the further ones.
    std::vector<TCopyStream> further;
    // This is indexed by static_cast<int>(kind), so it relies on Video, Audio and Subtitle being
    // 0, 1 and 2. Other never reaches it.
    bool first[3] = {true, true, true};
    for (TStreamKind kind : {TStreamKind::Video, TStreamKind::Audio, TStreamKind::Subtitle}) {
        for (const TSourceStream& s : streams) {
            if (s.Kind != kind) continue;
            // The default is a plain copy whose result codec is the source's.
            TCopyStream out{s, "copy", s.Codec};
            if (!Holds(format, s)) {
                const auto [encoder, result] = UsualCodec(format, s);
                if (encoder.empty()) {
                    plan.LeftOut.push_back(s);
                    continue;
                }
                out.Encoder = encoder;
                out.Result = result;
            }
            // A stream that was left out does not clear isFirst, so the next fitting stream of
            // that kind still comes first. Example: v0, a1, a2, s3 is output as v0, a1, s3, a2.
            bool& isFirst = first[static_cast<int>(kind)];
            (isFirst ? plan.Streams : further).push_back(out);
            isFirst = false;
        }
    }
    plan.Streams.insert(plan.Streams.end(), further.begin(), further.end());
    // Other streams are listed after the streams that had no form in the container.
    for (const TSourceStream& s : streams)
        if (s.Kind == TStreamKind::Other) plan.LeftOut.push_back(s);
    return plan;
}

void ApplyCopyPlan(const TCopyPlan& plan, const std::string& format, int64_t sourceBitRate, TOutputOptions& O)
{
    // All kinds start disabled. The first planned stream of a kind re-enables it, and a kind with
    // no planned stream stays disabled.
    O.DisableVideo = O.DisableAudio = O.DisableSubtitle = true;
    std::string maps, added;
    bool convertsVideo = false;
    for (const TCopyStream& s : plan.Streams) {
        // Each planned stream gets "map=0:<source index>" in plan order, taken from input 0.
        AddOptionLine(maps, "map=0:" + std::to_string(s.Source.Index));
        // Any converted video stream, first or added, triggers the bit-rate choice below.
        if (s.Source.Kind == TStreamKind::Video && s.Encoder != "copy") convertsVideo = true;
        bool* disabled = s.Source.Kind == TStreamKind::Video   ? &O.DisableVideo
                         : s.Source.Kind == TStreamKind::Audio ? &O.DisableAudio
                                                               : &O.DisableSubtitle;
        std::string* codec = s.Source.Kind == TStreamKind::Video   ? &O.VideoCodec
                             : s.Source.Kind == TStreamKind::Audio ? &O.AudioCodec
                                                                   : &O.SubtitleCodec;
        // Plan order puts the first stream of each kind before the others, so this branch takes
        // the firsts. Each later stream becomes an added pair of lines instead.
        if (*disabled) {
            *disabled = false;
            *codec = s.Encoder;
            // MPEG-TS readers start anywhere: MPEG-4 pictures need their
            // stream header repeated at each key frame, as the source kept
            // it aside.
            if (format == "mpegts" && s.Source.Kind == TStreamKind::Video && s.Encoder == "copy" &&
                s.Source.Codec == "mpeg4")
                AddOptionLine(maps, "vbsf=dump_extra");
            continue;
        }
        const char* option = s.Source.Kind == TStreamKind::Video   ? "vcodec"
                             : s.Source.Kind == TStreamKind::Audio ? "acodec"
                                                                   : "scodec";
        const char* add = s.Source.Kind == TStreamKind::Video   ? "newvideo=1"
                          : s.Source.Kind == TStreamKind::Audio ? "newaudio=1"
                                                                : "newsubtitle=1";
        // Example: a second audio stream that is copied adds "acodec=copy" and then "newaudio=1".
        AddOptionLine(added, std::string(option) + "=" + s.Encoder);
        AddOptionLine(added, add);
    }
    // A converted picture keeps about the source's rate; unknown, a constant
    // quality that looks like the source.
    if (convertsVideo) {
        // The rate is used only when it is positive and fits an int. Otherwise "crf=20" goes into
        // the map lines.
        if (sourceBitRate > 0 && sourceBitRate <= INT32_MAX) O.VideoBitrate = static_cast<int>(sourceBitRate);
        else AddOptionLine(maps, "crf=20");
    }
    // ExtOptions gets the map lines first, then the added-stream lines.
    AddOptionLine(O.ExtOptions, maps);
    if (!added.empty()) AddOptionLine(O.ExtOptions, added);
}

// All planned and left-out streams are sorted by Index, so NumberInKind numbers them by source
// order.
std::string CopyPlanNote(const TCopyPlan& plan)
{
    std::vector<TSourceStream> all;
    for (const TCopyStream& s : plan.Streams) all.push_back(s.Source);
    all.insert(all.end(), plan.LeftOut.begin(), plan.LeftOut.end());
    std::sort(all.begin(), all.end(), [](const TSourceStream& a, const TSourceStream& b) { return a.Index < b.Index; });

    int copied = 0;
    std::string rest;
    for (const TCopyStream& s : plan.Streams) {
        // Copied streams are only counted. Converted ones are named with kind, number, source
        // codec and result codec.
        if (s.Encoder == "copy") {
            ++copied;
            continue;
        }
        rest += jobs::msg::CopyNoteSeparator;
        rest += StrFormat(jobs::msg::CopyConverted, KindName(s.Source.Kind), NumberInKind(all, s.Source),
                          s.Source.Codec.c_str(), s.Result.c_str());
    }
    for (const TSourceStream& s : plan.LeftOut) {
        rest += jobs::msg::CopyNoteSeparator;
        rest += StrFormat(jobs::msg::CopyLeftOut, KindName(s.Kind), NumberInKind(all, s),
                          s.Codec.empty() ? "?" : s.Codec.c_str());
    }
    // When nothing is converted or left out, only the copied count is shown. Otherwise the count
    // is followed by the list.
    if (rest.empty()) return StrFormat(jobs::msg::CopyAllCopied, copied);
    return StrFormat(jobs::msg::CopyCopiedPart, copied) + rest;
}

int64_t KeyFrameAtOrBefore(AVFormatContext* context, int64_t startUs)
{
    // A null context or a non-positive start gives max(startUs, 0), so -5 becomes 0.
    if (!context || startUs <= 0) return std::max<int64_t>(startUs, 0);
    const int video = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0) return startUs;
    // With stream -1 the seek target is in AV_TIME_BASE units, shifted by the file's start time.
    const int64_t origin = context->start_time != AV_NOPTS_VALUE ? context->start_time : 0;
    // AVSEEK_FLAG_BACKWARD asks for a seek point at or before the target. Failure keeps startUs.
    if (av_seek_frame(context, -1, origin + startUs, AVSEEK_FLAG_BACKWARD) < 0) return startUs;
    AVPacket* packet = av_packet_alloc();
    if (!packet) return startUs;
    int64_t found = startUs;
    // A key frame comes within a few hundred packets of a seek point.
    for (int n = 0; n < 2000 && av_read_frame(context, packet) >= 0; ++n) {
        const bool key = packet->stream_index == video && (packet->flags & AV_PKT_FLAG_KEY) &&
                         packet->pts != AV_NOPTS_VALUE;
        if (key) {
            // Example: origin 1,400,000, startUs 10,000,000 and a key pts of 11,000,000 µs give
            // 9,600,000. The clamp keeps the result in 0..startUs.
            const int64_t at = av_rescale_q(packet->pts, context->streams[video]->time_base, AV_TIME_BASE_Q) - origin;
            found = std::clamp<int64_t>(at, 0, startUs);
        }
        av_packet_unref(packet);
        if (key) break;
    }
    av_packet_free(&packet);
    return found;
}

}  // namespace quorvia
