#pragma once
// Every message text, caption and INI name of the job code, in one place.
namespace quorvia::jobs::msg {

// Message box captions.
inline constexpr const char* WarningCaption = "Warning";

// Output naming: the folder in "OutPutDir" cannot be created. Filled with
// the folder and the default folder.
inline constexpr const char* CannotCreateOutputDir = "Cannot create output directory:";
inline constexpr const char* WillCreateDefaultDir = ".It will create default directory ";
inline constexpr const char* WillCreateDefaultDirEnd = "!";

// Output names.
inline constexpr const char* NewMark = "_(new)";
inline constexpr const char* NewMarkNumberedOpen = "_(new_";
inline constexpr const char* NewMarkNumberedClose = ")";

// Progress texts of the batch.
inline constexpr const char* PercentSign = "%";
inline constexpr const char* SecondUnit = " Second";
inline constexpr const char* KilobyteUnit = " kb";
inline constexpr const char* ShortenedMark = "..";
// A row's progress cell once its job ended without finishing.
inline constexpr const char* StoppedProgress = "Stopped at %d %%";  // percent reached
inline constexpr const char* NotStartedProgress = "Not converted";
inline constexpr const char* FailedProgress = "Failed: %s";  // reason
// The account of a run.
inline constexpr const char* SummaryConverted = "Converted: %d";
inline constexpr const char* SummaryStopped = "Stopped: %d";
inline constexpr const char* SummaryNotStarted = "Not converted: %d";
inline constexpr const char* SummaryFailed = "Failed: %d";

// Files that were not added, and why.
inline constexpr const char* SkippedFolder = "a folder";
inline constexpr const char* SkippedTwice = "given twice";
inline constexpr const char* SkippedUnreadable = "cannot be read";

// Start of a batch: a job whose source the engine cannot open.
inline constexpr const char* CannotAddJob = "Cannot add the job %s: %s";  // source, engine reason
// A job whose profile needs sound, for a source without any.
inline constexpr const char* NoSilentTrack =
    "The profile needs a sound track and the source has none; a silent one cannot be made: %s";  // reason

// The saved job list and its recovery after an interrupted run.
inline constexpr const char* JobListFileName = "joblist.ini";
inline constexpr const char* DamagedMark = ".damaged-";
inline constexpr const char* MissingProgress = "Missing";
inline constexpr const char* JobListIsFolder = "it is a folder";
inline constexpr const char* JobListUnreadable = "it cannot be read";
inline constexpr const char* JobListNotSaved = "The job list could not be saved to ";
inline constexpr const char* JobListSetAside = "The saved job list could not be read (%s). It was set aside as %s; the list starts empty.";
inline constexpr const char* JobListNotMoved = "The saved job list could not be read (%s) and could not be set aside; the list starts empty.";
inline constexpr const char* JobListMissing = "These files of the saved job list no longer exist; their rows are unchecked:";
inline constexpr const char* JobListInterrupted = "The last conversion was interrupted. Rows it finished (%d) are unchecked; Start converts the rest.";
inline constexpr const char* JobListPartialKept = "The incomplete output %s was kept as %s.";

// Program INI names read by the job code.
inline constexpr const char* SettingsSection = "settings";
inline constexpr const char* OutPutDirKey = "OutPutDir";
inline constexpr const char* PriorityKey = "priority";
inline constexpr const char* ZoomKey = "paraZoom";
inline constexpr const char* DefaultZoom = "lbox";
inline constexpr const char* LibraryFolderName = "LibAV";

// Snapshots: settings of section "settings" and the file names.
inline constexpr const char* SnapOutPutDirKey = "SnapOutPutDir";
inline constexpr const char* SnapFullSizeKey = "snapFullSize";
inline constexpr const char* SnapSmallSizeKey = "snapSmallSize";
inline constexpr const char* SnapBmpKey = "snapBmp";
inline constexpr const char* SnapJpgKey = "snapJpg";
inline constexpr const char* JpgCmpKey = "jpgCmp";
inline constexpr int DefaultJpgCmp = 30;
// Snapshot names: "Snapshot_" + the local time + "_full.bmp" and so on; a
// second snapshot in the same second gets "-2", "-3" ... after the time.
inline constexpr const char* SnapshotPrefix = "Snapshot_";
inline constexpr const char* SnapshotTimeFormat = "%Y%m%d-%H%M%S";
inline constexpr const char* SnapshotFullBmp = "_full.bmp";
inline constexpr const char* SnapshotSmallBmp = "_small.bmp";
inline constexpr const char* SnapshotFullJpg = "_full.jpg";
inline constexpr const char* SnapshotSmallJpg = "_small.jpg";
inline constexpr const char* SnapshotNotWritten = "The snapshot could not be written to %s.";  // file

// Columns of the job list, in order.
inline constexpr const char* ColumnSource = "Source";
inline constexpr const char* ColumnLength = "Length";
inline constexpr const char* ColumnTrimmedLength = "Trimmed Length";
inline constexpr const char* ColumnDestinationFile = "Destination File";
inline constexpr const char* ColumnProgress = "Progress";

}  // namespace quorvia::jobs::msg

namespace quorvia::jobs::msg {

// The row's account of a copy-streams job.
inline constexpr const char* CopyAllCopied = "Streams: all %d copied";  // count
inline constexpr const char* CopyCopiedPart = "Streams: %d copied";     // count
inline constexpr const char* CopyConverted = "%s %d converted: %s \xE2\x86\x92 %s";  // kind, number, from, to
inline constexpr const char* CopyLeftOut = "%s %d left out: %s has no place in this container";  // kind, number, codec
inline constexpr const char* CopyNoteSeparator = "; ";
inline constexpr const char* KindVideo = "video";
inline constexpr const char* KindAudio = "audio";
inline constexpr const char* KindSubtitle = "subtitle";
inline constexpr const char* KindOther = "stream";

// The row's note of a job whose target size leaves too few bits: bits per
// pixel, then the frame size that would do (or the larger-size advice).
inline constexpr const char* SizeTooSmallNote =
    "Target size: about %.3f bit per pixel and picture, the picture will break up; %s";
inline constexpr const char* SizeTrySmallerFrame = "a frame size of %s or smaller would keep it watchable";
inline constexpr const char* SizeTryLargerTarget = "a larger target size would keep it watchable";

}  // namespace quorvia::jobs::msg
