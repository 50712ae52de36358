#pragma once
// Texts of the command-line tools. Format texts take their arguments in the order shown.

namespace quorvia::cli::msg {

inline constexpr const char* OutIsFile = "--out: %s is a file, not a folder";                      // path
inline constexpr const char* OutCannotCreate = "--out: the folder %s cannot be created: %s";        // path, reason
inline constexpr const char* OutNotWritable = "--out: the folder %s cannot be written to: %s";      // path, reason
inline constexpr const char* FolderNotWritable = "the output folder %s cannot be written to: %s";   // path, reason
inline constexpr const char* ImageUnreadable = "--image: %s";                                       // reader's message
inline constexpr const char* NoStreamBecauseNone = "%s has no video or audio stream";               // source
inline constexpr const char* NoStreamBecauseNoAudio = "the profile writes audio only and %s has no audio stream";
inline constexpr const char* NoStreamBecauseNoVideo = "the profile writes video only and %s has no video stream";
inline constexpr const char* Paused = "paused (r resumes)";
inline constexpr const char* Resumed = "resumed";
inline constexpr const char* Stopping = "stopping every running file...";
inline constexpr const char* VersionLine = "%s (%s) %s\n";  // program, product, version
inline constexpr const char* ProductName = "Quorvia MP4 Video Converter";

}  // namespace quorvia::cli::msg
