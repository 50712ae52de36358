// quorvia-engine: runs one engine task from the command line.
//
//   quorvia-engine [-I "input option text"] INPUT... [-O "output option text"] OUTPUT
//                  [--hook] [--join] [--loglevel LEVEL] [--preview]
//   quorvia-engine --info [--json] FILE...
//
// --preview shows the task's pictures in the engine's preview window.
//
// Option texts are ExtOptions lines ("name=value", one per line) applied
// through the option records. One input runs as a task of the engine
// component on its worker thread; several inputs (joined with --join) run as
// one engine task of their own. Progress goes to stderr: one line updated in
// place on a terminal, one line per report elsewhere.
// While it runs, standard input takes "p" (pause), "r" (resume) and "q"
// (stop, as Ctrl-C). Exit status 0 only when the task finished without
// error, 1 on failure, 130 when stopped (the output is then complete but
// shorter).
#include <algorithm>
#include <chrono>
#include <functional>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <exception>
#include <string>
#include <vector>

#include "app/BgrPicture.h"
#include "cli/CliMessages.h"
#include "cli/EngineUsage.h"
#include "cli/LogFolding.h"
#include "cli/ProbeJson.h"
#include "cli/RunCommands.h"
#include "cli/StatusBoard.h"
#include "cli/VersionText.h"
#include "engine/task/CustomFFmpeg.h"
#include "engine/FFmpegVCL.h"
#include "media/Loader.h"
#include "media/Logger.h"
#include "engine/OptionRecords.h"
#include "engine/options/OptionText.h"
#include "probe/AVProbe.h"
#include "ui/FormPreviewer.h"
#include "ui/QtDispatcher.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <memory>

namespace {

using namespace quorvia;

struct TArguments {
    struct Input {
        std::string Name;
        std::string Options;
    };
    std::vector<Input> Inputs;
    std::string Output;
    std::string OutputOptions;
    std::vector<std::string> InfoFiles;
    std::string LogLevel = "warning";
    bool Info = false;
    bool Json = false;
    bool Help = false;
    bool Version = false;
    bool Quiet = false;    // errors only
    bool Verbose = false;  // the libraries' log at verbose level
    bool Hook = false;
    bool Join = false;
    bool Preview = false;
};

int Usage()
{
    std::fprintf(stderr, "%s", cli::EngineUsage());
    return 2;
}

cli::TStatusBoard& Board() { return cli::TStatusBoard::Stderr(); }

cli::TLogFolding& Folding()
{
    static cli::TLogFolding folding([](const std::string& line) { Board().Message(line); });
    return folding;
}

bool ParseArguments(int argc, char** argv, TArguments& args)
{
    std::string pendingInput;
    std::vector<std::string> names;
    std::vector<std::string> inputTexts;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (a == "-I") {
            if (!next(pendingInput)) return false;
        } else if (a == "-O") {
            if (!next(args.OutputOptions)) return false;
        } else if (a == "--info") {
            args.Info = true;
        } else if (a == "--json") {
            args.Json = true;
        } else if (a == "--help" || a == "-h") {
            args.Help = true;
        } else if (a == "--version") {
            args.Version = true;
        } else if (a == "--quiet" || a == "-q") {
            args.Quiet = true;
            args.LogLevel = "error";
        } else if (a == "--verbose" || a == "-v") {
            args.Verbose = true;
            args.LogLevel = "verbose";
        } else if (a == "--hook") {
            args.Hook = true;
        } else if (a == "--preview") {
            args.Preview = true;
        } else if (a == "--join") {
            args.Join = true;
        } else if (a == "--loglevel") {
            if (!next(args.LogLevel)) return false;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return false;
        } else {
            names.push_back(a);
            inputTexts.push_back(pendingInput);
            pendingInput.clear();
        }
    }
    if (args.Help || args.Version) return true;
    if (args.Json && !args.Info) return false;
    if (args.Info) {
        args.InfoFiles = names;
        return !names.empty();
    }
    if (names.size() < 2) return false;
    args.Output = names.back();
    for (size_t k = 0; k + 1 < names.size(); ++k) args.Inputs.push_back({names[k], inputTexts[k]});
    return true;
}

