// Pause latency of a conversion task: the time from Pause until the worker
// stands at its gate, over ten pauses spread through one conversion. Printed
// beside the mean time of one frame, since a worker can only stop between
// packets. Usage: quorvia-pause-bench source [output-option-text]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "engine/OptionRecords.h"
#include "engine/task/CustomFFmpeg.h"
#include "media/Loader.h"

using namespace quorvia;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s source [output-option-text]\n", argv[0]);
        return 2;
    }
    // Loads the engine libraries before any task is built, so every later task call can rely on
    // them; on failure only the loader's last error is printed.
    if (!FFLoader().Load(EngineLibraries())) {
        std::fprintf(stderr, "%s\n", FFLoader().LastError().c_str());
        return 1;
    }
    // The process id keeps two runs at once from sharing one output file, which is removed again
    // once the task has stopped.
    const std::string output =
        (std::filesystem::temp_directory_path() / ("quorvia-pause-" + std::to_string(::getpid()) + ".mp4")).string();
    TCustomFFmpeg task;
    TInputOptions in;
    InitInputOptions(in);
    ApplyInputOptions(task, in);
    TOutputOptions out;
    InitOutputOptions(out);
    // A second argument replaces the whole default text, which asks for mpeg4 video and no audio.
    out.ExtOptions = argc > 2 ? argv[2] : "vcodec=mpeg4\nan=1";
    // The output callback counts an OpenOutput result of zero or more as success; either failure
    // prints the task's last error.
    if (!task.OpenInput(argv[1]) ||
        !ApplyOutputOptions(task, out, output, [&](const std::string& name) { return task.OpenOutput(name, false) >= 0; })) {
        std::fprintf(stderr, "%s\n", task.LastError().c_str());
        return 1;
    }
    // Both are set from the task's callbacks and read by this thread; frames counts OnHook calls,
    // taken here as one per frame.
    std::atomic<int> frames{0};
    std::atomic<bool> ended{false};
    task.Control().OnHook = [&](TCustomFFmpeg&, THookInfo&) { ++frames; };
    task.Control().OnTerminate = [&](TCustomFFmpeg&) { ended = true; };

    const auto start = Clock::now();
    // Collects the time spent held at the gate, so that it is left out of the run time.
    Clock::duration paused{};
    if (!task.Start(true)) return 1;
    std::vector<double> ms;
    // Stops after ten pauses, or sooner once OnTerminate reports the end; the gaps run 97, 110,
    // 123 up to 214 ms.
    for (int i = 0; i < 10 && !ended; ++i) {
        // Uneven gaps, so the pauses fall on different kinds of packets.
        std::this_thread::sleep_for(std::chrono::milliseconds(97 + 13 * i));
        const auto before = Clock::now();
        task.Pause();
        // A gate not held within ten seconds ends the loop, and that pause is not recorded.
        if (!task.Gate().WaitHolding(std::chrono::seconds(10))) break;
        const auto held = Clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(held - before).count());
        task.Resume();
        // Only the span from held to after Resume counts as paused; the latency itself stays in
        // the run time.
        paused += Clock::now() - held;
    }
    task.Stop(true);
    // For example, 3000 ms in all with 40 ms held leaves 2960 ms; with 740 frames, one frame is 4
    // ms.
    const double runMs = std::chrono::duration<double, std::milli>(Clock::now() - start - paused).count();
    std::filesystem::remove(output);
    if (task.Control().ErrorOccurred) {
        std::fprintf(stderr, "%s\n", task.Control().ExceptionMsg.c_str());
        return 1;
    }
    // No sample means the first wait failed or the conversion ended before the first pause.
    if (ms.empty() || frames == 0) {
        std::fprintf(stderr, "the conversion ended before a pause: give a longer source\n");
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) sum += v;
    const double frameMs = runMs / frames;
    std::printf("pause latency over %zu pauses: min %.2f ms, median %.2f ms, mean %.2f ms, max %.2f ms\n", ms.size(),
                ms.front(), ms[ms.size() / 2], sum / ms.size(), ms.back());
    // For example, a 6 ms median against 4 ms frames prints 1.50.
    std::printf("one frame: %.2f ms; median latency / frame time: %.2f\n", frameMs, ms[ms.size() / 2] / frameMs);
    return 0;
}
