/*
 * Makes the media files the tests read, once per fixture folder, either by running the ffmpeg tool
 * or by writing bytes directly, and reads a file's format and streams back as JSON through
 * ffprobe. FixturePath and CachedFixture both go through MadeOnce, which builds a file under a
 * lock into a per-process temporary name and then renames it into place, so concurrent test
 * processes share one finished file. RunCommand and ShellQuote are the shell helpers both tools
 * run through.
 */
#include "support/Fixtures.h"

#include <QJsonDocument>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quorvia::test {
namespace {

fs::path FixtureFolder()
{
    const char* env = std::getenv("QUORVIA_FIXTURES");
    // An unset or empty QUORVIA_FIXTURES gives a fixtures folder in the parent of the binaries
    // folder; the folder is created if missing.
    fs::path folder = env && *env ? fs::path(env) : fs::path(QUORVIA_BIN_DIR).parent_path() / "fixtures";
    fs::create_directories(folder);
    return folder;
}

struct Recipe {
    const char* name;
    const char* args;  // ffmpeg arguments before the output name; empty for special kinds
};

// Two seconds of generated 320x240 video at 25 frames per second and of a 440 Hz tone; each string
// ends in a space so more options can follow.
const char* kVideo = "-f lavfi -i testsrc2=size=320x240:rate=25:duration=2 ";
const char* kTone = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 ";

std::string ArgsFor(Fixture f)
{
    const std::string v = kVideo;
    const std::string a = kTone;
    switch (f) {
    case Fixture::Mp4:
        return v + a + "-c:v mpeg4 -q:v 5 -c:a aac -b:a 96k -ac 2 -movflags +faststart -shortest";
    case Fixture::Mp3:
        return a + "-c:a libmp3lame -b:a 128k -ac 2";
    case Fixture::Wav:
        return a + "-c:a pcm_s16le -ac 2";
    case Fixture::MkvMulti:
        // SUBS is replaced in Make by the quoted path of a subtitle file written first; the four
        // inputs map to one video, two audio and one subtitle stream, each audio stream tagged
        // with a language.
        return v + a + "-f lavfi -i sine=frequency=880:sample_rate=48000:duration=2 -i SUBS "
                       "-map 0:v -map 1:a -map 2:a -map 3:s -c:v mpeg4 -c:a:0 aac -c:a:1 libmp3lame "
                       "-c:s srt -metadata:s:a:0 language=eng -metadata:s:a:1 language=ger -shortest";
    case Fixture::Avi:
        return v + a + "-c:v mpeg4 -q:v 5 -c:a libmp3lame -b:a 128k -ac 2 -shortest";
    case Fixture::SixChannel:
        return v + "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 "
                   "-c:v mpeg4 -q:v 5 -c:a aac -ac 6 -ar 48000 -shortest";
    case Fixture::LongGop:
        // Three seconds at 176x144, encoded with x264 using two B-frames and a keyframe interval
        // of 250.
        return "-f lavfi -i testsrc2=size=176x144:rate=25:duration=3 "
               "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=3 "
               "-c:v libx264 -preset veryfast -bf 2 -g 250 -pix_fmt yuv420p -c:a aac -ac 2 -shortest";
    case Fixture::Textured:
    case Fixture::TexturedShort: {
        // Textured runs 10 seconds and TexturedShort 4, with pink noise audio and noise added to
        // each frame of the video.
        const std::string seconds = f == Fixture::Textured ? "10" : "4";
        return "-f lavfi -i testsrc2=size=352x288:rate=25:duration=" + seconds +
               " -f lavfi -i anoisesrc=color=pink:sample_rate=44100:amplitude=0.25:duration=" + seconds +
               " -vf noise=alls=4:allf=t -c:v mpeg4 -q:v 2 -c:a pcm_s16le -ac 2";
    }
    case Fixture::OddSize:
        // testsrc2 and the 4:2:0 encoders make even sizes only: scaled to the
        // odd height in RGB and kept losslessly.
        return "-f lavfi -i testsrc2=size=720x406:rate=25:duration=1 " + a +
               "-vf scale=720:405,format=rgb24 -c:v png -c:a aac -b:a 96k -ac 2 -shortest";
    // Zero-byte, truncated and text files take no ffmpeg arguments; Make writes them without
    // calling ArgsFor.
    default:
        return {};
    }
}

const char* NameOf(Fixture f)
{
    switch (f) {
    case Fixture::Mp4: return "clip.mp4";
    case Fixture::Mp3: return "tone.mp3";
    case Fixture::Wav: return "tone.wav";
    case Fixture::MkvMulti: return "multi.mkv";
    case Fixture::Avi: return "clip.avi";
    case Fixture::SixChannel: return "six.mp4";
    case Fixture::ZeroByte: return "zero.mp4";
    case Fixture::Truncated: return "truncated.mp4";
    case Fixture::TextAsMp4: return "text.mp4";
    case Fixture::LongGop: return "longgop.mp4";
    case Fixture::Textured: return "textured.mkv";
    case Fixture::TexturedShort: return "textured-short.mkv";
    case Fixture::OddSize: return "odd-size.mkv";
    }
    // Reached only for a value outside the listed kinds.
    return "unknown";
}

// Runs the ffmpeg tool to write `file`; throws when it fails, so a test never
// goes on with a missing fixture.
void RunFfmpeg(const std::string& args, const fs::path& file)
{
    // -y lets ffmpeg overwrite the temporary name, -nostdin keeps it from reading the terminal,
    // and the output path is shell-quoted.
    const std::string cmd = "ffmpeg -nostdin -y -v error " + args + " " + ShellQuote(file.string());
    std::string out;
    if (RunCommand(cmd, &out) != 0) {
        // A partly written output is removed before throwing, so no broken file is renamed into
        // place.
        fs::remove(file);
        throw std::runtime_error("cannot make fixture: " + cmd + "\n" + out);
    }
}

// The file at `target`, made by `make` into a private name first under a
// lock shared by every test process, then renamed: complete or not at all.
std::string MadeOnce(const fs::path& target, const std::function<void(const fs::path& tmp)>& make)
{
    // Fast path without the lock; the check is repeated under the lock because another process may
    // have finished the file while this one waited.
    if (fs::exists(target)) return target.string();
    const fs::path lockName = target.string() + ".lock";
    // If the lock file cannot be opened the file is still made, only without the lock.
    const int fd = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::flock(fd, LOCK_EX);
    try {
        if (!fs::exists(target)) {
            const fs::path tmp =
                target.string() + ".part" + std::to_string(getpid()) + target.extension().string();
            make(tmp);
            // The rename puts the finished file in place in one step, so a reader sees either no
            // file or the whole file.
            fs::rename(tmp, target);
        }
    } catch (...) {
        // Closing the descriptor releases the lock before the error goes on to the caller.
        if (fd >= 0) ::close(fd);
        throw;
    }
    if (fd >= 0) ::close(fd);
    return target.string();
}

void Make(Fixture f, const fs::path& tmp)
{
    switch (f) {
    case Fixture::ZeroByte:
        std::ofstream(tmp, std::ios::binary).close();
        break;
    case Fixture::TextAsMp4:
        std::ofstream(tmp, std::ios::binary) << "This is a plain text file, not a video.\n";
        break;
    case Fixture::Truncated: {
        // Cut from the Mp4 fixture, which FixturePath makes first when missing; 60% of its size is
        // kept, so 100000 bytes become 60000.
        const fs::path full = FixturePath(Fixture::Mp4);
        const auto size = fs::file_size(full);
        fs::copy_file(full, tmp, fs::copy_options::overwrite_existing);
        fs::resize_file(tmp, size * 6 / 10);
        break;
    }
    default: {
        std::string args = ArgsFor(f);
        if (f == Fixture::MkvMulti) {
            // The subtitle file is rewritten on each call, directly and not through MadeOnce.
            const fs::path subs = FixtureFolder() / "subs.srt";
            std::ofstream(subs) << "1\n00:00:00,000 --> 00:00:01,000\nHello\n\n"
                                   "2\n00:00:01,000 --> 00:00:02,000\nWorld\n";
            // Replaces the four characters of SUBS with the quoted subtitle path.
            args.replace(args.find("SUBS"), 4, ShellQuote(subs.string()));
        }
        RunFfmpeg(args, tmp);
    }
    }
}

}  // namespace

