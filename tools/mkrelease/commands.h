// mkrelease's command line: "make" a release, "keygen" and "sign" for signed
// releases, "verify" a served one.
#pragma once

#include <cstdio>

namespace mkrelease {

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailed =
    1;  // a refused name, a failed read or write, or a problem found by verify
constexpr int kExitUsage = 2;

// Runs the command line argv[1..], writing results to out and messages to
// err; returns the exit code. libcurl must be initialised by the caller.
int RunMkrelease(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace mkrelease
