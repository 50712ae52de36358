// Outputs that cannot be written: a full disk, a quota, the file-size limit,
// a folder that went away. Such a run ends with the file's name and the
// system's reason, and the partial file is removed: it could only ever be a
// broken file presented as a conversion.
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

void CloseOutputs(TTranscoder& tr)
{
    // Join slots share one file: the first close does it, the others find no I/O.
    for (int slot = 0; slot < tr.Files.OutputCount(); ++slot) {
        if (const int ret = tr.Files.Output(slot).CloseIO(); ret < 0) RaiseOutputFailure(tr, slot, ret);
    }
}

}  // namespace quorvia::transcode
