// The prober's description text: file lines, tags, programs, stream lines.
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "media/TextFormat.h"
#include "probe/AVProbe.h"
#include "probe/InfoFormat.h"
#include "probe/ProbeMessages.h"
#include "probe/StreamTimes.h"

namespace quorvia {

namespace {

using Lines = std::vector<std::string>;

std::string TagOr(const AVDictionary* tags, const char* key, const char* fallback)
{
    const AVDictionaryEntry* e = av_dict_get(tags, key, nullptr, 0);
    // A missing key or a null value gives the fallback.
    return e && e->value ? e->value : fallback;
}

// A program's provider or name: the installed libraries keep them under
// "service_provider" and "service_name", older ones under "provider_name"
// and "name".
std::string ProgramTag(const AVDictionary* tags, const char* key, const char* olderKey)
{
    const std::string value = TagOr(tags, key, "");
    // An empty value under the newer key counts as missing. With neither key set the text is
    // "N/A", so a program with no names reads "N/A@N/A".
    return value.empty() ? TagOr(tags, olderKey, msg::probe::NotAvailable) : value;
}

// "Metadata:" and one line per tag, leaving out "language"; nothing when
// there are no other tags.
void AppendTags(Lines& lines, const AVDictionary* tags, const std::string& prefix)
{
    const int count = av_dict_count(tags);
    if (count == 0) return;
    // A dictionary holding only "language" would print a "Metadata:" header with nothing under it,
    // so it is skipped here.
    if (count == 1 && av_dict_get(tags, "language", nullptr, 0)) return;
    lines.push_back(StrFormat(msg::probe::InfoMetadata, prefix.c_str()));
    const AVDictionaryEntry* e = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry; passing the previous entry
    // steps through them in stored order.
    while ((e = av_dict_get(tags, "", e, AV_DICT_IGNORE_SUFFIX))) {
        // Language is left out because StreamLine already shows a stream's language in
        // parentheses.
        if (std::string(e->key) == "language") continue;
        lines.push_back(StrFormat(msg::probe::InfoTag, prefix.c_str(), TagDisplayName(e->key).c_str(), e->value));
    }
}

struct CodecContextFree {
    // avcodec_free_context takes the pointer's address; this deleter lets the context StreamLine
    // allocates be freed on every return path.
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};

void AppendRate(std::string& line, AVRational rate, const char* unit)
{
    // A rate with a zero numerator or denominator, such as an unknown 0/0 frame rate, adds nothing
    // to the line.
    if (rate.num && rate.den) line += FormatRate(av_q2d(rate), unit);
}

std::string StreamLine(const AVFormatContext* ctx, int index)
{
    // The index must be below ctx->nb_streams, which both callers check. The parts follow in
    // order: index, hex id when the demuxer asks for ids, language, time base, codec, aspect,
    // rates for video, start, and duration.
    const AVStream* st = ctx->streams[index];
    const AVCodecParameters* par = st->codecpar;
    std::string line = StrFormat(msg::probe::StreamIndex, index);
    if (ctx->iformat && (ctx->iformat->flags & AVFMT_SHOW_IDS)) line += StrFormat(msg::probe::StreamId, st->id);
    if (const AVDictionaryEntry* lang = av_dict_get(st->metadata, "language", nullptr, 0))
        line += StrFormat(msg::probe::StreamLanguage, lang->value);
    int64_t g = av_gcd(st->time_base.num, st->time_base.den);
    // av_gcd(0, 0) is 0, so a 0/0 time base would divide by zero without this guard; 2/180000
    // reduces to 1/90000.
    if (g == 0) g = 1;
    line += StrFormat(msg::probe::StreamTimeBase, static_cast<int>(st->time_base.num / g),
                      static_cast<int>(st->time_base.den / g));

    // The library describes the codec from a context built from the stream's parameters.
    std::unique_ptr<AVCodecContext, CodecContextFree> avctx(avcodec_alloc_context3(nullptr));
    char description[256] = "";
    // If allocation or the parameter copy fails, the description stays empty and the line shows ":
    // " with nothing after it.
    if (avctx && avcodec_parameters_to_context(avctx.get(), par) >= 0)
        avcodec_string(description, sizeof description, avctx.get(), 0);
    line += StrFormat(msg::probe::StreamCodec, description);

    // Only a container aspect ratio that is set and differs from the codec's is shown. Example:
    // 720x576 with 16:15 gives 11520:8640, reduced to DAR 4:3; av_reduce caps both terms at
    // 1024*1024.
    if (st->sample_aspect_ratio.num && av_cmp_q(st->sample_aspect_ratio, par->sample_aspect_ratio)) {
        int darNum = 0, darDen = 0;
        av_reduce(&darNum, &darDen, static_cast<int64_t>(par->width) * st->sample_aspect_ratio.num,
                  static_cast<int64_t>(par->height) * st->sample_aspect_ratio.den, 1024 * 1024);
        line += StrFormat(msg::probe::StreamAspect, st->sample_aspect_ratio.num, st->sample_aspect_ratio.den, darNum, darDen);
    }
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        AppendRate(line, st->avg_frame_rate, "fps");
        AppendRate(line, st->r_frame_rate, "tbr");
        AppendRate(line, av_inv_q(st->time_base), "tbn");
        // The codec time base is no longer public: a context built from the
        // stream's parameters leaves it unset (0/1), so "tbc" is left out, as
        // the libraries' own dump now does.
        if (avctx) AppendRate(line, av_inv_q(avctx->time_base), "tbc");
    }
    // The start is left out when missing, while the duration is always written; FormatDuration
    // shows "N/A" for AV_NOPTS_VALUE or a negative result.
    if (st->start_time != AV_NOPTS_VALUE)
        line += StrFormat(msg::probe::StreamStartTime,
                          FormatSeconds(StreamTimeUs(st->start_time, st->time_base)).c_str());
    line += StrFormat(msg::probe::StreamDuration, FormatDuration(StreamTimeUs(st->duration, st->time_base)).c_str());
    return line;
}

void AppendStream(Lines& lines, const AVFormatContext* ctx, int index)
{
    lines.push_back(StreamLine(ctx, index));
    AppendTags(lines, ctx->streams[index]->metadata, "  ");
}

}  // namespace