// The preview window's calls arrive through the event loop while the run goes on.
void PumpWindowEvents()
{
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

// Every file in turn; 1 when any could not be read. As JSON, an array with
// one object per file (an "error" member for a file that failed).
int ShowInfo(const std::vector<std::string>& files, bool json)
{
    int status = 0;
    if (json) std::printf("[");
    for (size_t k = 0; k < files.size(); ++k) {
        TCustomAVProbe probe;
        const bool loaded = probe.LoadFile(files[k]);
        if (!loaded) {
            status = 1;
            std::fprintf(stderr, "%s\n", probe.LastErrMsg().c_str());
        }
        if (json) {
            std::printf("%s%s", k ? ",\n " : "",
                        loaded ? cli::ProbeJson(probe).c_str() : cli::ProbeErrorJson(files[k], probe.LastErrMsg()).c_str());
            continue;
        }
        if (!loaded) continue;
        std::string text = probe.GetInfoText();
        for (size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, "\n");
        if (files.size() > 1) std::printf("%s==> %s <==\n", k ? "\n" : "", files[k].c_str());
        std::printf("%s\n", text.c_str());
    }
    if (json) std::printf("]\n");
    return status;
}

// Reads and writes every byte of the picture (a runtime key keeps the
// compiler from dropping the work; it is 0 unless QUORVIA_HOOK_KEY is set).
void TouchEveryPixel(THookInfo& info, uint8_t key)
{
    BgrPicture& pic = *info.Bitmap;
    // Word-wide over each row, as a real handler would be written; the bounds
    // are local so the compiler need not reload them after every store.
    const size_t rowBytes = static_cast<size_t>(pic.Width()) * BgrPicture::kBytesPerPixel;
    const int height = pic.Height();
    const uint64_t wideKey = key * 0x0101010101010101ULL;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = pic.ScanLine(y);
        size_t x = 0;
        for (; x + 8 <= rowBytes; x += 8) {
            uint64_t word;
            std::memcpy(&word, row + x, 8);
            word ^= wideKey;
            std::memcpy(row + x, &word, 8);
        }
        for (; x < rowBytes; ++x) row[x] = static_cast<uint8_t>(row[x] ^ key);
    }
    info.Update = true;
}

bool g_quiet = false;

// One task's progress: the percentage never goes back.
void PrintProgress(const TProgressInfo& p)
{
    static int shown = 0;
    if (g_quiet) return;
    char line[256];
    int n = std::snprintf(line, sizeof line, "frame=%5d fps=%3d q=%3.1f size=%8.0fkB time=%0.2f bitrate=%6.1fkbits/s",
                          p.FrameNumber, p.FPS, static_cast<double>(p.Quality),
                          static_cast<double>(p.TotalSize) / 1024.0, static_cast<double>(p.Time) / 1000000.0,
                          static_cast<double>(p.BitRate));
    if (p.TotalDuration > 0 && n > 0 && static_cast<size_t>(n) < sizeof line) {
        const int64_t percent = p.Time >= p.TotalDuration ? 100 : std::max<int64_t>(0, p.Time * 100 / p.TotalDuration);
        shown = std::max(shown, static_cast<int>(percent));
        std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " %3d%%", shown);
    }
    Board().Update(0, line);
}

// The last progress line stays on the screen above what follows.
void EndProgress()
{
    Board().Clear();
}

cli::TRunCommands Commands(std::function<void()> pause, std::function<void()> resume, std::function<void()> stop)
{
    return {[pause] {
                pause();
                Board().Message(cli::msg::Paused);
            },
            [resume] {
                resume();
                Board().Message(cli::msg::Resumed);
            },
            std::move(stop)};
}

// The record applies these fields after its option text and always, so
// lines of the text that name them are lifted into the fields.
void LiftRecordLines(TOutputOptions& output)
{
    for (const TOptionLine& line : SplitOptionText(output.ExtOptions)) {
        const std::string& v = line.Value;
        if (line.Name == "async") output.AudioSync = std::atoi(v.c_str());
        else if (line.Name == "vsync") output.VideoSync = std::atoi(v.c_str());
        else if (line.Name == "alang") output.AudioLanguage = v;
        else if (line.Name == "vlang") output.VideoLanguage = v;
        else if (line.Name == "slang") output.SubtitleLanguage = v;
    }
}

TOutputOptions OutputRecord(const TArguments& args)
{
    TOutputOptions output;
    InitOutputOptions(output);
    output.FileName = args.Output;
    output.ExtOptions = args.OutputOptions;
    output.Join = args.Join;
    output.CustomHook = args.Hook;
    LiftRecordLines(output);
    return output;
}

uint8_t HookKey()
{
    const char* env = std::getenv("QUORVIA_HOOK_KEY");
    return env ? static_cast<uint8_t>(std::atoi(env)) : 0;
}

// Exit status from how the task ended.
int ExitStatus(bool finished, bool failed, const std::string& message)
{
    if (finished && !failed) return 0;
    if (failed) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    return 130;
}

// Signals the end of the run to the waiting main thread.
struct TRunEnd {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Done = false;
    TTerminateInfo Result;

    void Set(const TTerminateInfo* result)
    {
        {
            std::lock_guard<std::mutex> lock(Lock);
            if (result) Result = *result;
            else Done = true;
        }
        Changed.notify_all();
    }
    bool IsDone()
    {
        std::lock_guard<std::mutex> lock(Lock);
        return Done;
    }
    // Returns at the end of the run or after 100 ms.
    void Wait()
    {
        std::unique_lock<std::mutex> lock(Lock);
        Changed.wait_for(lock, std::chrono::milliseconds(100), [this] { return Done; });
    }
};

