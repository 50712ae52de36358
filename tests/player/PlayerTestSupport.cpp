/*
 * Supplies the player tests with a recording frame sink, the clip files and the fixture's setup
 * and teardown. ShowFrame and ShowPicture reduce each picture to a TShown entry and append it
 * under the sink's mutex, so the test thread can copy the list while pictures arrive. ClipPath
 * makes each clip once with the ffmpeg tool from the ClipArgs recipe, holding a file lock so
 * parallel test processes share one file. PlayerTest::SetUp builds the player on a call-queue
 * dispatcher, and its callbacks append state and position events that WaitState, States and
 * Positions read back.
 */
#include "PlayerTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

#include "support/Fixtures.h"

extern "C" {
#include <libavutil/time.h>
}

namespace fs = std::filesystem;

namespace quorvia::test {

void TRecordingSink::ShowFrame(const AVFrame& frame, const TDisplayRect& rect, int surfaceWidth,
                               int surfaceHeight, int64_t pts)
{
    TShown s;
    s.Pts = pts;
    s.WallTime = av_gettime_relative();
    s.Rect = rect;
    s.SurfaceWidth = surfaceWidth;
    s.SurfaceHeight = surfaceHeight;
    s.FrameWidth = frame.width;
    s.FrameHeight = frame.height;
    double sum = 0;
    // Samples plane 0 at every second column of every second row, so a 160x120 frame adds up 80*60
    // = 4800 bytes.
    for (int y = 0; y < frame.height; y += 2)
        for (int x = 0; x < frame.width; x += 2) sum += frame.data[0][y * frame.linesize[0] + x];
    // Rounds up so the count matches the loop on odd sizes; for example, 5 rows give rows 0, 2 and
    // 4, which is (5+1)/2 = 3.
    const int samples = ((frame.height + 1) / 2) * ((frame.width + 1) / 2);
    // A frame with no rows or columns records 0 instead of dividing by zero.
    s.MeanLuma = samples > 0 ? sum / samples : 0;
    s.CornerLuma = frame.data[0][0];
    // The lock covers only the append, because the sums above work on locals.
    std::lock_guard<std::mutex> lock(mutex_);
    shown_.push_back(s);
}

// Bitmap pictures have no pts, so Pts stays 0, and brightness is taken from the first of each
// pixel's three bytes over every pixel.
void TRecordingSink::ShowPicture(const BgrPicture& picture)
{
    TShown s;
    s.WallTime = av_gettime_relative();
    s.SurfaceWidth = picture.Width();
    s.SurfaceHeight = picture.Height();
    s.Bitmap = true;
    double sum = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) sum += picture.ScanLine(y)[3 * x];
    s.MeanLuma = picture.Empty() ? 0 : sum / (picture.Width() * picture.Height());
    std::lock_guard<std::mutex> lock(mutex_);
    shown_.push_back(s);
}

namespace {

// This is the clip's file name inside the fixture folder; the empty string after the switch is
// reached only for a value outside the enum.
const char* ClipName(PlayerClip clip)
{
    switch (clip) {
    case PlayerClip::VideoOnly: return "player_video_only.mp4";
    case PlayerClip::FourByThree: return "player_4x3.mp4";
    case PlayerClip::SubtitleOnly: return "player_subtitles_only.mkv";
    case PlayerClip::Short: return "player_short.mp4";
    case PlayerClip::Flash: return "player_flash.mkv";
    case PlayerClip::Long: return "player_long.mp4";
    case PlayerClip::BFramesMp4: return "player_bframes.mp4";
    case PlayerClip::BFramesMkv: return "player_bframes.mkv";
    case PlayerClip::BFramesTs: return "player_bframes.ts";
    case PlayerClip::LongGop: return "player_long_gop.mp4";
    }
    return "";
}

// Returns the ffmpeg input and codec arguments that go before the output name; SubtitleOnly also
// writes its .srt source beside the clips.
std::string ClipArgs(PlayerClip clip, const fs::path& folder)
{
    switch (clip) {
    case PlayerClip::VideoOnly:
        return "-f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -c:v mpeg4 -q:v 5";
    case PlayerClip::FourByThree:
        return "-f lavfi -i testsrc2=size=320x240:rate=25:duration=1 -c:v mpeg4 -q:v 5";
    case PlayerClip::SubtitleOnly: {
        const fs::path subs = folder / "player_subs.srt";
        std::ofstream(subs) << "1\n00:00:00,000 --> 00:00:01,000\nHello\n";
        return "-i " + ShellQuote(subs.string()) + " -c:s srt";
    }
    case PlayerClip::Short:
        return "-f lavfi -i testsrc2=size=160x120:rate=25:duration=0.4 "
               "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=0.4 "
               "-c:v mpeg4 -q:v 5 -c:a aac -ac 2 -shortest";
    // The white fill is enabled while mod(t,1) < 0.04, which is one 40 ms picture at 25 fps each
    // second, and the 1 kHz tone plays for the first 0.1 s of each second; -g 25 gives a key
    // picture every second.
    case PlayerClip::Flash:
        return "-f lavfi -i color=c=black:size=160x120:rate=25:duration=5 "
               "-f lavfi -i \"aevalsrc=if(lt(mod(t\\,1)\\,0.1)\\,0.8*sin(2*PI*1000*t)\\,0):s=32000:d=5\" "
               "-vf \"drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='lt(mod(t\\,1)\\,0.04)'\" "
               "-c:v mpeg4 -q:v 2 -g 25 -c:a pcm_s16le -ac 1";
    case PlayerClip::Long:
        return "-f lavfi -i testsrc2=size=160x120:rate=25:duration=12 "
               "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=12 "
               "-c:v mpeg4 -q:v 5 -g 5 -c:a aac -ac 2 -shortest";
    case PlayerClip::BFramesMp4:
        return "-f lavfi -i testsrc2=size=320x240:rate=25:duration=3 "
               "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=3 "
               "-c:v libx264 -preset veryfast -bf 3 -g 50 -pix_fmt yuv420p -c:a aac -ac 2 -shortest";
    // Both remux the MP4 clip without re-encoding, and ClipPath makes that clip first under its
    // own lock; the output's extension picks the container.
    case PlayerClip::BFramesMkv:
    case PlayerClip::BFramesTs:
        return "-i " + ShellQuote(ClipPath(PlayerClip::BFramesMp4)) + " -map 0 -c copy";
    // A GOP of 250 is 10 s at 25 fps, and -sc_threshold 0 turns off scene-cut keys, so the forced
    // key pictures at 0 s and 10 s are the only ones.
    case PlayerClip::LongGop:
        return "-f lavfi -i testsrc2=size=160x120:rate=25:duration=14 "
               "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=14 "
               "-c:v libx264 -preset veryfast -g 250 -keyint_min 250 -sc_threshold 0 -force_key_frames 0,10 "
               "-pix_fmt yuv420p -c:a aac -ac 2 -shortest";
    }
    return {};
}

}  // namespace

