// Entry point of update.exe: the start-up sequence (app/startup.h) runs the
// whole process; its result is the exit code.
#include <windows.h>

#include "app/command_line.h"
#include "app/startup.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // The arguments text by our own rule, whatever the C run-time's start-up makes of it.
    return app::RunUpdater(app::ArgumentsText(GetCommandLineA()));
}
