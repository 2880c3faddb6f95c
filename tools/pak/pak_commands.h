// The pak tool's commands: create, list, extract, merge and verify pack archives.
#pragma once

#include <cstdio>
#include <string>

namespace pak {

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // bad input, a malformed archive, or a failed read or write
constexpr int kExitUsage = 2;

// Runs the command line argv[1..] (argv[0] is the program), writing results
// to out and messages to err; returns the exit code.
int RunPak(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

// True for an archive name that extracts below the target folder: relative,
// no drive or stream (':'), no ".." part, no control character.
bool IsSafeArchiveName(const std::string& name);

}  // namespace pak
