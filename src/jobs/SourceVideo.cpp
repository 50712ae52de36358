/*
 * Fills a TSourceVideo from an opened probe. The audio flag, the stream list and the duration are
 * set first, so a file without video still reports them. Width, height, bit rate and frame rate
 * are added only when video stream info is found.
 */
#include <climits>

#include "jobs/OptionBuilder.h"
#include "probe/AVProbe.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace quorvia {

TSourceVideo SourceVideoOf(TCustomAVProbe& probe)
{
    TSourceVideo s;
    s.HasAudio = probe.FormatContext() && probe.AudioStreamCount() > 0;
    s.Streams = SourceStreamsOf(probe.FormatContext());
    if (probe.FormatContext() && probe.FormatContext()->duration > 0)
        s.Duration = probe.FormatContext()->duration / double(AV_TIME_BASE);
    if (!probe.FormatContext() || probe.VideoStreamCount() <= 0) return s;
    s.HasVideo = true;
    TVideoStreamInfo info;
    if (probe.GetVideoStreamInfo(-1, info)) {
        s.Width = info.Width;
        s.Height = info.Height;
        s.BitRate = info.BitRate > INT_MAX ? INT_MAX : info.BitRate;
        if (info.FrameRateNum > 0 && info.FrameRateDen > 0) s.FrameRate = double(info.FrameRateNum) / info.FrameRateDen;
    }
    return s;
}

}  // namespace quorvia
