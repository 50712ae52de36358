// Last set-up steps: metadata maps, chapters, bitstream filter chains,
// headers and the stream-mapping log.
#include <algorithm>
#include <string>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include "engine/options/GenericOptions.h"
#include "engine/task/CustomFFmpeg.h"
#include "media/FFmpegException.h"
#include "media/Logger.h"
#include "engine/transcode/SetupSteps.h"
#include "media/TextFormat.h"
#include "engine/transcode/TranscodeMessages.h"

namespace quorvia::transcode {

namespace {

// Output slots whose file has not appeared in an earlier slot.
std::vector<int> DistinctOutputSlots(const TTranscoder& tr)
{
    // Join slots share one format context, so this keeps the first slot of each context by pointer
    // comparison. For example, OutputFiles {A, A, B} gives slots {0, 2}, and each file is handled
    // once.
    std::vector<int> slots;
    for (int j = 0; j < static_cast<int>(tr.OutputFiles.size()); ++j) {
        bool seen = false;
        for (int k : slots) seen = seen || tr.OutputFiles[k] == tr.OutputFiles[j];
        if (!seen) slots.push_back(j);
    }
    return slots;
}

void CopyChaptersOf(const TTranscoder& tr, const transcode::TInputFile& in, AVFormatContext* out)
{
    // The window starts at StartTime less the file's offset, rescaled to the chapter's time base.
    // With StartTime 10 s, TsOffset 0 and a 1/1000 base, the offset is 10000. A chapter
    // 5000..12000 then becomes 0..2000: its start is clamped at 0 and its end capped by the limit.
    for (unsigned c = 0; c < in.Context->nb_chapters; ++c) {
        const AVChapter* ch = in.Context->chapters[c];
        const int64_t offset = av_rescale_q(tr.Opt.StartTime - in.TsOffset, AV_TIME_BASE_Q, ch->time_base);
        const int64_t limit = tr.Opt.RecordingTime == NoRecordingTime
                                  ? INT64_MAX
                                  : av_rescale_q(tr.Opt.RecordingTime, AV_TIME_BASE_Q, ch->time_base);
        // Chapters that end before the window are skipped. The first chapter that starts past the
        // window ends the scan, so later chapters are never examined.
        if (ch->end < offset) continue;
        if (limit != INT64_MAX && ch->start > offset + limit) break;
        auto* copy = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (!copy) throw FFmpegException(msg::MallocFail);
        copy->id = ch->id;
        copy->time_base = ch->time_base;
        copy->start = std::max<int64_t>(0, ch->start - offset);
        copy->end = std::min(limit, ch->end - offset);
        av_dict_copy(&copy->metadata, ch->metadata, 0);
        // av_dynarray_add_nofree counts in an int. On failure the array does not hold the copy, so
        // its metadata and the copy itself are freed here before throwing.
        int count = static_cast<int>(out->nb_chapters);
        if (av_dynarray_add_nofree(&out->chapters, &count, copy) < 0) {
            av_dict_free(&copy->metadata);
            av_free(copy);
            throw FFmpegException(msg::ReallocFail);
        }
        out->nb_chapters = static_cast<unsigned>(count);
    }
}

void OpenBitstreamFilters(TTranscoder& tr)
{
    for (auto& ost : tr.OutputStreams) {
        TMuxStream& mux = *ost->Mux;
        // Only a stream from the same file as its mux opens a chain. A mux that already has
        // filters is left as it is, so it gets at most one chain.
        if (mux.Filters || ost->FileIndex != mux.FileIndex) continue;
        const auto& chain = tr.Files.Output(ost->FileIndex).Streams.at(ost->Index).BitstreamFilters;
        if (chain.empty()) continue;
        // A chain that fails to open leaves the stream unfiltered. On success the stream's
        // parameters become the chain's output parameters, so the header describes the filtered
        // packets. Filter names are joined as "a,b".
        mux.Filters = OpenBitstreamFilterChain(chain, mux.Stream->codecpar, mux.Stream->time_base);
        if (!mux.Filters) continue;
        for (const auto& f : chain) mux.FilterNames += (mux.FilterNames.empty() ? "" : ",") + f.Name;
        if (avcodec_parameters_copy(mux.Stream->codecpar, mux.Filters->par_out) < 0)
            throw FFmpegException(msg::MallocFail);
    }
}

}  // namespace

void DumpOutputFile(TTranscoder& tr, int slot)
{
    // An out-of-range slot dumps nothing. The last argument marks the context as an output.
    if (slot < 0 || slot >= tr.Files.OutputCount()) return;
    AVFormatContext* oc = tr.Files.Output(slot).Context();
    av_dump_format(oc, slot, oc->url ? oc->url : "", 1);
}

void DumpMapping(TTranscoder& tr)
{
    // In join mode every slot is the same file, so only slot 0 is dumped. The min keeps the count
    // at 0 when there are no outputs.
    const int count = tr.Join ? std::min(1, tr.Files.OutputCount()) : tr.Files.OutputCount();
    for (int j = 0; j < count; ++j) DumpOutputFile(tr, j);
}

void CopyMetaDataMaps(TTranscoder& tr)
{
    const int outputs = static_cast<int>(tr.OutputFiles.size());
    const int inputs = static_cast<int>(tr.InputFiles.size());
    for (const TMetaDataMap& m : tr.Opt.MetaDataMaps) {
        // Both indices are checked before the dictionaries are touched. AV_DICT_DONT_OVERWRITE
        // keeps keys already on the output, so for a repeated key the earlier map wins.
        if (m.OutFile < 0 || m.OutFile >= outputs) {
            DumpMapping(tr);
            RaiseLogged(StrFormat(msg::MetaOutIndex, m.OutFile, m.OutFile, m.InFile));
        }
        if (m.InFile < 0 || m.InFile >= inputs) {
            DumpMapping(tr);
            RaiseLogged(StrFormat(msg::MetaInIndex, m.InFile, m.OutFile, m.InFile));
        }
        // Keys are the same across formats now (the old per-format key
        // conversion is gone); the muxer maps what it knows.
        av_dict_copy(&tr.OutputFiles[m.OutFile]->metadata, tr.InputFiles[m.InFile].Context->metadata,
                     AV_DICT_DONT_OVERWRITE);
    }
}

void CopyChapters(TTranscoder& tr)
{
    // Every input with chapters appends to each distinct output, so several such inputs add to one
    // list.
    const std::vector<int> slots = DistinctOutputSlots(tr);
    for (const auto& in : tr.InputFiles) {
        if (in.Context->nb_chapters == 0) continue;
        for (int j : slots) CopyChaptersOf(tr, in, tr.OutputFiles[j]);
    }
}

void WriteHeaders(TTranscoder& tr)
{
    // The filters must be open first: their output parameters replace the stream parameters that
    // the header is written from.
    OpenBitstreamFilters(tr);
    const std::vector<int> slots = DistinctOutputSlots(tr);
    // With no slots, allRtp starts false and no SDP is produced.
    bool allRtp = !slots.empty();
    for (int j : slots) {
        AVFormatContext* oc = tr.OutputFiles[j];
        AVDictionary* opts =
            PrivateOptionDictionary(tr.Task.GenericOptionDictionary(gtFormat, GenericOutputFormat), oc);
        const int ret = avformat_write_header(oc, &opts);
        av_dict_free(&opts);
        if (ret < 0) {
            DumpMapping(tr);
            // The I/O check runs before the generic message so that a full disk or similar is
            // reported with the system's reason.
            CheckOutputIO(tr, j);
            // What the muxer wrote before refusing is no file anyone can play.
            tr.Files.Output(j).Discard();
            RaiseLogged(StrFormat(msg::HeaderFail, j));
        }
        allRtp = allRtp && std::string(oc->oformat->name) == "rtp";
    }
    if (allRtp) {
        std::vector<AVFormatContext*> files;
        for (int j : slots) files.push_back(tr.OutputFiles[j]);
        // The zeroed buffer keeps the text terminated. Trailing spaces and line ends are trimmed
        // before logging.
        char sdp[2048] = {};
        if (av_sdp_create(files.data(), static_cast<int>(files.size()), sdp, sizeof sdp) == 0) {
            std::string text = sdp;
            while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
                text.pop_back();
            FFLogger().LogFmt(&tr.Task, llInfo, msg::Sdp, text.c_str());
        }
    }
}

void LogStreamMapping(TTranscoder& tr)
{
    DumpMapping(tr);
    // The format dump always happens. The stream list needs Verbose at 0 or above, shows file 0 in
    // join mode, and adds a sync line only when the sync stream differs from the source.
    if (tr.Opt.Verbose < 0) return;
    FFLogger().Log(&tr.Task, llVerbose, msg::StreamMapping);
    for (const auto& ost : tr.OutputStreams) {
        const transcode::TInputStream& ist = *tr.InputStreams[ost->SourceIndex];
        const char* type = MediaTypeName(ost->Stream->codecpar->codec_type);
        FFLogger().LogFmt(&tr.Task, llVerbose, msg::StreamMappingLine, ist.FileIndex, ist.Index,
                          tr.Join ? 0 : ost->FileIndex, ost->Index, type);
        if (ost->SyncIst != &ist) {
            FFLogger().LogFmt(&tr.Task, llVerbose, msg::StreamMappingSync, ost->SyncIst->FileIndex,
                              ost->SyncIst->Index, type);
        }
    }
}

}  // namespace quorvia::transcode
