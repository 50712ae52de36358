#pragma once
// Texts of the player. Format texts take their arguments in the order shown.

namespace quorvia::msg::player {

inline constexpr const char* Version = "2.3";

// Component (Open, Stop, play thread)
inline constexpr const char* LibrariesNotLoaded = "libav or libsdl not loaded.";
inline constexpr const char* CouldNotInitializeSdl = "Could not initialize SDL with ScreenHandle(%u): %s";  // handle, SDL error
inline constexpr const char* UsingAudioDriver = "using audio driver: %s\n";  // driver name
inline constexpr const char* MallocFailed = "av_mallocz() failed.";
inline constexpr const char* CreateThreadFailed = "SDL_CreateThread() failed.";
inline constexpr const char* PlayThreadException = "PlayThread Exception: ";  // + message
inline constexpr const char* UnknownFailure = "unknown failure";
inline constexpr const char* HandlerFailed = "an event handler of the player failed";
// Stop with wait gave up waiting: the playback ends in the background.
inline constexpr const char* StopStillRunning = "the playback is still stopping; not waiting for it any longer";

// Demux and decode pipeline
inline constexpr const char* CouldNotFindCodecParameters = "%s: could not find codec parameters";  // file
inline constexpr const char* CouldNotSeekTo = "%s: could not seek to position %0.3f";  // file, seconds
inline constexpr const char* NoStreamToPlay = "%s: could not open codecs, no stream to play.";  // file
inline constexpr const char* ReachEndOfFile = "reach end of file: %s";  // file
inline constexpr const char* ErrorWhileReading = "error #%d while reading file: %s";  // code, file
inline constexpr const char* ErrorWhileSeeking = "%s: error while seeking";  // file
inline constexpr const char* CodecOpenFailed = "avcodec_open() failed.";

// Audio output
inline constexpr const char* OpenAudioFailed = "SDL_OpenAudio() failed: ";  // + SDL error
inline constexpr const char* AudioDecodeFailed = "avcodec_decode_audio2() failed";
inline constexpr const char* CannotConvertSampleFormat =
    "Cannot convert %s sample format to %s sample format";  // decoder format, output format
inline constexpr const char* AudioConvertFailed = "av_audio_convert() failed";
// No device of the chosen driver could be opened: playback goes on silently.
inline constexpr const char* AudioFallbackToDummy =
    "no audio device could be opened with driver \"%s\" (%s); using the dummy audio driver";  // driver, SDL error
// The device of one playback could not be opened: it plays on without sound.
inline constexpr const char* AudioDeviceUnavailable =
    "no audio device could be opened with driver \"%s\" (%s); playing without sound";  // driver, SDL error

// Video output and hook
inline constexpr const char* ToRgbContextFailed = "Cannot initialize the toRGB conversion context";
inline constexpr const char* FromRgbContextFailed = "Cannot initialize the fromRGB conversion context";
inline constexpr const char* HookError = "Error occurs OnHook: ";  // + message
// The video thread stops; with sound the playback goes on without pictures.
inline constexpr const char* VideoFilterFailed = "video thread: the video filters \"%s\" cannot be set up: %s";  // filters, library error
inline constexpr const char* VideoOutOfMemory = "video thread: out of memory";

}  // namespace quorvia::msg::player
