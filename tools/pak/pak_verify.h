// A publisher's check of an archive: everything Open relies on, and the
// order and hashes Find relies on, reported problem by problem.
#pragma once

#include <cstdio>

namespace pak {

// Problems listed one a line; later ones are only counted.
constexpr int kMaxShownProblems = 20;

// Prints each problem of the archive at path to out and a summary line;
// returns the number of problems (0: the archive is sound).
int VerifyArchive(const char* path, std::FILE* out);

}  // namespace pak
