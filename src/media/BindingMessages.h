#pragma once
// Texts of the logger, the library binding, the file-name conversion and the
// library's error codes.
// Format texts take their arguments in the order shown.

namespace quorvia::msg {

// Logger
inline constexpr const char* OnlyOneLogger = "Allow creating only one instance of TFFLogger.";
inline constexpr const char* NotValidInteger = "'%s' is not a valid integer value";  // value
inline constexpr const char* LogPrefix = "[%s @ %p]";  // class item name, context address

// Library binding
inline constexpr const char* LoadLibraryError = "Load library %s error: %s";          // file, reason
inline constexpr const char* LoadFunctionError = "Load function %s@%s error: %s";     // entry, file, reason
inline constexpr const char* LoadVariableError = "Load variable %s@%s error: %s";     // variable, file, reason
inline constexpr const char* MajorVersionMismatch =
    "run-time major version %d differs from build-time major version %d";  // run-time, build-time
inline constexpr const char* EmptyLibrarySet = "TFFmpegLoader: empty library set";

// File-name conversion
inline constexpr const char* NameTooLong =
    "File name is too long (%zu bytes, at most 2047): %s...";  // length, start of the name

// Library error texts: the file name, ": " and the text of the error code.
inline constexpr const char* LibraryErrorFormat = "%s: %s";  // file, reason
inline constexpr const char* ErrNoSuchFile = "No such file or directory";
inline constexpr const char* ErrIO = "I/O error";
inline constexpr const char* ErrNoMemory = "Not enough memory";
inline constexpr const char* ErrInvalidData = "Invalid data found when processing input";
inline constexpr const char* ErrEndOfFile = "End of file";
inline constexpr const char* ErrNumberExpected = "Number syntax expected in filename";
inline constexpr const char* ErrUnknownFormat = "Unknown format";
inline constexpr const char* ErrUnsupportedProtocol = "Unsupported network protocol";
inline constexpr const char* ErrNotImplemented = "Not yet implemented in FFmpeg";
inline constexpr const char* ErrNumber = "Error number %d occurred";  // code

}  // namespace quorvia::msg
