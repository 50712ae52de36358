// quorvia-play from the command line: its help, its refusals and a whole
// playback with --stats.
#include <regex>

#include "PlayerTestSupport.h"
#include "support/Fixtures.h"

namespace quorvia::test {
namespace {

// Runs the player through the shell with an offscreen Qt platform and a dummy SDL audio driver, so
// no display or sound device is needed; returns the output and stores the exit status.
std::string Play(const std::string& args, int* status)
{
    std::string out;
    *status = RunCommand("QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy " + ShellQuote(QUORVIA_PLAY_CLI) + " " + args,
                         &out);
    return out;
}

// One command line, the exit status it must give and a text its output must contain.
struct CliCase {
    const char* name;
    const char* args;
    int status;
    const char* expected;  // in the output
};
// Lets gtest name a case in its messages instead of dumping its bytes.
void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }


class PlayCli : public ::testing::TestWithParam<CliCase> {};

TEST_P(PlayCli, AnswersItsCommandLine)
{
    int status = -1;
    const std::string out = Play(GetParam().args, &status);
    EXPECT_EQ(status, GetParam().status) << out;
    EXPECT_NE(out.find(GetParam().expected), std::string::npos) << out;
}

// Usage mistakes exit with 2, a file that cannot be opened with 1, and help and version with 0.
INSTANTIATE_TEST_SUITE_P(
    Lines, PlayCli,
    ::testing::Values(
        CliCase{"Help", "--help", 0, "Keys: Space pause/resume, Left/Right seek -10/+10 s"},
        CliCase{"Version", "--version", 0, "quorvia-play (Quorvia MP4 Video Converter) "},
        CliCase{"NoFile", "--stats", 2, "quorvia-play: no file given"},
        CliCase{"UnknownOption", "--loud x.mp4", 2, "quorvia-play: unknown option --loud"},
        CliCase{"VolumeRange", "--volume 200 x.mp4", 2, "quorvia-play: --volume takes 0 to 128: 200"},
        CliCase{"SizeForm", "--size 640 x.mp4", 2, "quorvia-play: --size takes WxH, each 16 to 16384: 640"},
        CliCase{"TwoFiles", "a.mp4 b.mp4", 2, "quorvia-play: only one file can be played"},
        CliCase{"MissingFile", "/nonexistent/x.mp4", 1,
                "quorvia-play: /nonexistent/x.mp4: No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// --exit-at-end stops at the clip's end; the --stats line gives shown and dropped counts and the
// maximum and mean video-audio gap.
TEST(PlayCliRun, PlaysToTheEndAndPrintsItsStatistics)
{
    int status = -1;
    const std::string out =
        Play("--size 320x180 --exit-at-end --stats " + ShellQuote(FixturePath(Fixture::Mp4)), &status);
    ASSERT_EQ(status, 0) << out;
    std::smatch m;
    const std::string text = out;
    ASSERT_TRUE(std::regex_search(text, m,
                                  std::regex(R"(shown (\d+), dropped (\d+), video-audio max ([0-9.]+) ms, mean ([0-9.]+) ms)")))
        << out;
    // 50 pictures in the clip (a picture still being decoded at the end may be missing).
    EXPECT_GE(std::stoi(m[1]) + std::stoi(m[2]), 45);
    // The mean gap can never exceed the maximum.
    EXPECT_LE(std::stod(m[4]), std::stod(m[3]));
}

}  // namespace
}  // namespace quorvia::test
