/*
 * Holds the transcode's message texts as compile-time string constants in one namespace, grouped
 * by the stage that raises or logs them. Texts with conversion specifiers are filled by a
 * printf-style formatter such as StrFormat, whose arguments must match the specifiers in order and
 * type; with printf-style formatting a mismatch is undefined behaviour, not a compile error. The
 * other texts are thrown or logged unchanged.
 */
#pragma once
// Message texts of the transcode (set-up, packet loop, decoding, stream copy,
// writing, run wrapper and reports). printf-style where they take values.
namespace quorvia::transcode::msg {

// Set-up.
inline constexpr const char* NoOutputStream = "Output file #%d does not contain any stream";
// Raised when maps are given and their count differs from the output streams summed over all
// slots; a join counts its repeated streams once per slot.
inline constexpr const char* MapCountMismatch = "Number of stream maps must match number of output streams";
// Filled with the map entry's file and stream index when either is negative or past the input
// tables; the sync text below works the same way on the sync entry.
inline constexpr const char* MapNoInputStream = "Could not find input stream #%d.%d";
inline constexpr const char* MapNoSyncStream = "Could not find sync stream #%d.%d";
// Also raised when copying a stream's codec parameters or allocating an output packet fails.
inline constexpr const char* MallocFail = "av_mallocz fail";
inline constexpr const char* ReallocFail = "av_realloc fail";
// Arguments in order: the map's input file and stream, its type name, then the output slot, stream
// index and type name.
inline constexpr const char* CodecTypeMismatch = "Codec type mismatch for mapping #%d.%d (%s) -> #%d.%d (%s)";
inline constexpr const char* NoMatchingInput = "Could not find input stream matching output stream #%d.%d (%s)";
inline constexpr const char* ExtradataTooLarge = "icodec.extradata_size is invalid (too large)";
// This text and the next three reject stream copy when a frame hook, a video hook, a preview flag
// or a volume other than 256 asks for decoded frames.
inline constexpr const char* CopyAndCustomHook = "-vcodec copy and CustomHook are incompatible (frames are not decoded)";
inline constexpr const char* CopyAndVhook = "-vcodec copy and -vhook are incompatible (frames are not decoded)";
inline constexpr const char* CopyAndPostHooks = "-vcodec copy and PostHooks are incompatible (frames are not decoded)";
inline constexpr const char* CopyAndVolume = "-acodec copy and -vol are incompatible (frames are not decoded)";
inline constexpr const char* InvalidOutputCodecType = "invalid codec_type of output stream";
inline constexpr const char* FifoAllocFail = "av_fifo_alloc fail";
inline constexpr const char* CannotWriteLog = "Cannot write log file %s for pass-1 encoding";
inline constexpr const char* LogAllocFail = "Could not allocate file buffer: Error reading log file \"%s\" for pass-2 encoding";
// Raised as well when the pass-2 log cannot be opened at all.
inline constexpr const char* LogReadFail = "Cannot read file: Error reading log file \"%s\" for pass-2 encoding";
inline constexpr const char* OutputBufferFail = "Cannot allocate %d bytes output buffer";
// The codec id is printed as a plain integer, not as a codec name.
inline constexpr const char* EncoderNotFound = "Encoder (codec id %d) not found for output stream #%d.%d (%s)";
inline constexpr const char* EncoderOpenFail =
    "Error while opening encoder for output stream #%d.%d (%s) - maybe incorrect parameters such as "
    "bit_rate, rate, width or height. Please check error log message to find out more detail information.";
inline constexpr const char* DecoderNotFound = "Decoder (codec id %d) not found for input stream #%d.%d (%s)";
inline constexpr const char* DecoderOpenFail = "Error while opening decoder for input stream #%d.%d (%s)";
inline constexpr const char* MetaOutIndex = "Invalid output file index %d map_meta_data(%d,%d)";
inline constexpr const char* MetaInIndex = "Invalid input file index %d map_meta_data(%d,%d)";
inline constexpr const char* HeaderFail = "Could not write header for output file #%d (incorrect codec parameters ?)";
// The session description follows on its own line after CR LF.
inline constexpr const char* Sdp = "SDP:\r\n%s";
inline constexpr const char* StreamMapping = "Stream mapping:";
inline constexpr const char* StreamMappingLine = "  Stream #%d.%d -> #%d.%d (%s)";
inline constexpr const char* StreamMappingSync = " [sync #%d.%d (%s)]";
// The threads option keeps its message; the codec contexts use every core anyway.
inline constexpr const char* BitstreamFilterInit = "Failed to initialize bitstream filter %s for stream %d: %s";

// Packet loop.
inline constexpr const char* TimestampDiscontinuity = "timestamp discontinuity %lld, new offset= %lld";
inline constexpr const char* DecodeError = "Error while decoding stream #%d.%d (%s)";
// Once per run: packets the decoders refused, skipped.
inline constexpr const char* DamagedPacketsSkipped = "%lld damaged packets skipped";  // count
// An input that could not be read to its end, and where its output was kept.
inline constexpr const char* ReadFail = "%s: %s at %s";  // file, library's reason, hh:mm:ss of the input
inline constexpr const char* PartialKept = "The incomplete output was kept as %s";  // file

// Decoding, stream copy, writing.
inline constexpr const char* MultipleFrames = "Multiple frames in a packet from stream %d";
inline constexpr const char* InvalidCodecType = "invalid codec_type";
inline constexpr const char* BitstreamFilterFail = "%s failed for stream %d, codec %s";
// Used as a prefix: the library's reason follows it in the thrown text.
inline constexpr const char* WriteFail = "av_interleaved_write_frame()";
// Matches DoSubtitlesOut receiving AV_NOPTS_VALUE as its pts.
inline constexpr const char* SubtitleNoPts = "Subtitle packets must have a pts";
inline constexpr const char* SubtitleEncodeFail = "Subtitle encoding failed";
inline constexpr const char* TrailerFail = "av_write_trailer()";
// A run that ended without writing any picture (or, without video, any sound).
inline constexpr const char* NoVideoWritten =
    "No video frame was written (is the start time beyond the end of the input?)";
inline constexpr const char* NoAudioWritten =
    "No audio frame was written (is the start time beyond the end of the input?)";

// Run wrapper and reports.
inline constexpr const char* NeedOutputFile = "At least one output file must be specified";
inline constexpr const char* NeedInputFile = "At least one input file must be specified";
// Field widths keep successive progress lines aligned: frame count 5 wide, fps 3 wide, quality
// with one decimal.
inline constexpr const char* ReportFrame = "frame=%5d fps=%3d q=%3.1f ";
inline constexpr const char* ReportQ = "q=%2.1f ";
// Size in kilobytes with no decimals, time in seconds with two, bitrate in kilobits per second
// with one.
inline constexpr const char* ReportSize = "size=%8.0fkB time=%0.2f bitrate=%6.1fkbits/s";
inline constexpr const char* ReportDupDrop = " dup=%d drop=%d";
// Ends with CR LF; %% prints the percent sign after the overhead value.
inline constexpr const char* FinalStatistics =
    "video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead %f%%\r\n";

}  // namespace quorvia::transcode::msg
