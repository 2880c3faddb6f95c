// A stand-in for a game client: appends its command line and current
// directory to "<its own file name>.launch.txt" beside it, then exits 0.
// With FAKE_GAME_SHOW_MS=n in the environment it first shows its command line
// in a small window for n milliseconds, so a demo can be seen to start it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Record(const char* command_line) {
    char module[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, module, sizeof module);
    if (length == 0 || length >= sizeof module) return;
    char directory[MAX_PATH];
    length = GetCurrentDirectoryA(sizeof directory, directory);
    if (length == 0 || length >= sizeof directory) directory[0] = '\0';
    FILE* file = std::fopen((std::string(module) + ".launch.txt").c_str(), "ab");
    if (file == nullptr) return;
    std::fprintf(file, "command_line=%s\r\ncurrent_directory=%s\r\n\r\n", command_line, directory);
    std::fclose(file);
}

void Show(const char* command_line, DWORD milliseconds) {
    std::string text = std::string("command line: ") + command_line;
    HWND window = CreateWindowExA(0, "STATIC", text.c_str(),
                                  WS_POPUP | WS_CAPTION | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE,
                                  120, 120, 520, 120, nullptr, nullptr, GetModuleHandleA(nullptr),
                                  nullptr);
    if (window == nullptr) return;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        Sleep(20);
    }
    DestroyWindow(window);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const char* command_line = GetCommandLineA();
    Record(command_line);
    const char* show = std::getenv("FAKE_GAME_SHOW_MS");
    if (show != nullptr) Show(command_line, static_cast<DWORD>(std::strtoul(show, nullptr, 10)));
    return 0;
}
