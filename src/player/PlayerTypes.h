#pragma once
// Types the player shares with its users: play states, drivers, events.
#include <cstdint>
#include <functional>
#include <string>

namespace quorvia {

class BgrPicture;
class TCustomPlayer;

// Values 0..5 in this order; psStep is never raised.
enum TPlayState { psPlay, psPause, psResume, psStep, psStop, psEnd };

// Audio output drivers, kept under their stored names; each maps to an SDL2
// audio driver (see AudioDriverName):
//   adDefault     -> SDL's own choice (honours SDL_AUDIODRIVER)
//   adDirectSound -> "pulseaudio" (the desktop sound server, mixes with others)
//   adWaveOut     -> "alsa" (the sound card directly)
enum TAudioDriver { adDefault, adDirectSound, adWaveOut };

// Kept for the property set; pictures go to a frame sink, so no video driver is used.
enum TVideoDriver { vdDefault, vdDirectDraw, vdGDI };

using TAudioVolume = int;  // 0..128
inline constexpr TAudioVolume kMaxAudioVolume = 128;

// Seek flags (low 4 bits are kept).
inline constexpr uint8_t kSeekBackward = 1;
inline constexpr uint8_t kSeekByBytes = 2;
inline constexpr uint8_t kSeekAny = 4;
// Show the picture at the target time: decode from the key picture before it
// without showing the pictures in between.
inline constexpr uint8_t kSeekExact = 8;

// End actions of a play range.
inline constexpr int kEndActionStop = 1;
inline constexpr int kEndActionRewind = 2;

// OnFileOpen: duration (us, -1 unknown, 0 picture sequences), video frame
// size (-1 without video), display size in/out.
using TFileOpenEvent = std::function<void(TCustomPlayer* sender, int64_t duration, int frameWidth,
                                          int frameHeight, int& screenWidth, int& screenHeight)>;
using TPositionEvent = std::function<void(TCustomPlayer* sender, int64_t pts)>;
using TPlayStateEvent = std::function<void(TCustomPlayer* sender, TPlayState state)>;
// A playback failed after its file had opened (read error, a thread's
// failure); the playback is stopped after it.
using TPlayErrorEvent = std::function<void(TCustomPlayer* sender, const std::string& message)>;
// Runs on the video decoding thread; may paint on the picture.
using THookEvent = std::function<void(TCustomPlayer* sender, BgrPicture& bitmap, int64_t pts)>;

// Where a picture goes on the display surface.
struct TDisplayRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TDisplayRect&) const = default;
};

}  // namespace quorvia
