// Outputs that cannot be written: a full disk, a quota, the file-size limit,
// a folder that went away. Such a run ends with the file's name and the
// system's reason, and the partial file is removed: it could only ever be a
// broken file presented as a conversion.
#include <cstring>

#include "engine/files/H263Level.h"
#include "engine/task/CustomFFmpeg.h"
#include "engine/transcode/TranscodeState.h"
#include "media/FFmpegException.h"
#include "media/FileErrors.h"
#include "media/NameConversion.h"

namespace quorvia::transcode {

void RaiseOutputFailure(TTranscoder& tr, int slot, int code)
{
    TOutputFile& file = tr.Files.Output(slot);
    file.Discard();
    throw FFmpegException(LibraryErrorText(FromLibraryName(file.FileName()), code));
}

void CheckOutputIO(TTranscoder& tr, int slot)
{
    const AVFormatContext* oc = tr.OutputFiles[static_cast<size_t>(slot)];
    if (oc && oc->pb && oc->pb->error < 0) RaiseOutputFailure(tr, slot, oc->pb->error);
}

void CheckOutputsReachable(TTranscoder& tr)
{
    for (int slot = 0; slot < tr.Files.OutputCount(); ++slot) {
        if (const int ret = tr.Files.Output(slot).CheckReachable(); ret < 0) RaiseOutputFailure(tr, slot, ret);
    }
}

namespace {

// The level an H.263 stream of a 3GP, 3G2 or MOV file was encoded for (see
// H263Level.h); 0 when it holds none or no level was asked.
int H263LevelOf(const TOutputFile& file)
{
    const AVFormatContext* oc = file.Context();
    if (!oc || file.Path().empty()) return 0;
    const char* muxer = oc->oformat->name;
    if (std::strcmp(muxer, "3gp") != 0 && std::strcmp(muxer, "3g2") != 0 && std::strcmp(muxer, "mov") != 0) return 0;
    for (unsigned i = 0; i < oc->nb_streams; ++i) {
        const AVCodecParameters* par = oc->streams[i]->codecpar;
        if (par->codec_id == AV_CODEC_ID_H263 && par->level > 0) return par->level;
    }
    return 0;
}

}  // namespace

void CloseOutputs(TTranscoder& tr)
{
    // Join slots share one file: the first close does it, the others find no I/O.
    for (int slot = 0; slot < tr.Files.OutputCount(); ++slot) {
        TOutputFile& file = tr.Files.Output(slot);
        if (const int ret = file.CloseIO(); ret < 0) RaiseOutputFailure(tr, slot, ret);
        if (const int level = H263LevelOf(file); level > 0) WriteH263Level(file.Path(), level);
    }
}

}  // namespace quorvia::transcode
