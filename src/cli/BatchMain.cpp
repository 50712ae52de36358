// quorvia-batch: converts files with an output profile, as the desktop
// program's Start does, on the terminal. See BatchUsage() for the options.
#include <QGuiApplication>
#include <QtGlobal>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/IniFile.h"
#include "app/Paths.h"
#include "cli/BatchArguments.h"
#include "cli/BatchChecks.h"
#include "cli/CliMessages.h"
#include "cli/LogFolding.h"
#include "cli/ProfileListing.h"
#include "cli/StatusBoard.h"
#include "cli/VersionText.h"
#include "cli/BatchTerminal.h"
#include "jobs/TargetSize.h"
#include "media/TextFormat.h"
#include "cli/RunCommands.h"
#include "engine/FFmpegVCL.h"
#include "media/Loader.h"
#include "media/Logger.h"
#include "jobs/BatchDriver.h"
#include "jobs/CallQueueDispatcher.h"
#include "jobs/JobAdding.h"
#include "jobs/OptionBuilder.h"
#include "probe/AVProbe.h"
#include "profiles/CurrentProfile.h"
#include "profiles/FormatProfile.h"
#include "profiles/ProfileDefaults.h"

namespace {

using namespace quorvia;
using namespace quorvia::cli;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A private copy of the program INI: this run's choices (--profile, --out,
// --zoom, default choices) go there, never into the user's file.
class TSettingsCopy {
public:
    explicit TSettingsCopy(const std::string& original)
    {
        std::string name = (fs::temp_directory_path() / "quorvia-batch-XXXXXX").string();
        const int fd = mkstemp(name.data());
        if (fd < 0) throw std::runtime_error("cannot create a temporary settings file");
        close(fd);
        path_ = name;
        std::error_code ec;
        if (fs::exists(original, ec)) fs::copy_file(original, path_, fs::copy_options::overwrite_existing, ec);
    }
    ~TSettingsCopy()
    {
        std::error_code ec;
        fs::remove(path_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

int64_t Microseconds(double seconds) { return static_cast<int64_t>(seconds * 1e6 + 0.5); }

// Puts the command line's trim, crop and effect settings into every job.
void ApplyToJobs(const TBatchArguments& args, TJobList& list)
{
    for (int row = 0; row < list.Count(); ++row) {
        TlvFilesRecord& job = list.Record(row);
        job.TrimStart = Microseconds(args.TrimStart);
        job.TrimDuration = Microseconds(args.TrimDuration);
        // Crop values are even: the picture's chroma comes in pairs of pixels.
        job.CropTop = args.Crop[0] & ~1;
        job.CropLeft = args.Crop[1] & ~1;
        job.CropBottom = args.Crop[2] & ~1;
        job.CropRight = args.Crop[3] & ~1;
        if (args.Brightness) job.Effects.Brightness = *args.Brightness;
        if (args.Contrast) job.Effects.Contrast = *args.Contrast;
        if (args.Saturation) job.Effects.Saturation = *args.Saturation;
        if (args.Exposure) job.Effects.Exposure = *args.Exposure;
        if (args.Text.empty() && args.Image.empty()) continue;

        // Watermark positions are pixels of the decoded source frame.
        TCustomAVProbe probe;
        const TSourceVideo video = probe.LoadFile(job.SourceFile) ? SourceVideoOf(probe) : TSourceVideo{};
        auto pixels = [](int size, int percent) { return static_cast<int32_t>(size * (percent / 100.0)); };
        if (!args.Text.empty()) {
            job.Effects.WaterText = args.Text;
            if (!args.TextFont.empty()) job.Effects.WaterFont.Name = args.TextFont;
            if (args.TextSize) job.Effects.WaterFont.Size = *args.TextSize;
            if (args.TextColor) job.Effects.WaterFont.Color = *args.TextColor;
            job.Effects.WaterTextHorz = args.TextPos[0];
            job.Effects.WaterTextVert = args.TextPos[1];
            job.Effects.WaterTextX = pixels(video.Width, args.TextPos[0]);
            job.Effects.WaterTextY = pixels(video.Height, args.TextPos[1]);
        }
        if (!args.Image.empty()) {
            job.Effects.WaterImage = fs::absolute(args.Image).string();
            job.Effects.WaterImageHorz = args.ImagePos[0];
            job.Effects.WaterImageVert = args.ImagePos[1];
            job.Effects.WaterImageX = pixels(video.Width, args.ImagePos[0]);
            job.Effects.WaterImageY = pixels(video.Height, args.ImagePos[1]);
        }
    }
}

// Errors always; warnings once each unless quiet; the rest when verbose.
TLogFolding& Folding()
{
    static TLogFolding folding([](const std::string& line) { TStatusBoard::Stderr().Message(line); });
    return folding;
}

void Say(const std::string& line) { TStatusBoard::Stderr().Message(line); }

// A task logs its failure (sender the task, level "quiet") just before its
// end, and the job's own line then says it with the file: such lines wait
// for the next job end and are dropped when a job line carries them.
class THeldFailures {
public:
    void Hold(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(lock_);
        held_.push_back(text);
    }
    // The held lines but the one equal to `error` (once), to be shown now.
    std::vector<std::string> Release(const std::string& error)
    {
        std::lock_guard<std::mutex> lock(lock_);
        std::vector<std::string> rest = std::exchange(held_, {});
        const auto same = std::find(rest.begin(), rest.end(), error);
        if (!error.empty() && same != rest.end()) rest.erase(same);
        return rest;
    }

private:
    std::mutex lock_;
    std::vector<std::string> held_;
};

THeldFailures& HeldFailures()
{
    static THeldFailures held;
    return held;
}

int Fail(int status, const std::string& message)
{
    Say("quorvia-batch: " + message);
    return status;
}

// How long the job's output can be: the source's duration from the trim start.
int64_t TrimmedLength(const TlvFilesRecord& job)
{
    TCustomAVProbe probe;
    TFileStreamInfo info;
    if (!probe.LoadFile(job.SourceFile) || !probe.GetFileStreamInfo(info) || info.Duration <= 0) return 0;
    const int64_t rest = info.Duration - job.TrimStart;
    return rest > 0 ? rest : 0;
}

int Run(const TBatchArguments& args)
{
    std::string problem;
    const std::string outFolder = args.OutputFolder.empty() ? "" : fs::absolute(args.OutputFolder).string();
    if (!outFolder.empty() && !CheckOutputFolder(outFolder, problem)) return Fail(2, problem);
    if (!args.Image.empty() && !CheckWatermarkImage(args.Image, problem)) return Fail(2, problem);

    TSettingsCopy copy(DefaultSettingsFile());
    TFormatProfileStore store(DefaultFormatFile(), copy.Path());
    TIniFile& settings = store.SettingsIni();
    const TIniFile& format = store.FormatIni();

    if (args.ListProfiles) {
        PrintProfiles(store, stdout);
        return 0;
    }
    std::optional<int> chosen = args.Profile;
    if (!args.ProfileName.empty() && !(chosen = ProfileByName(args.ProfileName, problem))) return Fail(2, problem);
    const int code = chosen ? *chosen : ReadFormatCode(settings);
    if (!format.SectionExists(ProfileSection(code)))
        return Fail(2, "no profile " + std::to_string(code) + " in " + format.FileName());
    settings.WriteInteger(kSettingsSection, kFormatCodeKey, code);
    if (ProfileNeverSetUp(store, code)) StoreDefaultChoices(store, code);
    if (!args.Zoom.empty()) store.WritePara(code, "paraZoom", args.Zoom);
    if (args.SizeMB > 0) {
        if (store.CopiesStreams(code) || !store.ReadChoiceList(code, TChoiceKey::ckVideoBitRate).Enabled)
            return Fail(2, "--size-mb: profile " + std::to_string(code) + " has no video bit rate to fit");
        store.WritePara(code, kParaTargetSize, StrFormat("%g", args.SizeMB));
    }
    if (!outFolder.empty()) settings.WriteString(kSettingsSection, "OutPutDir", outFolder);
    // The INI's folder: one that cannot be created falls back to the default
    // as in the desktop program, but one that exists unwritable would fail
    // every file alike.
    if (!CheckExistingFolderWritable(settings.ReadString(kSettingsSection, "OutPutDir", DefaultOutputFolder()), problem))
        return Fail(2, problem);

    TFFmpegVCL engine;
    TJobList list;
    TTerminalPrompts prompts([&args](const std::string& line) {
        if (!args.Quiet) Folding().Show(line);
    });
    std::vector<std::string> files;
    for (const std::string& f : args.Files) files.push_back(fs::absolute(f).lexically_normal().string());
    const TAddFilesResult added = AddFiles(list, engine, files, settings, format, prompts);
    if (!added.LibrariesLoaded) return Fail(1, engine.LastErrMsg());
    // Files that could not be added stay in the summary as jobs not converted.
    std::vector<TJobOutcome> skipped;
    for (const TSkippedFile& s : added.Skipped) {
        skipped.push_back(SkippedOutcome(s.Path, s.Reason, s.Detail));
        if (!args.Quiet) Say("skipped " + s.Path + ": " + skipped.back().Error);
    }
    if (list.Count() == 0) {
        Fail(1, "nothing to convert");
        if (!skipped.empty()) PrintSummary(skipped);
        return 1;
    }
    if (StopSignalled()) return 130;
    ApplyToJobs(args, list);

    auto dispatcher = std::make_shared<TCallQueueDispatcher>();
    TTerminalView view;
    TNoShell shell;
    TRecordingShutdown shutdown;
    TBatchDriver driver({engine, list, settings, format, prompts, view, shell, shutdown, dispatcher});

    std::vector<TJobOutcome> jobs;
    size_t nextToStart = 0;
    bool stopping = false;
    TStatusBoard& board = TStatusBoard::Stderr();
    auto counter = [&](int task) { return "[" + std::to_string(task + 1) + "/" + std::to_string(jobs.size()) + "]"; };
    driver.SetOnProgress([&](int, const TProgressInfo& p) {
        if (p.TaskIndex < 0 || static_cast<size_t>(p.TaskIndex) >= jobs.size()) return;
        TJobOutcome& job = jobs[static_cast<size_t>(p.TaskIndex)];
        TakeProgress(job, p.Time, p.TotalDuration);
        if (!args.Quiet) board.Update(p.TaskIndex, ProgressLine(job, counter(p.TaskIndex)));
    });
    driver.SetOnTaskEnd([&](int, const TTerminateInfo& t) {
        if (t.TaskIndex < 0 || static_cast<size_t>(t.TaskIndex) >= jobs.size()) return;
        TJobOutcome& job = jobs[static_cast<size_t>(t.TaskIndex)];
        job.Ended = true;
        job.Finished = t.Finished && !t.Exception;
        job.Error = t.ExceptionMsg;
        if (t.TaskIndex < list.Count()) job.Note = list.Row(t.TaskIndex).Note;
        if (job.Error.find("does not contain any stream") != std::string::npos) {
            const std::string why = EmptyStreamReason(store, code, job.Source);
            if (!why.empty()) job.Error += ": " + why;
        }
        if (job.Started == Clock::time_point{}) {
            // A stop ends the tasks that never ran too; they stay "not started".
            // Otherwise the end overtook the one that let this task start.
            if (stopping && !t.Finished && !t.Exception) {
                job.Ended = true;
                return;
            }
            job.Started = Clock::now();
        }
        job.Seconds = std::chrono::duration<double>(Clock::now() - job.Started).count();
        for (const std::string& held : HeldFailures().Release(t.ExceptionMsg)) Folding().Show(held);
        const std::string line = counter(t.TaskIndex) + " " + job.Source + ": " +
                                 (job.Finished ? "done" : job.Error.empty() ? "stopped" : job.Error);
        if (!args.Quiet || (!job.Finished && !job.Error.empty())) board.Finish(t.TaskIndex, line);
        // The engine starts the next job of the list in its place.
        while (nextToStart < jobs.size() && !stopping && jobs[nextToStart].Started != Clock::time_point{}) ++nextToStart;
        if (nextToStart < jobs.size() && !stopping) jobs[nextToStart++].Started = Clock::now();
    });
    driver.SetOnHookError([](int task, const std::string& message) {
        Say("job " + std::to_string(task + 1) + ": " + message);
    });

    try {
        if (!driver.Start(args.Parallel)) return 1;
    } catch (const std::exception& e) {
        return Fail(1, e.what());
    }
    const auto started = Clock::now();
    for (size_t k = 0; k < driver.Outputs().size(); ++k) {
        TJobOutcome job;
        job.Source = list.Row(driver.JobMap()[k]).Caption;
        job.Output = driver.Outputs()[k];
        job.Length = TrimmedLength(list.Record(driver.JobMap()[k]));
        if (k < static_cast<size_t>(args.Parallel)) job.Started = started;
        jobs.push_back(job);
    }
    nextToStart = std::min(jobs.size(), static_cast<size_t>(args.Parallel));

    const bool stopped = ServeRunCommands(
        {[&] {
             driver.Pause();
             Say(msg::Paused);
         },
         [&] {
             driver.Resume();
             Say(msg::Resumed);
         },
         [&] {
             // No job starts after a stop, whatever order the ends arrive in.
             stopping = true;
             if (!args.Quiet) Say(msg::Stopping);
             driver.Cancel();
         }},
        [&] { return !driver.Running(); },
        [&] { dispatcher->RunUntil([&] { return !driver.Running(); }, std::chrono::milliseconds(100)); });
    board.Clear();
    for (const std::string& held : HeldFailures().Release({})) Folding().Show(held);
    if (!args.Quiet)
        for (const std::string& line : Folding().RepeatLines()) Say(line);
    jobs.insert(jobs.end(), skipped.begin(), skipped.end());
    const int failed = PrintSummary(jobs);
    if (stopped) return 130;
    return failed ? 1 : 0;
}

// Qt's complaint about a missing runtime folder means nothing to a program
// without windows.
void QtMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (text.contains(QLatin1String("XDG_RUNTIME_DIR"))) return;
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    Say(text.toStdString());
}

}  // namespace

int main(int argc, char** argv)
{
    InstallStopSignals();
    IgnoreFileSizeSignal();
    TBatchArguments args;
    std::string error;
    if (!ParseBatchArguments(std::vector<std::string>(argv + 1, argv + argc), args, error)) {
        std::fprintf(stderr, "quorvia-batch: %s\n\n%s", error.c_str(), BatchUsage());
        return 2;
    }
    if (args.Help) {
        std::printf("%s", BatchUsage());
        return 0;
    }
    if (args.Version) {
        cli::PrintVersion("quorvia-batch");
        return 0;
    }
    qInstallMessageHandler(QtMessages);
    // Text watermarks are drawn with Qt's fonts; no window is ever shown.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    try {
        // The progress lines say the rest; the engine's own reports would interleave.
        FFLogger().SetOnLog([&args](const void* sender, uint32_t, TLogLevel level, const std::string& text) {
            if (level == llQuiet && sender) HeldFailures().Hold(text);
            else if (level <= llError || (level == llWarning && !args.Quiet)) Folding().Show(text);
            else if (level > llWarning && args.Verbose) Say(text);
        });
        ApplyLogLevelOption(args.Quiet ? "error" : args.Verbose ? "verbose" : "warning");
        return Run(args);
    } catch (const std::exception& e) {
        return Fail(1, e.what());
    }
}
