/*
 * Holds the message texts used when input files are opened, outputs are created and codecs are
 * checked. Most are printf-style formats that callers fill through StrFormat or LogFmt and then
 * store in LastError, throw in an FFmpegException or log. Entries without arguments are used as
 * they stand. The argument order in each trailing comment has to match the call that formats the
 * text.
 */
#pragma once
// Texts of input opening, output file and stream creation and the codec
// check. Format texts take their arguments in the order shown.

namespace quorvia::msg {

// Codec check.
inline constexpr const char* KindEncoder = "encoder";
inline constexpr const char* KindDecoder = "decoder";
// CheckCodec fills in the kind text first, so a missing decoder reads "Unknown decoder 'name'".
inline constexpr const char* UnknownCodec = "Unknown %s '%s'";        // kind, name
inline constexpr const char* InvalidCodecType = "Invalid %s type '%s'";  // kind, name
// Embedded "\r\n" sequences break the message into lines, and CheckCodec may append
// NonExperimentalAlternative right after this text.
inline constexpr const char* ExperimentalCodec =
    "%s '%s' is experimental and might produce bad results.\r\n"
    "Add '-strict experimental' if you want to use it.";  // kind, codec name
inline constexpr const char* NonExperimentalAlternative =
    "\r\nOr use the non experimental %s '%s'.";  // kind, codec name
// This is logged at warning level by the codec check when a legacy encoder name is replaced.
inline constexpr const char* LegacyEncoderSubstituted =
    "Encoder '%s' is not available in the installed libraries; using '%s' instead";  // asked, used
inline constexpr const char* UnsupportedSampleRate =
    "Requested sampling rate unsupported using closest supported (%d)";  // rate

// Input opening.
inline constexpr const char* UnknownInputFormatQuoted = "Unknown input format: \"%s\"";  // format
inline constexpr const char* FormatContextAllocFailed = "avformat_alloc_context failed";
inline constexpr const char* ProgramIdNotFound = "Specified program id not found";
// It is logged at verbose level only when Verbose is 0 or above, but it is stored as the error
// either way.
inline constexpr const char* CouldNotFindCodecParameters = "%s: could not find codec parameters";  // file
// Seconds come from dividing the position in microseconds by AV_TIME_BASE, so 90000000 µs prints
// as 90.000.
inline constexpr const char* CouldNotSeek = "%s: could not seek to position %0.3f";  // file, seconds
// Both values are in seconds, with start and duration converted from microseconds the same way as
// in CouldNotSeek.
inline constexpr const char* StartBeyondEnd =
    "%s: start time %0.3f s is beyond the end of the input (%0.3f s)";  // file, start, duration
// OpenInput logs this at info level when a stream's average frame rate differs from its real frame
// rate.
inline constexpr const char* FrameRateDiffers =
    "Seems stream %d codec frame rate differs from container frame rate: "
    "%2.2f (%d/%d) -> %2.2f (%d/%d)";  // index, codec fps, den, num, stream fps, num, den
inline constexpr const char* InvalidCodecTypeInput = "invalid codec_type";
// OpenInput sets this as LastError and returns false instead of throwing once the task already
// holds MaxFiles inputs.
inline constexpr const char* TooManyInputFiles = "Too many input files: at most %d can be opened";  // 20
inline constexpr const char* DecoderContextAllocFailed = "Could not allocate a decoder context";
// This warning is logged when me_threshold is set for a video input; motion-vector export is
// turned on in its place.
inline constexpr const char* MeThresholdUnsupported =
    "me_threshold is not supported by the installed libraries; motion vectors are exported instead";

// Output creation.
inline constexpr const char* CannotJoinMore = "Cannot join more than one output file.";
inline constexpr const char* NotSuitableOutputFormat =
    "Requested output format '%s' is not a suitable output format";  // format
inline constexpr const char* NoSuitableOutputFormat =
    "Unable to find a suitable output format for '%s'";  // file
inline constexpr const char* InvalidCodecTypeOfInputFile = "invalid codec_type of input file";
inline constexpr const char* CheckInputsFailed = "check_audio_video_sub_inputs fail: %s";  // reason
inline constexpr const char* NewVideoStreamFailed = "new_video_stream fail: %s";        // reason
inline constexpr const char* NewAudioStreamFailed = "new_audio_stream fail: %s";        // reason
inline constexpr const char* NewSubtitleStreamFailed = "new_subtitle_stream fail: %s";  // reason
inline constexpr const char* InvalidEncodingParameters = "%s: Invalid encoding parameters";  // file
inline constexpr const char* CouldNotAllocStream = "Could not alloc stream";
inline constexpr const char* ErrorParsingRcOverride = "error parsing rc_override";
inline constexpr const char* TooManyOutputFiles = "max output files %d reached";  // 20
inline constexpr const char* TooManyOutputStreams =
    "Could not alloc stream: an output file holds at most %d streams";  // 20
inline constexpr const char* EncoderContextAllocFailed = "Could not allocate an encoder context";
inline constexpr const char* OutputIsInput =
    "Output file '%s' is input file #%d of this task; it cannot be overwritten";  // file, index
inline constexpr const char* MeThresholdIgnored =
    "me_threshold is not supported by the installed encoders and is ignored";
inline constexpr const char* UnknownBitstreamFilterName = "Unknown bitstream filter %s";  // name

}  // namespace quorvia::msg
