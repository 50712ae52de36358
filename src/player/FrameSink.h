#pragma once
// The display of the player. The player's play thread hands each picture to
// be shown to a frame sink, which owns the surface (a widget in the desktop
// program, a recorder in tests). The sink tells the player about size changes
// and exposures through the listener the player attaches while it plays.
//
// Threads: ShowFrame and ShowPicture come from the play thread only. The
// listener may be called from any thread; the player only queues an event.
// Lifetime: a sink must outlive the playback it shows (stop the player, with
// wait, before destroying its sink).
#include "player/PlayerTypes.h"

struct AVFrame;

namespace quorvia {

class IFrameSinkListener {
public:
    virtual ~IFrameSinkListener() = default;
    // The surface now has this size (the player redraws when paused).
    virtual void SinkResized(int width, int height) = 0;
    // The surface must be drawn again (the player redraws when paused).
    virtual void SinkExposed() = 0;
};

class IFrameSink {
public:
    virtual ~IFrameSink() = default;
    // Current client size; 0 x 0 when the sink has none.
    virtual void ClientSize(int& width, int& height) const = 0;
    // Shows a decoded picture scaled into rect on a surface of the given size;
    // the rest of the surface is black. pts in microseconds from the start.
    virtual void ShowFrame(const AVFrame& frame, const TDisplayRect& rect, int surfaceWidth,
                           int surfaceHeight, int64_t pts) = 0;
    // Shows a picture that fills the surface (the audio display).
    virtual void ShowPicture(const BgrPicture& picture) = 0;
    // Attaches (or with null detaches) the playing player.
    virtual void SetListener(IFrameSinkListener* listener) = 0;
};

}  // namespace quorvia
