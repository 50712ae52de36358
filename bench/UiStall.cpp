// How long the user-interface thread's own media work waits while a
// conversion task opens a slow input: a task's input opening reads a source
// that delivers its first bytes and then stalls (a network share that
// hesitates), and meanwhile this thread probes a local file (what adding a
// file does) and opens it in a player (what the preview does), again and
// again. Prints the longest and the median of each.
// Usage: quorvia-stall-bench source [stall-seconds]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/FFmpegVCL.h"
#include "media/Loader.h"
#include "player/FFPlayer.h"
#include "probe/AVProbe.h"

using namespace quorvia;
using Clock = std::chrono::steady_clock;

namespace {

class TNullSink : public IFrameSink {
public:
    void ClientSize(int& width, int& height) const override { width = 320, height = 180; }
    void ShowFrame(const AVFrame&, const TDisplayRect&, int, int, int64_t) override {}
    void ShowPicture(const BgrPicture&) override {}
    void SetListener(IFrameSinkListener*) override {}
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Report(const char* what, std::vector<double> ms)
{
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s n=%3zu  median %8.1f ms  longest %8.1f ms\n", what, ms.size(), ms[ms.size() / 2], ms.back());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s source [stall-seconds]\n", argv[0]);
        return 2;
    }
    const std::string source = argv[1];
    const double stall = argc > 2 ? std::atof(argv[2]) : 3.0;
    if (!FFLoader().Load(EngineLibraries())) {
        std::fprintf(stderr, "%s\n", FFLoader().LastError().c_str());
        return 1;
    }
    const std::filesystem::path fifo =
        std::filesystem::temp_directory_path() / ("quorvia-stall-" + std::to_string(::getpid()) + ".ts");
    std::signal(SIGPIPE, SIG_IGN);  // the feeder learns of a closed reader from write
    if (::mkfifo(fifo.c_str(), 0600) != 0) {
        std::perror("mkfifo");
        return 1;
    }
    // The slow source: a little of the file, the stall, then the rest.
    std::thread feeder([&] {
        std::ifstream in(source, std::ios::binary);
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        if (fd < 0) return;
        std::vector<char> chunk(16 * 1024);
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (::write(fd, chunk.data(), static_cast<size_t>(in.gcount())) < 0) {}
        std::this_thread::sleep_for(std::chrono::duration<double>(stall));
        while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
            if (::write(fd, chunk.data(), static_cast<size_t>(in.gcount())) < 0) break;
        ::close(fd);
    });
    std::atomic<bool> opened{false};
    TCustomFFmpegVCL engine;
    std::thread opener([&] {
        TInputOptions in;
        InitInputOptions(in);
        in.FileFormat = "mpegts";
        engine.AddTask(fifo.string(), &in);
        opened = true;
    });

    std::vector<double> probes, opens;
    TNullSink sink;
    const auto until = Clock::now() + std::chrono::duration<double>(stall);
    while (Clock::now() < until && !opened) {
        auto t0 = Clock::now();
        TAVProbe probe;
        probe.LoadFile(source);
        probes.push_back(Ms(Clock::now() - t0));
        t0 = Clock::now();
        TFFPlayer player;
        if (!player.AVLibLoaded() && !player.LoadAVLib("")) return 1;
        player.SetDisableAudio(true);
        if (player.Open(source, &sink, true))
            opens.push_back(Ms(Clock::now() - t0));
        else
            std::fprintf(stderr, "%s\n", player.LastErrMsg().c_str());
        player.Stop(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    opener.join();
    // The task keeps the source open: closing it lets the feeder finish.
    engine.ClearTasks();
    feeder.join();
    std::filesystem::remove(fifo);
    Report("probe a local file", probes);
    Report("open it in a player", opens);
    return 0;
}
