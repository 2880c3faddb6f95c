// Entry point of update.exe: the start-up sequence (app/startup.h) runs the
// whole process; its result is the exit code.
#include <windows.h>

#include "app/command_line.h"
#include "app/startup.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // The current folder is the game folder, which the update server and other
    // programs fill: no library is ever looked for there by name. (The system
    // libraries the updater loads itself come from the system folder by path.)
    SetDllDirectoryA("");
    // The arguments text by our own rule, whatever the C run-time's start-up makes of it.
    return app::RunUpdater(app::ArgumentsText(GetCommandLineA()));
}
