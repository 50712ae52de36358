// quorvia-play: plays one file in a window with the program's player. See
// PlayUsage() for the options and keys.
#include <QApplication>
#include <QKeyEvent>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/PlayArguments.h"
#include "cli/VersionText.h"
#include "player/FFPlayer.h"
#include "ui/FrameSinkWidget.h"
#include "ui/QtDispatcher.h"

namespace {

using namespace quorvia;
using namespace quorvia::cli;

constexpr double kShortSeek = 10.0;
constexpr double kLongSeek = 60.0;

// The play window: the player's display, with the keys of the player.
class TPlayWindow : public ui::TFrameSinkWidget {
public:
    explicit TPlayWindow(TFFPlayer& player) : player_(player) {}

protected:
    // Space toggles pause. Left and Right seek 10 seconds back or forward, Up goes 60 forward and
    // Down 60 back. Any other key goes to the base widget.
    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Space:
            if (player_.Paused())
                player_.Resume();
            else
                player_.Pause();
            break;
        case Qt::Key_Left: player_.SeekRelative(0, false, -kShortSeek); break;
        case Qt::Key_Right: player_.SeekRelative(0, false, kShortSeek); break;
        case Qt::Key_Up: player_.SeekRelative(0, false, kLongSeek); break;
        case Qt::Key_Down: player_.SeekRelative(0, false, -kLongSeek); break;
        case Qt::Key_M: player_.SetMute(!player_.Mute()); break;
        case Qt::Key_Q:
        case Qt::Key_Escape: close(); break;
        default: ui::TFrameSinkWidget::keyPressEvent(event); return;
        }
    }

private:
    TFFPlayer& player_;
};

}  // namespace

int main(int argc, char** argv)
{
    // The arguments are parsed before QApplication is built, so --help, --version and command-line
    // errors are handled without creating a window.
    std::vector<std::string> list(argv + 1, argv + argc);
    TPlayArguments args;
    std::string error;
    if (!ParsePlayArguments(list, args, error)) {
        // A bad command line exits with 2 and prints the usage after the message.
        std::fprintf(stderr, "quorvia-play: %s\n%s", error.c_str(), PlayUsage());
        return 2;
    }
    if (args.Help) {
        std::fputs(PlayUsage(), stdout);
        return 0;
    }
    if (args.Version) {
        PrintVersion("quorvia-play");
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("quorvia-play");
    auto dispatcher = std::make_shared<ui::TQtDispatcher>();
    TFFPlayer player(dispatcher);
    TPlayWindow window(player);
    window.setWindowTitle(QString::fromStdString(args.File));

    // If the media libraries cannot be loaded, the program exits with 1 before any file is opened.
    if (!player.AVLibLoaded() && !player.LoadAVLib("")) {
        std::fprintf(stderr, "quorvia-play: %s\n", player.LastErrMsg().c_str());
        return 1;
    }
    player.SetAudioVolume(args.Volume);
    player.SetMute(args.Mute);
    player.SetAspectRatio(args.Aspect);
    player.SetDisableAudio(args.NoAudio);
    player.SetDisableVideo(args.NoVideo);
    // Seconds become microseconds: --start 12.5 gives 12500000. The default -1 leaves the player's
    // start time untouched.
    if (args.Start >= 0) player.PlayOptions().StartTime = static_cast<int64_t>(args.Start * 1000000.0);

    const bool sized = args.Width > 0;
    // Without --size the window starts at 640x360. Sound-only files keep that size; the open
    // callback may resize the window to the video frame.
    window.resize(sized ? args.Width : 640, sized ? args.Height : 360);
    // An unsized window takes the frame's size, and sw and sh report the window's size back to the
    // player.
    player.SetOnFileOpen([&](TCustomPlayer*, int64_t, int frameWidth, int frameHeight, int& sw, int& sh) {
        if (!sized && frameWidth > 0 && frameHeight > 0) window.resize(frameWidth, frameHeight);
        sw = window.width();
        sh = window.height();
    });
    bool ended = false;
    player.SetOnState([&](TCustomPlayer*, TPlayState state) {
        // ended makes sure --exit-at-end closes the window only once.
        if (state == psEnd && args.ExitAtEnd && !ended) {
            ended = true;
            window.close();
        }
        // A stopped player closes the window, which ends app.exec().
        if (state == psStop) window.close();
    });

    window.show();
    if (!player.Open(args.File, &window, args.Paused)) {
        std::fprintf(stderr, "quorvia-play: %s\n", player.LastErrMsg().c_str());
        return 1;
    }
    app.exec();
    // The state callback is cleared before Stop, so the lambda, which refers to window and ended,
    // no longer receives the state changes that come during shutdown.
    player.SetOnState(nullptr);
    player.Stop(true);
    if (args.Stats) {
        const TPlayerStatistics s = player.Statistics();
        std::printf("%s\n", PlayStatsLine(s.Shown, s.Dropped, s.SyncMaxMs, s.SyncMeanMs).c_str());
    }
    return 0;
}
