// What update-cli needs to know about its output stream.
#pragma once

#include <cstdio>

namespace updatecli {

// True when stream is an interactive terminal or console window.
bool IsTerminal(std::FILE* stream);

// Columns of the terminal behind stream; 80 when it cannot be told.
int TerminalColumns(std::FILE* stream);

}  // namespace updatecli
