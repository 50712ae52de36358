/*
 * Turns a picture's time into an output frame position and chooses whether to drop it, write it
 * once or duplicate it, moving syncOpts forward for pass-through and variable-rate sync.
 */
#include "engine/transcode/video/VideoFrameRate.h"

#include <climits>
#include <cmath>

namespace quorvia::transcode {

int DecideVideoFrames(double syncTime, double timeBase, int method, bool variableFpsFormat, int64_t& syncOpts)
{
    // nearbyint follows the current rounding mode: to nearest, ties to even.
    const double position = syncTime / timeBase;
    if (method == 0) {
        syncOpts = static_cast<int64_t>(std::nearbyint(position));
        return 1;
    }
    const double vdelta = position - static_cast<double>(syncOpts);
    // A picture more than 1.1 frames behind the output position is dropped in every method except
    // pass-through.
    if (vdelta < -1.1) return 0;
    if (method == 2 || (method < 0 && variableFpsFormat)) {
        if (vdelta <= -0.6) return 0;
        if (vdelta > 0.6) syncOpts = static_cast<int64_t>(std::nearbyint(position));
        return 1;
    }
    // For example, a position of 5 with syncOpts 2 gives vdelta 3, so the picture is written 3
    // times.
    if (vdelta > 1.1) return vdelta >= INT_MAX ? INT_MAX : static_cast<int>(std::nearbyint(vdelta));
    return 1;
}

}  // namespace quorvia::transcode