std::string ShellQuote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        // Each single quote ends the quoted run, adds an escaped quote and starts a new run: it's
        // becomes 'it'\''s'.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

int RunCommand(const std::string& command, std::string* out)
{
    // Standard error is merged into the captured text, so out holds both streams.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::array<char, 4096> buf{};
    std::string text;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) text.append(buf.data(), n);
    const int status = ::pclose(pipe);
    if (out) *out = text;
    // The command's exit code when it ended normally; -1 when it was ended by a signal or popen
    // failed.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string FixturePath(Fixture f)
{
    // The kind is captured by value and Make runs only when the file is missing.
    return MadeOnce(FixtureFolder() / NameOf(f), [f](const fs::path& tmp) { Make(f, tmp); });
}

std::string CachedFixture(const std::string& name, const std::string& ffmpegArgs)
{
    // The name alone decides whether the file is made: a later call with the same name and other
    // arguments returns the existing file.
    return MadeOnce(FixtureFolder() / name, [&](const fs::path& tmp) { RunFfmpeg(ffmpegArgs, tmp); });
}

QJsonObject Probe(const std::string& file, const std::string& options)
{
    std::string out;
    const std::string cmd = "ffprobe -v error " + options + " -show_format -show_streams -of json " + ShellQuote(file);
    // stderr is merged; keep only the JSON part.
    if (RunCommand(cmd, &out) != 0) return {};
    // The JSON starts at the first '{'; a failed command or output with no brace gives an empty
    // object.
    const auto start = out.find('{');
    if (start == std::string::npos) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(out.substr(start))).object();
}

}  // namespace quorvia::test