// Builds the text in this order: file lines, the file's tags, each program with its tags and
// streams, then every stream no program listed.
std::string TCustomAVProbe::GetInfoText()
{
    TFileStreamInfo file;
    if (!GetFileStreamInfo(file)) return {};  // reported "file not loaded."
    AVFormatContext* ctx = context_;
    // Rescaling below needs usable stream time bases.
    for (unsigned i = 0; i < ctx->nb_streams; ++i) RepairTimeBase(ctx->streams[i]);

    Lines lines;
    lines.push_back(StrFormat(msg::probe::InfoFileName, FileName().c_str()));
    lines.push_back(StrFormat(msg::probe::InfoFormatName, FormatName().c_str()));
    const char* longName = ctx->iformat && ctx->iformat->long_name ? ctx->iformat->long_name : "";
    lines.push_back(StrFormat(msg::probe::InfoFormatLongName, longName));
    lines.push_back(StrFormat(msg::probe::InfoFileSize, FormatFileSize(fileSize_).c_str()));
    lines.push_back(StrFormat(msg::probe::InfoDuration, FormatDuration(file.Duration).c_str()));
    if (file.StartTime >= 0) lines.push_back(StrFormat(msg::probe::InfoStartTime, FormatSeconds(file.StartTime).c_str()));
    // Bit rates below 1 show as unavailable; others are truncated to kb/s, so 128999 bit/s reads
    // "128 kb/s".
    if (file.BitRate < 1) lines.push_back(msg::probe::InfoBitRateNA);
    else lines.push_back(StrFormat(msg::probe::InfoBitRate, static_cast<long long>(file.BitRate / 1000)));
    // A Timestamp of 0 (none) or -1 (not filled) leaves the line out.
    if (file.Timestamp > 0) lines.push_back(StrFormat(msg::probe::InfoTimeStamp, FormatTimeStamp(file.Timestamp).c_str()));
    AppendTags(lines, ctx->metadata, "");

    // Marks streams already written under a program so the final loop does not repeat them; a
    // stream listed by two programs is still written under each.
    std::vector<bool> printed(ctx->nb_streams, false);
    for (unsigned p = 0; p < ctx->nb_programs; ++p) {
        const AVProgram* program = ctx->programs[p];
        const std::string names = ProgramTag(program->metadata, "service_provider", "provider_name") + "@" +
                                  ProgramTag(program->metadata, "service_name", "name");
        lines.push_back(StrFormat(msg::probe::InfoProgram, program->id, names.c_str()));
        AppendTags(lines, program->metadata, "  ");
        for (unsigned k = 0; k < program->nb_stream_indexes; ++k) {
            const unsigned index = program->stream_index[k];
            // Program entries pointing past the stream array are skipped without notice.
            if (index >= ctx->nb_streams) continue;
            AppendStream(lines, ctx, static_cast<int>(index));
            printed[index] = true;
        }
    }
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        if (!printed[i]) AppendStream(lines, ctx, static_cast<int>(i));

    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The separator goes only between lines, so the text has no trailing CR LF.
        if (i) text += msg::probe::LineSeparator;
        text += lines[i];
    }
    return text;
}

}  // namespace quorvia
