/*
 * Adds source files to the job list. Each file is opened as a temporary engine task only long
 * enough to read its length and picture, then it is recorded as a row and the task is dropped.
 * Folders, files already listed and files the engine cannot open are skipped with a reason. Once
 * rows were added, every row's planned output is shown, and ClearJobList empties both list and
 * engine.
 */
#include "jobs/JobAdding.h"

#include <filesystem>
#include <memory>

#include "app/Paths.h"
#include "jobs/Messages.h"
#include "jobs/OutputNaming.h"
#include "jobs/PlannedOutputs.h"
#include "profiles/CurrentProfile.h"
#include "profiles/FormatProfile.h"

namespace fs = std::filesystem;

namespace quorvia {

std::string LengthText(int64_t durationUs)
{
    // Negative means unknown and shows nothing, while 61500000 µs shows "61".
    return durationUs < 0 ? std::string() : std::to_string(durationUs / 1000000);
}

namespace {

bool IsFolder(const std::string& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

int64_t DurationOf(TCustomFFmpegVCL& engine, int task)
{
    TFileStreamInfo info;
    TAVProbe* probe = engine.TaskProbe(task, 0);
    // -1 marks an unknown length for the callers, both when there is no probe and when its stream
    // info fails.
    if (!probe || !probe->GetFileStreamInfo(info)) return -1;
    return info.Duration;
}

}  // namespace

TAddFilesResult AddFiles(TJobList& list, TCustomFFmpegVCL& engine, const std::vector<std::string>& paths,
                         TIniFile& settings, const TIniFile& format, IJobPrompts& prompts,
                         const std::string& libraryFolder)
{
    TAddFilesResult result;
    const std::string folder = libraryFolder.empty() ? ExecutableFolder() + jobs::msg::LibraryFolderName : libraryFolder;
    // Without the libraries nothing is tried, so the result lists no skips and LibrariesLoaded
    // stays false.
    if (!engine.LoadLibraries(folder)) return result;
    result.LibrariesLoaded = true;

    engine.ClearTasks();
    const int code = ReadFormatCode(settings);
    const std::string section = ProfileSection(code);
    const std::string zoom = settings.ReadString(section, jobs::msg::ZoomKey, jobs::msg::DefaultZoom);
    bool folderReady = false;

    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        if (IsFolder(path)) {
            result.Skipped.push_back({path, srFolder, {}});
            continue;
        }
        if (list.ContainsCaption(path)) {
            result.Skipped.push_back({path, srDuplicate, {}});
            continue;
        }
        // The folder is made (or its warning given) once, as before a Start.
        if (!folderReady) {
            // Only a file that passed the folder and duplicate checks reaches this, so a drop of
            // nothing but skipped paths makes no folder.
            PrepareOutputFolder(settings, prompts);
            folderReady = true;
        }

        TInputOptions input;
        InitInputOptions(input);
        input.FileName = path;
        const int task = engine.AddTask(path, &input);
        if (task < 0) {
            // The engine's reason starts with the file's name, which the skip names already.
            std::string reason = engine.LastErrMsg();
            // This is a starts-with test: for clip.mp4, "clip.mp4: no streams" keeps "no streams".
            if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
            result.Skipped.push_back({path, srUnreadable, reason});
            continue;
        }
        const int64_t durationUs = DurationOf(engine, task);

        auto record = std::make_unique<TlvFilesRecord>();
        // The index within paths counts skipped entries too, so added rows keep their drop order,
        // with gaps.
        record->AddOrder = static_cast<int32_t>(i);
        record->SourceFile = path;
        // An unknown length is stored as 0 seconds, while the row's text stays empty.
        record->Duration = durationUs < 0 ? 0 : static_cast<int32_t>(durationUs / 1000000);
        record->ZoomMode = zoom;
        result.AddedRows.push_back(list.Append(std::move(record), LengthText(durationUs)));
        TVideoStreamInfo picture;
        if (TAVProbe* probe = engine.TaskProbe(task, 0); probe && probe->GetVideoStreamInfo(-1, picture))
            list.SetPicture(result.AddedRows.back(), picture.Width, picture.Height,
                            picture.FrameRateDen > 0 && picture.FrameRateNum > 0
                                ? double(picture.FrameRateNum) / picture.FrameRateDen
                                : 0);

        // Removing and clearing each round leaves the engine with no tasks once adding ends.
        engine.RemoveTask(task);
        engine.ClearTasks();
        list.Select(0);
        list.SetFocused(0);
    }
    // Every row shows what Start will write, the new ones among the rest.
    if (!result.AddedRows.empty()) ShowPlannedOutputs(list, settings, format);
    return result;
}

std::string SkipReasonText(TSkipReason reason, const std::string& detail)
{
    std::string text = reason == srFolder      ? jobs::msg::SkippedFolder
                       : reason == srDuplicate ? jobs::msg::SkippedTwice
                                               : jobs::msg::SkippedUnreadable;
    if (!detail.empty()) text += ": " + detail;
    return text;
}

bool ClearJobList(TJobList& list, TCustomFFmpegVCL& engine)
{
    // An empty list returns false without touching the engine's tasks.
    if (list.Empty()) return false;
    engine.ClearTasks();
    return list.Clear();
}

}  // namespace quorvia
