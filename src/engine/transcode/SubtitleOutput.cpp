/*
 * Encodes one decoded subtitle into the run's shared buffer and writes each result as a packet
 * through WriteFrame. Each pass rebases the subtitle to microseconds and shifts its display window
 * to start at zero. DVB subtitles take two passes, where the second sends no rectangles and is
 * stamped at the end display time. A subtitle without a pts is only logged, unless ExitOnError
 * makes it throw.
 */
#include "engine/transcode/SubtitleOutput.h"

#include <cstring>

#include "engine/task/CustomFFmpeg.h"
#include "media/FFmpegException.h"
#include "media/Logger.h"
#include "engine/transcode/TranscodeMessages.h"
#include "engine/transcode/TranscodeState.h"

namespace quorvia::transcode {

namespace {
// The encoder is given this size as its limit, so an encoded subtitle that needs more makes
// avcodec_encode_subtitle fail and the function throw.
constexpr size_t kSubtitleBufferSize = 1048576;
constexpr AVRational kMilliseconds{1, 1000};
}  // namespace

void DoSubtitlesOut(TTranscoder& tr, TOutputStream& ost, TInputStream& ist, AVSubtitle* sub, int64_t pts)
{
    if (pts == AV_NOPTS_VALUE) {
        if (tr.Opt.ExitOnError) throw FFmpegException(msg::SubtitleNoPts);
        FFLogger().Log(&tr.Task, llError, msg::SubtitleNoPts);
        return;
    }
    // One buffer per run: tasks may run at the same time.
    if (tr.SubtitleBuffer.empty()) tr.SubtitleBuffer.resize(kSubtitleBufferSize);
    AVCodecContext* enc = ost.Enc;
    const bool dvb = enc->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
    const int passes = dvb ? 2 : 1;
    AVPacket* pkt = ost.Packet.get();
    for (int i = 0; i < passes; ++i) {
        // The start display offset moves into pts before being zeroed. With start 500 and end 3000
        // ms, pts gains 500000 µs and end becomes 2500. On the DVB second pass start is already 0,
        // so both stay unchanged.
        sub->pts = av_rescale_q(pts, ist.Stream->time_base, AV_TIME_BASE_Q) +
                   static_cast<int64_t>(sub->start_display_time) * 1000;
        sub->end_display_time -= sub->start_display_time;
        sub->start_display_time = 0;
        // The second DVB packet clears the display: no rectangles.
        const unsigned rects = sub->num_rects;
        if (dvb && i == 1) sub->num_rects = 0;
        const int size = avcodec_encode_subtitle(enc, tr.SubtitleBuffer.data(),
                                                 static_cast<int>(tr.SubtitleBuffer.size()), sub);
        // Restores the count so the caller's subtitle still holds its rectangles after the
        // clearing pass.
        sub->num_rects = rects;
        if (size < 0) throw FFmpegException(msg::SubtitleEncodeFail);
        if (av_new_packet(pkt, size) < 0) throw FFmpegException(msg::MallocFail);
        std::memcpy(pkt->data, tr.SubtitleBuffer.data(), static_cast<size_t>(size));
        const AVRational tb = ost.Stream->time_base;
        pkt->pts = av_rescale_q(sub->pts, AV_TIME_BASE_Q, tb);
        if (dvb) {
            // The display times are milliseconds; the old code added them as
            // 90 kHz ticks, which is right only for a 90 kHz stream.
            pkt->pts += av_rescale_q(i == 0 ? sub->start_display_time : sub->end_display_time, kMilliseconds, tb);
        } else {
            pkt->duration = av_rescale_q(sub->end_display_time, kMilliseconds, tb);
        }
        pkt->dts = pkt->pts;
        WriteFrame(tr, ost, pkt);
        // Releases this pass's payload so the reused ost.Packet can take a fresh buffer from
        // av_new_packet on the next pass.
        av_packet_unref(pkt);
    }
}

}  // namespace quorvia::transcode
