// After the closing phase: a run whose pictures (or, without pictures, whose
// sound) never reached the muxer wrote a file with nothing to play, for
// example when the start lies past the end of the source. Such a run fails
// and its files are removed.
#include "engine/task/CustomFFmpeg.h"
#include "engine/transcode/SetupSteps.h"
#include "engine/transcode/TranscodeMessages.h"

namespace quorvia::transcode {

namespace {

struct TWritten {
    bool Present = false;  // the output has such a stream
    bool Any = false;      // at least one of them received a packet
};

void Count(TWritten& w, const TMuxStream& mux)
{
    w.Present = true;
    if (mux.EndPts != AV_NOPTS_VALUE) w.Any = true;
}

}  // namespace

void CheckMediaWritten(TTranscoder& tr)
{
    if (tr.StopRequested()) return;
    TWritten video, audio;
    for (const auto& mux : tr.MuxStreams) {
        if (!mux->Stream) continue;
        const AVMediaType type = mux->Stream->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && !(mux->Stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            Count(video, *mux);
        else if (type == AVMEDIA_TYPE_AUDIO)
            Count(audio, *mux);
    }
    const bool empty = video.Present ? !video.Any : (audio.Present && !audio.Any);
    if (!empty) return;
    for (int slot = 0; slot < tr.Files.OutputCount(); ++slot) tr.Files.Output(slot).Discard();
    RaiseLogged(video.Present ? msg::NoVideoWritten : msg::NoAudioWritten);
}

}  // namespace quorvia::transcode
