// A stand-in for a game client: appends its command line and current
// directory to "<its own file name>.launch.txt" beside it, then exits 0.
// With FAKE_GAME_SHOW_MS=n in the environment it then shows its command line
// and directory in a small window for n milliseconds (or until closed), so a
// demo can be seen to start it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Record(const char* command_line, const char* directory) {
    char module[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, module, sizeof module);
    if (length == 0 || length >= sizeof module) return;
    FILE* file = std::fopen((std::string(module) + ".launch.txt").c_str(), "ab");
    if (file == nullptr) return;
    std::fprintf(file, "command_line=%s\r\ncurrent_directory=%s\r\n\r\n", command_line, directory);
    std::fclose(file);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CLOSE) {
        DestroyWindow(window);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

void Show(const char* command_line, const char* directory, DWORD milliseconds) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA window_class = {};
    window_class.lpfnWndProc = WindowProc;
    window_class.hInstance = instance;
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = "FakeGameWindow";
    RegisterClassA(&window_class);
    HWND window = CreateWindowExA(0, window_class.lpszClassName, "游戏客户端（测试替身）",
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 140, 140, 560,
                                  190, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) return;
    // A read-only edit control wraps a long path inside a word, which a static cannot.
    std::string text =
        std::string("游戏已启动。\r\n命令行: ") + command_line + "\r\n当前目录: " + directory;
    RECT client;
    GetClientRect(window, &client);
    HWND edit = CreateWindowExA(
        0, "EDIT", text.c_str(), WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, 12, 12,
        client.right - 24, client.bottom - 24, window, nullptr, instance, nullptr);
    SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 FALSE);
    DWORD start = GetTickCount();
    while (IsWindow(window) && GetTickCount() - start < milliseconds) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(20);
    }
    if (IsWindow(window)) DestroyWindow(window);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const char* command_line = GetCommandLineA();
    char directory[MAX_PATH];
    DWORD length = GetCurrentDirectoryA(sizeof directory, directory);
    if (length == 0 || length >= sizeof directory) directory[0] = '\0';
    Record(command_line, directory);
    const char* show = std::getenv("FAKE_GAME_SHOW_MS");
    if (show != nullptr) {
        Show(command_line, directory, static_cast<DWORD>(std::strtoul(show, nullptr, 10)));
    }
    return 0;
}
