/*
 * Prints a tool's version line: the program name, the product name and the version text with
 * leading and trailing spaces removed.
 */
#pragma once
// The --version line of the command-line tools.
#include <cstdio>
#include <string>

#include "app/GlobalObject.h"
#include "cli/CliMessages.h"

namespace quorvia::cli {

inline void PrintVersion(const char* program)
{
    // Only space characters are trimmed, at both ends; tabs and newlines stay.
    std::string version = ProgramVersionText();
    while (!version.empty() && version.back() == ' ') version.pop_back();
    while (!version.empty() && version.front() == ' ') version.erase(0, 1);
    std::printf(msg::VersionLine, program, msg::ProductName, version.c_str());
}

}  // namespace quorvia::cli
