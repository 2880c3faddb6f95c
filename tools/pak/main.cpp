// pak: the publishers' tool for pack archives.
#include <cstdio>

#include "tools/pak/pak_commands.h"
#include "tools/pak/text_codec.h"

int main(int argc, char** argv) {
    pak::PrepareConsole();
    return pak::RunPak(argc, argv, stdout, stderr);
}