std::string ClipPath(PlayerClip clip)
{
    const char* env = std::getenv("QUORVIA_FIXTURES");
    // Uses QUORVIA_FIXTURES only when it is set and non-empty; otherwise it uses a fixtures folder
    // beside the parent of the binary directory.
    const fs::path folder = env && *env ? fs::path(env) : fs::path(QUORVIA_BIN_DIR).parent_path() / "fixtures";
    fs::create_directories(folder);
    const fs::path target = folder / ClipName(clip);
    // An existing clip is returned without taking the lock.
    if (fs::exists(target)) return target.string();
    const std::string lockName = target.string() + ".lock";
    // flock blocks until another process that is making the clip closes its lock; if the lock file
    // cannot be opened, the clip is made without a lock.
    const int fd = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::flock(fd, LOCK_EX);
    // Checked again under the lock, because the waiting process may find the clip already made.
    if (!fs::exists(target)) {
        // The temporary name carries the process id and keeps the extension so ffmpeg picks the
        // same container; the rename to the final name happens only after ffmpeg succeeds.
        const fs::path tmp = target.string() + ".part" + std::to_string(getpid()) + target.extension().string();
        const std::string cmd =
            "ffmpeg -nostdin -y -v error " + ClipArgs(clip, folder) + " " + ShellQuote(tmp.string());
        std::string out;
        if (RunCommand(cmd, &out) != 0) {
            if (fd >= 0) ::close(fd);
            // The exception carries the full command and ffmpeg's output.
            throw std::runtime_error("cannot make clip: " + cmd + "\n" + out);
        }
        fs::rename(tmp, target);
    }
    if (fd >= 0) ::close(fd);
    return target.string();
}

void PlayerTest::SetUp()
{
    dispatcher = std::make_shared<TCallQueueDispatcher>();
    player = std::make_unique<TFFPlayer>(dispatcher);
    // Uses a library that is already loaded, or else loads it with an empty path.
    ASSERT_TRUE(player->AVLibLoaded() || player->LoadAVLib(""));
    player->SetOnState([this](TCustomPlayer*, TPlayState state) {
        std::lock_guard<std::mutex> lock(mutex_);
        states_.push_back(state);
    });
    player->SetOnPosition([this](TCustomPlayer*, int64_t pts) {
        std::lock_guard<std::mutex> lock(mutex_);
        positions_.push_back(pts);
    });
}

void PlayerTest::TearDown()
{
    // Stops playback while the player still exists, before it is destroyed.
    if (player) player->Stop(true);
    player.reset();
}

bool PlayerTest::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    return dispatcher->RunUntil(done, timeout);
}

// True once the state appears anywhere in the recorded history, so a state reached before the wait
// began still counts.
bool PlayerTest::WaitState(TPlayState state, std::chrono::milliseconds timeout)
{
    return RunUntil(
        [&] {
            const auto all = States();
            return std::find(all.begin(), all.end(), state) != all.end();
        },
        timeout);
}

// Returns a copy so callers can iterate without holding the lock.
std::vector<TPlayState> PlayerTest::States() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return states_;
}

std::vector<int64_t> PlayerTest::Positions() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return positions_;
}

}  // namespace quorvia::test
