// Seek latency of the player on a real display widget: the time from the Seek
// call to the first picture of the new position handed to the display, over
// 20 seeks spread over the file. A keyframe seek lands on the key picture at
// or before the target (found by reading the file's packets here); an exact
// seek (--exact) on the picture at the target. Prints median and worst in ms.
// Usage: player_seek_bench [--exact] FILE   (QT_QPA_PLATFORM=offscreen works)
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "player/FFPlayer.h"
#include "ui/FrameSinkWidget.h"
#include "ui/QtDispatcher.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/time.h>
}

namespace {

using namespace quorvia;

constexpr int kSeeks = 20;
constexpr int64_t kTimeoutMs = 5000;
constexpr int64_t kFrameUs = 40000;  // the benchmark's clips are 25 fps

// Times of the key pictures of the first video stream (us from the start of
// the file, as the frame sink gets them), in order.
std::vector<int64_t> KeyPictureTimes(const char* file)
{
    std::vector<int64_t> keys;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, file, nullptr, nullptr) < 0) return keys;
    if (avformat_find_stream_info(fmt, nullptr) >= 0) {
        const int video = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const int64_t start = fmt->start_time != AV_NOPTS_VALUE ? fmt->start_time : 0;
        AVPacket* packet = av_packet_alloc();
        while (video >= 0 && packet && av_read_frame(fmt, packet) >= 0) {
            if (packet->stream_index == video && (packet->flags & AV_PKT_FLAG_KEY) && packet->pts != AV_NOPTS_VALUE)
                keys.push_back(av_rescale_q(packet->pts, fmt->streams[video]->time_base, AV_TIME_BASE_Q) - start);
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&fmt);
    std::sort(keys.begin(), keys.end());
    return keys;
}

class TTimedDisplay : public ui::TFrameSinkWidget {
public:
    void ShowFrame(const AVFrame& frame, const TDisplayRect& rect, int sw, int sh, int64_t pts) override
    {
        ui::TFrameSinkWidget::ShowFrame(frame, rect, sw, sh, pts);
        const int64_t start = seekStart.load();
        if (start > 0 && std::llabs(pts - expected.load()) <= tolerance.load()) {
            latency = av_gettime_relative() - start;
            seekStart = 0;
        }
    }
    std::atomic<int64_t> seekStart{0};
    std::atomic<int64_t> expected{0};   // pts of the first picture of the new position
    std::atomic<int64_t> tolerance{0};  // us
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
    bool exact = false;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--exact") == 0)
            exact = true;
        else
            file = argv[i];
    }
    if (!file) {
        std::fprintf(stderr, "usage: player_seek_bench [--exact] FILE\n");
        return 2;
    }
    const std::vector<int64_t> keys = KeyPictureTimes(file);
    if (keys.empty()) {
        std::fprintf(stderr, "%s: no key pictures found\n", file);
        return 1;
    }
    QApplication app(argc, argv);
    TFFPlayer player(std::make_shared<ui::TQtDispatcher>());
    TTimedDisplay display;
    display.resize(640, 360);
    display.show();
    if (!player.AVLibLoaded() && !player.LoadAVLib("")) return 1;
    int64_t duration = 0;
    player.SetOnFileOpen([&](TCustomPlayer*, int64_t d, int, int, int&, int&) { duration = d; });
    if (!player.Open(file, &display, false)) {
        std::fprintf(stderr, "%s\n", player.LastErrMsg().c_str());
        return 1;
    }
    Pump(1000);
    if (duration <= 0) {
        std::fprintf(stderr, "%s: unknown duration\n", file);
        return 1;
    }
    std::vector<double> ms;
    int missed = 0;
    for (int i = 0; i < kSeeks; ++i) {
        // Forward and backward jumps over the whole file.
        const int64_t target = (duration - 2000000) * ((i * 7) % kSeeks) / kSeeks;
        if (exact) {
            display.expected = target;
            display.tolerance = kFrameUs;  // the picture covering the target
        } else {
            auto key = std::upper_bound(keys.begin(), keys.end(), target);
            display.expected = key == keys.begin() ? keys.front() : *(key - 1);
            display.tolerance = 1000;
        }
        display.latency = -1;
        display.seekStart = av_gettime_relative();
        player.Seek(exact ? kSeekExact : 0, false, target);
        QElapsedTimer t;
        t.start();
        while (display.latency.load() < 0 && t.elapsed() < kTimeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        display.seekStart = 0;
        if (display.latency.load() < 0) {
            ++missed;
            ms.push_back(static_cast<double>(kTimeoutMs));
        } else {
            ms.push_back(display.latency.load() / 1000.0);
        }
        Pump(400);
    }
    player.Stop(true);
    std::sort(ms.begin(), ms.end());
    std::printf("%s seek latency over %zu seeks: median %.1f ms, worst %.1f ms", exact ? "exact" : "keyframe",
                ms.size(), (ms[kSeeks / 2 - 1] + ms[kSeeks / 2]) / 2, ms.back());
    if (missed > 0) std::printf(" (%d seeks showed no picture of the new position within %lld ms)", missed,
                                static_cast<long long>(kTimeoutMs));
    std::printf("\n");
    return 0;
}
