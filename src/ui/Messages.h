/*
 * Holds every caption, hint, message and settings key of the user interface as inline constexpr C
 * strings, grouped by window. In Qt captions a '&' makes the next letter the keyboard accelerator,
 * and '&&' shows a single ampersand. %1, %2 and so on are numbered placeholders in QString::arg
 * form, while %d and %f are printf-style formats. Because each constant is inline, every file that
 * includes the header shares one object.
 */
#pragma once
// Every caption and message text of the windows, in one place.

namespace quorvia::ui {

// Application titles.
inline constexpr const char* kStartupTitle = "Tamsel Video Converter";

// Error handler.
inline constexpr const char* kUnknownErrorText = "Unknown error";

// Tool buttons of the main window.
inline constexpr const char* kBtnAdd = "&Add";
inline constexpr const char* kBtnRemove = "&Remove";
inline constexpr const char* kBtnClear = "&Clear";
// E&dit and E&xit put their key on the second letter, so Add, Remove, Clear, Edit and Exit answer
// to A, R, C, D and X without sharing a letter.
inline constexpr const char* kBtnEdit = "E&dit";
inline constexpr const char* kBtnStart = "&Start";
// The second "Start" (beside the output folder) leaves Alt+S to the first.
inline constexpr const char* kBtnStartOut = "Start";
inline constexpr const char* kBtnExit = "E&xit";
inline constexpr const char* kBtnSettings = "&Settings";

// Menus of the main window.
inline constexpr const char* kMnuFile = "&File";
// Within the File menu the items answer to A, R, C, S, T and E; Se&ttings takes its third letter
// because &Start already holds S.
inline constexpr const char* kMnuAdd = "&Add";
inline constexpr const char* kMnuRemove = "&Remove";
inline constexpr const char* kMnuClear = "&Clear";
inline constexpr const char* kMnuStart = "&Start";
inline constexpr const char* kMnuSettings = "Se&ttings";
inline constexpr const char* kMnuExit = "&Exit";

inline constexpr const char* kMnuEdit = "&Edit";
inline constexpr const char* kMnuCrop = "&Crop";
inline constexpr const char* kMnuTrim = "&Trim";
// The doubled ampersand is shown as one, so the item reads "Video Effect & Water Mark" with V as
// its key.
inline constexpr const char* kMnuEffect = "&Video Effect && Water Mark";
inline constexpr const char* kMnuCheckAll = "Check &All";
inline constexpr const char* kMnuUncheckAll = "&Uncheck All";
inline constexpr const char* kMnuReverseCheck = "&Reverse Check";
// C&heck and U&ncheck take H and N because C and U already belong to &Crop and &Uncheck All in the
// same menu.
inline constexpr const char* kMnuCheck = "C&heck";
inline constexpr const char* kMnuUncheck = "U&ncheck";

inline constexpr const char* kMnuTools = "&Tools";
inline constexpr const char* kMnuPreference = "&Preference";
// The Tools menu's two items answer to P and S.
inline constexpr const char* kMnuSkin = "&Skin";

inline constexpr const char* kMnuHelpMenu = "&Help";
inline constexpr const char* kMnuHelp = "&Help";
// The Help menu's items answer to H, W, S and A.
inline constexpr const char* kMnuWebSite = "&Web Site";
inline constexpr const char* kMnuSupport = "&Support and Contact";
inline constexpr const char* kMnuAbout = "&About";

// Context menu of the job list.
inline constexpr const char* kPopCrop = "&Crop";
inline constexpr const char* kPopTrim = "&Trim";
inline constexpr const char* kPopEffect = "&Video Effect && Water Mark";
// Add through Video Information carry no '&', so in the context menu only Crop, Trim and Video
// Effect have keys.
inline constexpr const char* kPopAdd = "Add";
inline constexpr const char* kPopRemove = "Remove";
inline constexpr const char* kPopClear = "Clear";
inline constexpr const char* kPopStart = "Start";
inline constexpr const char* kPopFileInfo = "Video Information";

// Marks of rows whose job trims, crops or treats the picture, and their tooltip.
inline constexpr const char* kMarkTrimLetter = "T";
// The three one-letter marks are the initials of the Trim, Crop and Effects tooltip lines below.
inline constexpr const char* kMarkCropLetter = "C";
inline constexpr const char* kMarkEffectsLetter = "E";
// MarksOf fills %1 with the start and %2 with start plus duration, both through EditTimeText; a
// start of 10 s with a duration of 5 s gives an end of 15 s.
inline constexpr const char* kMarkTrim = "Trim: %1 to %2";
// Used instead of the line above when the trim has a start but no duration.
inline constexpr const char* kMarkTrimToEnd = "Trim: %1 to the end";
// MarksOf passes the four numbers in the record's order: CropTop, CropLeft, CropBottom, CropRight.
inline constexpr const char* kMarkCrop = "Crop: %1 top, %2 left, %3 bottom, %4 right (pixels)";
// %1 is the comma-separated list EffectsText builds from the templates below, for example: text
// "Hi", brightness 20.
inline constexpr const char* kMarkEffects = "Effects: %1";
// The escaped quotes put the watermark text inside double quotes.
inline constexpr const char* kMarkText = "text \"%1\"";
// MarksOf passes only the picture's file name, without its folder.
inline constexpr const char* kMarkPicture = "picture %1";
// Each level template is used only when its value differs from that level's neutral value.
inline constexpr const char* kMarkBrightness = "brightness %1";
inline constexpr const char* kMarkContrast = "contrast %1";
inline constexpr const char* kMarkSaturation = "saturation %1";
inline constexpr const char* kMarkExposure = "exposure %1";

// Output folder row.
inline constexpr const char* kLblOutputFolder = "Output Folder:";
// A folder typed into the field, checked on leaving it.
inline constexpr const char* kFolderNotAbsolute = "Type the whole path of a folder, starting with / or ~.";
inline constexpr const char* kFolderIsAFile = "A file of that name is in the way.";
inline constexpr const char* kFolderNotWritable = "You have no permission to write there.";
inline constexpr const char* kFolderRefused = "%1 cannot be the output folder: %2";
inline constexpr const char* kFolderCreateQuestion = "The folder %1 does not exist. Create it?";
inline constexpr const char* kFolderNotCreated = "The folder %1 cannot be created: %2";
// The plain Browse and Open carry no '&', unlike kBtnBrowsAccel and kBtnOpenAccel of the
// preferences window.
inline constexpr const char* kBtnBrows = "Browse";
inline constexpr const char* kBtnOpen = "Open";

// Profile picker.
inline constexpr const char* kLblOutputFormat = "Output Format:";

// Parameter panel.
inline constexpr const char* kGrpVideoOptions = "Video Options";
inline constexpr const char* kGrpAudioOptions = "Audio Options";
inline constexpr const char* kLblFrameSize = "Frame Size:";
inline constexpr const char* kLblVideoEncoder = "Encoder:";
inline constexpr const char* kLblVideoBitRate = "BitRate (Kbps):";
inline constexpr const char* kLblFrameRate = "FrameRate (Fps):";
inline constexpr const char* kLblZoom = "Zoom:";
inline constexpr const char* kLblTargetSize = "Target Size (MB):";
// The target size box: "off" keeps the bit rate; the sizes are megabytes of
// 1,000,000 bytes.
inline constexpr const char* kTargetSizeOff = "off";
// Nine sizes as text, smallest first; "25" stands for 25,000,000 bytes and "1000" for
// 1,000,000,000 bytes.
inline constexpr const char* kTargetSizes[] = {"8", "10", "16", "25", "50", "100", "250", "500", "1000"};
inline constexpr const char* kHintTargetSize =
    "Fit each file to this many megabytes (1,000,000 bytes): the video bit rate follows from the length and "
    "the sound, in two passes where the encoder can";
// A target size too small for the picture: size, seconds, bits per pixel,
// then the advice (one of the two below).
inline constexpr const char* kSizeTooSmall =
    "%1 MB for %2 s gives about %3 bit per pixel and picture: the picture will break up. %4";
inline constexpr const char* kSizeTrySmallerFrame = "A frame size of %1 or smaller would keep it watchable.";
inline constexpr const char* kSizeTryLargerTarget = "Choose a larger target size.";
inline constexpr const char* kLblSampleRate = "SampleRate (Hz):";
inline constexpr const char* kLblAudioBitRate = "BitRate (Kbps):";
inline constexpr const char* kLblAudioEncoder = "Encoder:";
inline constexpr const char* kLblChannel = "Channel:";
inline constexpr const char* kLblVolume = "Volume:";
inline constexpr const char* kBtnDefault = "Default";
inline constexpr const char* kZoomFullScreen = "Full Screen";
inline constexpr const char* kZoomLetterBox = "Letter Box";
inline constexpr const char* kZoomPanAndScan = "Pan and Scan";
// The settings window's zoom box.
inline constexpr const char* kZoomFullScreenSettings = "Full screen";
inline constexpr const char* kZoomLetterBoxSettings = "Letterbox";
inline constexpr const char* kMsgVideoBitRateInvalid = "Video BitRate is not a valid value!";
inline constexpr const char* kMsgSampleRateInvalid = "Audio SampleRate is not a valid value!";
inline constexpr const char* kMsgAudioBitRateInvalid = "Audio BitRate is not a valid value!";
inline constexpr const char* kMsgEnterNumerical = "Please enter numerical.";
inline constexpr const char* kMsgFrameSizeInvalid = "Frame Size is not a valid value!";
inline constexpr const char* kMsgFrameSizeEven = "Frame Size must be a multiple of 2.";
inline constexpr const char* kMsgFrameSizeCorrect = "The correct value:";
// The caption shared by the parameter panel's input messages above.
inline constexpr const char* kInputErrorTitle = "Input Error!";

// Open dialog.
inline constexpr const char* kOpenDialogTitle = "Open";

// Progress window.
inline constexpr const char* kProgressTitle = "Progress";
inline constexpr const char* kLblCurrentTime = "Current Time:";
inline constexpr const char* kLblLength = "Length:";
inline constexpr const char* kLblFileSize = "File Size:";
inline constexpr const char* kLblProgress = "Progress:";
inline constexpr const char* kLblFile = "File:";
inline constexpr const char* kBtnPause = "Pause";
inline constexpr const char* kBtnResume = "Resume";
inline constexpr const char* kBtnCancel = "Cancel";
inline constexpr const char* kBtnStop = "Stop";
inline constexpr const char* kChkShutDown = "Shut down computer after conversion";
inline constexpr const char* kChkOpenFolder = "Open the output folder after conversion";
inline constexpr const char* kHintSnapshot = "Save snapshot picture";
// Status lines after a snapshot.
inline constexpr const char* kSnapshotSaved = "Snapshot saved: %1";
// With a second placeholder for the count, %2 set to 3 ends the line with "(and 3 more)".
inline constexpr const char* kSnapshotSavedMore = "Snapshot saved: %1 (and %2 more)";
// The open dialog's button that adds the folder shown or selected.
inline constexpr const char* kBtnAddFolder = "Add &Folder";

// Preferences window.
inline constexpr const char* kPreferenceTitle = "Preference";
inline constexpr const char* kLblSnapshotFolder = "Snapshot folder:";
// O&pen takes P because &Ok in the same window holds O.
inline constexpr const char* kBtnOpenAccel = "O&pen";
inline constexpr const char* kBtnBrowsAccel = "&Browse";
inline constexpr const char* kLblSnapshotSize = "Snapshot size:";
inline constexpr const char* kChkFullSize = "Full Size";
inline constexpr const char* kChkSmallSize = "Small Size";
inline constexpr const char* kLblSnapshotFormat = "Snapshot format:";
inline constexpr const char* kChkBmp = "BMP";
inline constexpr const char* kChkJpg = "JPG";
inline constexpr const char* kLblJpgQuality = "Jpg Compression Quality:";
inline constexpr const char* kLblJpgQualityNote = "(The higher the value, the better the image quality.)";
inline constexpr const char* kGrpPriority = "Work priority";
inline constexpr const char* kPriorityNames[] = {"Idle", "Normal", "Lower", "Lowest"};
inline constexpr const char* kBtnOk = "&Ok";
// &Cancel and &Default answer to C and D, unlike the unkeyed kBtnCancel and kBtnDefault.
inline constexpr const char* kBtnCancelAccel = "&Cancel";
inline constexpr const char* kBtnDefaultAccel = "&Default";

// Settings window.
inline constexpr const char* kSettingsTitle = "Settings";

// Folder picker.
inline constexpr const char* kDirectoryTitle = "Browse";
inline constexpr const char* kLblSelectDirectory = "Please select an output directory:";
// The folder picker's Ok and Cancel carry no keys, unlike the preferences window's &Ok and
// &Cancel.
inline constexpr const char* kBtnOkPlain = "Ok";
inline constexpr const char* kBtnCancelPlain = "Cancel";
inline constexpr const char* kMsgCdRomFolder = "Output folder cannot be located in CD-ROM.Please select another folder.";
// The path label answers to P, and &New Folder to N.
inline constexpr const char* kLblFolderPath = "&Path:";
inline constexpr const char* kBtnNewFolder = "&New Folder";
inline constexpr const char* kNewFolderName = "New Folder";
inline constexpr const char* kMsgNoSuchFolder = "There is no folder %1.";
inline constexpr const char* kMsgSelectParentFolder = "Select the folder to make the new folder in.";
inline constexpr const char* kMsgFolderNotCreated = "The new folder cannot be made in %1: %2.";
// The escaped quotes show the slash inside double quotes.
inline constexpr const char* kMsgFolderNameInvalid = "A folder name cannot be empty or contain \"/\".";
inline constexpr const char* kMsgFolderNameTaken = "There is already a folder or file named %1 here.";
inline constexpr const char* kMsgFolderNotRenamed = "The folder %1 cannot be renamed to %2.";

// The user guide's window.
inline constexpr const char* kGuideTitle = "User guide";
inline constexpr const char* kBtnGuideClose = "&Close";
inline constexpr const char* kGuideMissing = "The user guide %1 cannot be read.";

// About window.
inline constexpr const char* kAboutTitle = "About";
inline constexpr const char* kAboutLine1 = "Converts video and audio files for players, phones and consoles.";
inline constexpr const char* kAboutLine2 = "Built on the FFmpeg libraries, Qt and SDL.";

// Editing windows (trim, crop, watermark): preview transport (its buttons'
// hints are the preview panel's).
inline constexpr const char* kPreviewTimePrefix = "Time:    ";
// The runs of spaces in these prefixes are part of the shown text and set the label apart from its
// value.
inline constexpr const char* kPreviewDurationPrefix = "Duration:    ";
inline constexpr const char* kPreviewTimeZero = "0.0";
// Reads the same as kZeroTime of the preview panel below.
inline constexpr const char* kPreviewClearTime = "00:00:00";

// Trim window.
inline constexpr const char* kTrimTitle = "Trim";
inline constexpr const char* kLblTrimSourceName = "Source Name:";
inline constexpr const char* kLblSetStart = "Set Start Time:";
inline constexpr const char* kLblSetEnd = "Set End Time:";
inline constexpr const char* kLblTrimLength = "Trim Length:";
inline constexpr const char* kLblTimeUnits = "(HH:MM:SS)";
inline constexpr const char* kBtnTakeTime = "&Ok";
inline constexpr const char* kBtnTrimReset = "&Reset";
// The end's "Ok" shows the same caption with a letter of its own.
inline constexpr const char* kBtnTakeEndTime = "O&k";
// These carry S and E as keys, unlike the plain kLblSetStart and kLblSetEnd above.
inline constexpr const char* kLblSetStartKeyed = "Set &Start Time:";
inline constexpr const char* kLblSetEndKeyed = "Set &End Time:";
inline constexpr const char* kHintTakeStart =
    "Set the start to the time typed (or, if none was typed, to the preview's time)";
inline constexpr const char* kHintTakeEnd =
    "Set the end to the time typed (or, if none was typed, to the preview's time)";
inline constexpr const char* kHintTypedTime = "Type a time as hh:mm:ss.mmm, mm:ss or seconds and press Enter";
// Read as mm:ss, the example 1:15 is 75 seconds, so the two examples lie half a second apart.
inline constexpr const char* kTrimNotATime =
    "\"%1\" is not a time. Type hh:mm:ss.mmm, mm:ss or seconds, for example 1:15 or 75.5.";
inline constexpr const char* kTrimStartBeyondLength = "The start %1 must come before the end of the file (%2).";
inline constexpr const char* kTrimStartNotBeforeEnd = "The start %1 must come before the end (%2).";
inline constexpr const char* kTrimEndNotAfterStart = "The end %1 must come after the start (%2).";

// The copy-streams profiles: what does not apply without re-encoding.
inline constexpr const char* kCopyNoticePanel =
    "This profile copies the streams as they are: frame size, rates, zoom, sound settings, crop, effects and "
    "watermarks need a profile that re-encodes. A trim starts at the key frame at or before its start.";
inline constexpr const char* kCopyNoticeCrop =
    "The current profile copies the streams without re-encoding: the crop is kept with the file and applies "
    "when it is converted with a profile that re-encodes.";
inline constexpr const char* kCopyNoticeEffects =
    "The current profile copies the streams without re-encoding: effects and watermarks are kept with the file "
    "and apply when it is converted with a profile that re-encodes.";

// Crop window.
inline constexpr const char* kCropTitle = "Crop";
inline constexpr const char* kGrpCropSize = "Crop Size";
inline constexpr const char* kLblCropUp = "Up";
inline constexpr const char* kLblCropLeft = "Left";
inline constexpr const char* kLblCropDown = "Down";
inline constexpr const char* kLblCropRight = "Right";
inline constexpr const char* kBtnCropReset = "Reset";
inline constexpr const char* kLblCropTime = "Time:";
inline constexpr const char* kLblCropLength = "Length:";
inline constexpr const char* kLblCropSource = "Source File:";
// The leading space keeps the unit apart from the number before it.
inline constexpr const char* kCropSecondUnit = " Second";
// In printf form %.3d pads to three digits, so 5 and 7 give "5.007".
inline constexpr const char* kCropLengthFormat = "%d.%.3d";
inline constexpr const char* kLblCropResult = "Result: %1 x %2";
inline constexpr const char* kHintCropMargin = "Pixels of the source picture cut off this side (even numbers)";

// Watermark and effects window.
inline constexpr const char* kWaterTitle = "Watermark";
// The two trailing spaces keep the caption apart from whatever follows it.
inline constexpr const char* kWaterCaptionPrefix = "Water Mark  ";
inline constexpr const char* kPageAddText = "Add Text";
inline constexpr const char* kPageAddImage = "Add Image";
inline constexpr const char* kPageEffect = "Effect";
inline constexpr const char* kGrpSourcePreview = "Source Preview";
inline constexpr const char* kLblFont = "Font:";
inline constexpr const char* kLblFontSize = "Font Size:";
inline constexpr const char* kLblFontColor = "Font Color:";
inline constexpr const char* kChkBold = "Bold";
inline constexpr const char* kChkItalic = "Italic";
inline constexpr const char* kChkUnderline = "Underline";
inline constexpr const char* kChkStrikeOut = "StrikeOut";
inline constexpr const char* kLblHorizontalPosition = "Horizontal Position:";
inline constexpr const char* kLblVerticalPosition = "Vertical Position:";
// A bare percent sign used as a label; it holds no placeholder.
inline constexpr const char* kLblPercent = "%";
inline constexpr const char* kBtnClearText = "Clear Text";
inline constexpr const char* kBtnFontDialog = "&Font...";
inline constexpr const char* kBtnColorDialog = "Co&lor...";
inline constexpr const char* kLblImage = "Image:";
inline constexpr const char* kBtnBrowsImage = "&Browse";
// Qt's file dialog name-filter form: a description followed by the patterns in parentheses.
inline constexpr const char* kBmpFilter = "Bitmap files (*.bmp)";
inline constexpr const char* kLblTransparency = "Transparency:";
inline constexpr const char* kRbTransparent1 = "Transparent style 1";
inline constexpr const char* kRbTransparent2 = "Transparent style 2";
inline constexpr const char* kBtnClearImage = "Clear Image";
inline constexpr const char* kLblBrightness = "Brightness:";
inline constexpr const char* kLblContrast = "Contrast:";
inline constexpr const char* kLblSaturation = "Saturation:";
inline constexpr const char* kLblExposure = "Exposure:";
inline constexpr const char* kChkProcessText = "Process  Added Text";
inline constexpr const char* kChkProcessImage = "Process  Added Image";
inline constexpr const char* kBtnWaterOk = "&Ok";
// Ok and Cancel of this window answer to O and C.
inline constexpr const char* kBtnWaterCancel = "&Cancel";

// Program INI.
inline constexpr const char* kSectionSettings = "settings";
// The keys below are written as shown, with the same mixed case.
inline constexpr const char* kKeySkinIndex = "skinIndex";
// The main window's place and size, and the job list's column widths.
inline constexpr const char* kKeyWindowGeometry = "mainWindowGeometry";
inline constexpr const char* kKeyListColumns = "jobListColumns";
inline constexpr const char* kKeyOutPutDir = "OutPutDir";
inline constexpr const char* kKeySnapOutPutDir = "SnapOutPutDir";
// Differs from kKeySnapOutPutDir only in the case of its first letter, so the two are different
// keys wherever keys are compared case by case.
inline constexpr const char* kKeySnapOutPutDirWrite = "snapOutPutDir";  // as the preferences window writes it
inline constexpr const char* kKeySnapFullSize = "snapFullSize";
inline constexpr const char* kKeySnapSmallSize = "snapSmallSize";
inline constexpr const char* kKeySnapBmp = "snapBmp";
inline constexpr const char* kKeySnapJpg = "snapJpg";
inline constexpr const char* kKeyJpgCmp = "jpgCmp";
inline constexpr const char* kKeyPriority = "priority";


// Preview panel of the main window.
inline constexpr const char* kHintPlay = "play";
inline constexpr const char* kHintPausePlay = "pause";
inline constexpr const char* kHintStopPlay = "stop";
inline constexpr const char* kHintCapture = "capture image";
inline constexpr const char* kChkMute = "Mute";
// The preview panel's volume and mute are kept under these two keys.
inline constexpr const char* kKeyVolume = "volume";
inline constexpr const char* kKeyMute = "mute";
inline constexpr const char* kZeroTime = "00:00:00";
// %f prints six decimals, so 12.5 with 640 and 480 reads "duration: 12.500000, frame size:
// 640x480".
inline constexpr const char* kFileOpenedLine = "duration: %f, frame size: %dx%d";
// The values 1, 5 and 9 give "1:05:09"; the hours are not padded.
inline constexpr const char* kLengthFormat = "%d:%.2d:%.2d";
inline constexpr const char* kLibAVFolder = "LibAV";


// File information window.
inline constexpr const char* kInfoTitle = "File information";
inline constexpr const char* kLblFileName = "File Name:";
inline constexpr const char* kLblDuration = "Duration:";
inline constexpr const char* kGrpVideo = "Video ";
inline constexpr const char* kGrpAudio = "Audio";
inline constexpr const char* kInfoFormat = "Format:";
inline constexpr const char* kInfoResolution = "Resolution:";
inline constexpr const char* kInfoBitRate = "Bit Rate:";
inline constexpr const char* kInfoFrameRate = "Frame Rate:";
inline constexpr const char* kInfoTotalFrame = "Total Frame:";
inline constexpr const char* kInfoSampleRate = "Sample Rate:";
inline constexpr const char* kInfoChannel = "Channel:";
// The values 12 and 45 give "12.045 Second".
inline constexpr const char* kInfoSeconds = "%d.%.3d Second";
inline constexpr const char* kAudioMark = "Audio:";
inline constexpr const char* kVideoMark = "Video:";
// A figure worked out from others, not stated by the file.
inline constexpr const char* kInfoAbout = "about %1";
// The text shown where a figure is not known.
inline constexpr const char* kInfoNotKnown = "N/A";

// Files that could not be added.
inline constexpr const char* kNotAddedCaption = "Files not added";
inline constexpr const char* kFilesNotAdded = "These files were not added:";
inline constexpr const char* kFolderWithoutMedia = "a folder without media files";

// The progress window's "File:" value: source, arrow, output.
inline constexpr const char* kOutputArrow = "  \u2192  ";

// A folder, file or address nothing could open.
inline constexpr const char* kWarningCaption = "Warning";
// %1 takes the folder, file or address that could not be opened.
inline constexpr const char* kNothingOpened = "Nothing could open %1.";

// The account at the end of a run.
inline constexpr const char* kRunOverCaption = "Conversion finished";
// The caption for the button that opens the output folder in the end-of-run account.
inline constexpr const char* kOpenOutputFolder = "Open the output folder";

// Closing a window while a run goes on.
inline constexpr const char* kStopQuestion = "Stop the conversion?";

// One program at a time keeps the job list.
inline constexpr const char* kJobListInUse =
    "The job list is kept by another Quorvia window. This window starts with an empty list, which is not saved.";

}  // namespace quorvia::ui
