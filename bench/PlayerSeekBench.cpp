// Seek latency of the player on a real display widget: the time from a seek
// request to the first picture of the new position handed to the display,
// over 20 seeks spread over the file. Prints median and worst in ms.
// Usage: player_seek_bench FILE   (QT_QPA_PLATFORM=offscreen works)
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

#include "player/FFPlayer.h"
#include "ui/FrameSinkWidget.h"
#include "ui/QtDispatcher.h"

extern "C" {
#include <libavutil/time.h>
}

namespace {

using namespace quorvia;

class TTimedDisplay : public ui::TFrameSinkWidget {
public:
    void ShowFrame(const AVFrame& frame, const TDisplayRect& rect, int sw, int sh, int64_t pts) override
    {
        ui::TFrameSinkWidget::ShowFrame(frame, rect, sw, sh, pts);
        const int64_t start = seekStart.load();
        if (start > 0 && player && !player->Seeking()) {
            latency = av_gettime_relative() - start;
            seekStart = 0;
        }
    }
    TFFPlayer* player = nullptr;
    std::atomic<int64_t> seekStart{0};
    std::atomic<int64_t> latency{-1};
};

void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: player_seek_bench FILE\n");
        return 2;
    }
    QApplication app(argc, argv);
    TFFPlayer player(std::make_shared<ui::TQtDispatcher>());
    TTimedDisplay display;
    display.player = &player;
    display.resize(640, 360);
    display.show();
    if (!player.AVLibLoaded() && !player.LoadAVLib("")) return 1;
    int64_t duration = 0;
    player.SetOnFileOpen([&](TCustomPlayer*, int64_t d, int, int, int&, int&) { duration = d; });
    if (!player.Open(argv[1], &display, false)) {
        std::fprintf(stderr, "%s\n", player.LastErrMsg().c_str());
        return 1;
    }
    Pump(1000);
    std::vector<double> ms;
    for (int i = 0; i < 20; ++i) {
        // Forward and backward jumps over the whole file.
        const int64_t target = (duration - 2000000) * ((i * 7) % 20) / 20;
        display.latency = -1;
        display.seekStart = av_gettime_relative();
        player.Seek(0, false, target);
        QElapsedTimer t;
        t.start();
        while (display.latency.load() < 0 && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ms.push_back(display.latency.load() / 1000.0);
        Pump(400);
    }
    player.Stop(true);
    std::sort(ms.begin(), ms.end());
    std::printf("seek latency over %zu seeks: median %.1f ms, worst %.1f ms\n", ms.size(),
                (ms[9] + ms[10]) / 2, ms.back());
    return 0;
}
