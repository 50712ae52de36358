#pragma once
// Helpers of the input opening, output creation and codec check tests.
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include "media/Logger.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace quorvia::test {

// The logger at its most verbose, the library's console output kept down to
// errors.
class FileLogCapture : public LogCapture {
public:
    FileLogCapture() : LogCapture(TOptions{nullptr, llDebug, true}) {}
};

// Makes a clip with the ffmpeg tool (arguments before the output name).
inline std::string MakeClip(const TempDir& dir, const std::string& name, const std::string& args)
{
    const std::string path = dir.file(name);
    std::string out;
    const int rc = RunCommand("ffmpeg -nostdin -y -v error " + args + " " + ShellQuote(path), &out);
    if (rc != 0) throw std::runtime_error("cannot make clip " + name + ": " + out);
    return path;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace quorvia::test
