// pak: the publishers' tool for pack archives.
#include <cstdio>

#include "tools/common/console_text.h"
#include "tools/pak/pak_commands.h"

int main(int argc, char** argv) {
    tools::PrepareConsole();
    return pak::RunPak(argc, argv, stdout, stderr);
}
