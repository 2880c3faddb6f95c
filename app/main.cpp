// Entry point of update.exe: prepares the window thread (COM, the common
// controls, the ActiveX control host) and runs the main window; its result
// is the exit code.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "ui/main/control_host.h"
#include "ui/main/main_dialog.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Failure leaves the web page out; the window works without it.
    const HRESULT com = CoInitialize(nullptr);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    mainwin::InitControlHost();
    const int32_t result = mainwin::RunMainDialog(GetActiveWindow(), "", "", nullptr);
    if (SUCCEEDED(com)) CoUninitialize();
    return result;
}
