#pragma once
// quorvia-engine's --help text: the command line, then the option
// vocabulary of the option texts by group, one line each.
namespace quorvia::cli {

const char* EngineUsage();

}  // namespace quorvia::cli