// One input: a task of the engine component, threaded, one at a time.
int ConvertWithComponent(const TArguments& args)
{
    TFFmpegVCL component;
    component.SetTriggerEventInMainThread(false);  // printing needs no particular thread
    if (args.Preview) {
        ui::InstallPreviewWindows();
        component.SetDispatcher(std::make_shared<ui::TQtDispatcher>());
        component.SetPreview(true);
    }
    TInputOptions input;
    InitInputOptions(input);
    input.FileName = args.Inputs[0].Name;
    input.ExtOptions = args.Inputs[0].Options;
    const int index = component.AddTask(input.FileName, &input);
    if (index < 0) {
        std::fprintf(stderr, "%s\n", component.LastErrMsg().c_str());
        return 1;
    }
    TOutputOptions output = OutputRecord(args);
    if (!component.SetOutputFile(index, args.Output, &output)) {
        std::fprintf(stderr, "%s\n", component.LastErrMsg().c_str());
        return 1;
    }

    TRunEnd end;
    component.SetOnProgress([](TCustomFFmpegVCL&, PProgressInfo p) { PrintProgress(*p); });
    if (args.Hook) {
        component.SetOnCustomHook([key = HookKey()](TCustomFFmpegVCL&, PHookInfo info) { TouchEveryPixel(*info, key); });
    }
    component.SetOnTerminate([&end](TCustomFFmpegVCL&, const TTerminateInfo& t) {
        end.Set(t.TaskIndex >= 0 ? &t : nullptr);
    });
    component.StartTask(1);
    cli::ServeRunCommands(Commands([&] { component.Pause(); }, [&] { component.Resume(); },
                                   [&] { component.Stop(false); }),
                          [&] { return end.IsDone(); }, [&] {
                              if (args.Preview) PumpWindowEvents();
                              else end.Wait();
                          });
    component.WaitForDeliveries();
    EndProgress();
    return ExitStatus(end.Result.Finished, end.Result.Exception, end.Result.ExceptionMsg);
}

// Several inputs: one engine task reading them all (the component keeps one
// input per task).
int ConvertInputs(const TArguments& args)
{
    TCustomFFmpeg task;
    for (const auto& in : args.Inputs) {
        TInputOptions options;
        InitInputOptions(options);
        options.FileName = in.Name;
        options.ExtOptions = in.Options;
        ApplyInputOptions(task, options);
        if (!task.OpenInput(in.Name)) {
            std::fprintf(stderr, "%s\n", task.LastError().c_str());
            return 1;
        }
    }
    TOutputOptions output = OutputRecord(args);
    const bool created = ApplyOutputOptions(task, output, args.Output, [&](const std::string& name) {
        return task.OpenOutput(name, output.Join) >= 0;
    });
    if (!created) {
        std::fprintf(stderr, "%s\n", task.LastError().c_str());
        return 1;
    }

    TRunControl& control = task.Control();
    control.OnProgress = [](TCustomFFmpeg&, const TProgressInfo& p) { PrintProgress(p); };
    if (args.Hook) control.OnHook = [key = HookKey()](TCustomFFmpeg&, THookInfo& info) { TouchEveryPixel(info, key); };
    TRunEnd end;
    control.OnTerminate = [&end](TCustomFFmpeg&) { end.Set(nullptr); };
    task.Start(true);
    cli::ServeRunCommands(Commands([&] { task.Pause(); }, [&] { task.Resume(); }, [&] { task.Stop(false); }),
                          [&] { return end.IsDone(); }, [&] { end.Wait(); });
    task.Stop(true);  // joins the worker
    EndProgress();
    return ExitStatus(control.Finished, control.ErrorOccurred, control.ExceptionMsg);
}

int Convert(const TArguments& args)
{
    return args.Inputs.size() == 1 ? ConvertWithComponent(args) : ConvertInputs(args);
}

}  // namespace

int main(int argc, char** argv)
{
    cli::InstallStopSignals();
    cli::IgnoreFileSizeSignal();
    TArguments args;
    if (!ParseArguments(argc, argv, args)) return Usage();
    if (args.Help) {
        std::printf("%s", cli::EngineUsage());
        return 0;
    }
    if (args.Version) {
        cli::PrintVersion("quorvia-engine");
        return 0;
    }
    g_quiet = args.Quiet;
    std::unique_ptr<QApplication> app;
    if (args.Preview) app = std::make_unique<QApplication>(argc, argv);
    try {
        // Warnings that repeat (for every packet, every stream) are shown once.
        FFLogger().SetOnLog([](const void*, uint32_t, TLogLevel level, const std::string& text) {
            if (level == llWarning) Folding().Show(text);
            else Board().Message(text);
        });
        ApplyLogLevelOption(args.LogLevel);
        if (!FFLoader().Load(EngineLibraries())) {
            std::fprintf(stderr, "%s\n", FFLoader().LastError().c_str());
            return 1;
        }
        if (args.Info) return ShowInfo(args.InfoFiles, args.Json);
        const int status = Convert(args);
        for (const std::string& line : Folding().RepeatLines()) Board().Message(line);
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
