// The UI driver: window searches by process, control reads and clicks through
// the messages a player's mouse would make, message boxes, exit codes.
#include "tests/support/ui_driver.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tests/support/png_writer.h"
#include "tests/support/screenshot_win.h"

namespace testsupport {

namespace {

// The program under test marks its main window with a window property of this name. IsMainWindow
// looks for it, and IsMessageBox rejects any window that has it.
constexpr char kMainWindowProperty[] = "ZELMORIA";
// This is the sleep between two polls of WaitFor.
constexpr DWORD kPollMs = 20;
// A message box holds its icon, its text, and at most a handful of buttons.
constexpr int kMaxMessageBoxChildren = 8;
// AnswerMessageBox gives a clicked box this long to close or hide.
constexpr DWORD kMessageBoxCloseMs = 5000;
// SaveScreenshot pumps messages for this long so the raised window can repaint.
constexpr DWORD kPaintSettleMs = 400;
// This caps TextOf's buffer, so a longer text is cut to kMaxTextBytes - 1 bytes.
constexpr size_t kMaxTextBytes = 64 * 1024;

// Dispatches whatever waits for the calling thread, then sleeps one poll.
void PumpAndSleep() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    Sleep(kPollMs);
}

// Calls found() until it gives a result or timeout_ms passed (at least once).
template <typename Result, typename Find>
Result WaitFor(DWORD timeout_ms, Find found) {
    // Result must test true once something is found, such as a non-null HWND. The time is checked
    // after the call, so a timeout of 0 still calls found once.
    DWORD start = GetTickCount();
    for (;;) {
        Result result = found();
        if (result || GetTickCount() - start >= timeout_ms) return result;
        PumpAndSleep();
    }
}

bool BelongsTo(HWND window, DWORD pid) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // A pid of 0 matches windows of every process.
    return pid == 0 || owner == pid;
}

std::string ClassOf(HWND window) {
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string TextOf(HWND window) {
    int length = GetWindowTextLengthA(window);
    if (length <= 0) return std::string();
    // The extra byte is room for the terminating null that GetWindowTextA writes.
    std::vector<char> text(std::min<size_t>(static_cast<size_t>(length) + 1, kMaxTextBytes));
    int got = GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
    // got excludes the null, and a failure (0) gives an empty string.
    return std::string(text.data(), got > 0 ? got : 0);
}

// Whether a screen point is one the mouse could reach on window's top-level
// window: inside the client area of every ancestor and on the window's shape.
bool OnTheWindowsShape(HWND control, POINT screen) {
    // Walks up from the control's parent. Each parent's client rectangle is mapped to screen
    // coordinates (the RECT is passed as two POINTs) and must contain the point, because a child
    // is clipped to its parent's client area. The walk stops after the first parent without
    // WS_CHILD.
    for (HWND parent = GetParent(control); parent != nullptr; parent = GetParent(parent)) {
        RECT client;
        GetClientRect(parent, &client);
        MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&client), 2);
        if (!PtInRect(&client, screen)) return false;
        if ((GetWindowLongA(parent, GWL_STYLE) & WS_CHILD) == 0) break;
    }
    HWND root = GetAncestor(control, GA_ROOT);
    RECT frame;
    // GetWindowRgn gives the region relative to the window's rectangle, so the point is shifted by
    // the frame's top-left corner.
    GetWindowRect(root, &frame);
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    // Without a region of its own the window is its whole rectangle.
    const bool shaped = GetWindowRgn(root, shape) != ERROR;
    const bool inside =
        !shaped || PtInRegion(shape, screen.x - frame.left, screen.y - frame.top) != FALSE;
    DeleteObject(shape);
    return inside;
}

HWND Control(HWND window, int id) {
    if (window == nullptr) return nullptr;
    HWND control = GetDlgItem(window, id);
    // Template ids are 16 bits: -1 in a template is the id 0xFFFF.
    if (control == nullptr && id < 0) control = GetDlgItem(window, id & 0xFFFF);
    return control;
}

// These are the parameters carried through EnumWindows' LPARAM. match decides which visible window
// of pid counts, class_name and title are used only by HasClassAndTitle, and found receives the
// result.
struct Search {
    DWORD pid;
    bool (*match)(HWND window, const Search& search);
    const char* class_name;
    const char* title;
    HWND found;
};

BOOL CALLBACK VisitTopLevel(HWND window, LPARAM param) {
    Search* search = reinterpret_cast<Search*>(param);
    if (IsWindowVisible(window) && BelongsTo(window, search->pid) &&
        search->match(window, *search)) {
        search->found = window;
        // Returning FALSE stops the enumeration, so the first matching window EnumWindows visits
        // wins.
        return FALSE;
    }
    return TRUE;
}

HWND FindTopLevel(Search search) {
    search.found = nullptr;
    EnumWindows(VisitTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool IsMainWindow(HWND window, const Search&) {
    return GetPropA(window, kMainWindowProperty) != nullptr;
}

bool Matches(const char* pattern, const std::string& value) {
    // A null pattern or "*" matches any value; any other pattern must match exactly.
    return pattern == nullptr || std::string(pattern) == "*" || value == pattern;
}

bool HasClassAndTitle(HWND window, const Search& search) {
    // Class names are not case-sensitive; titles are compared byte for byte.
    bool any_class = search.class_name == nullptr || std::string(search.class_name) == "*";
    return (any_class || lstrcmpiA(search.class_name, ClassOf(window).c_str()) == 0) &&
           Matches(search.title, TextOf(window));
}

// These are the results VisitBoxChild collects. children counts every window EnumChildWindows
// visits, text is the text of the first Static that is not an icon, ok is the button with the IDOK
// id, and first_button is the first button seen.
struct BoxParts {
    int children = 0;
    bool only_texts_and_buttons = true;
    std::string text;
    HWND ok = nullptr;
    HWND first_button = nullptr;
};

BOOL CALLBACK VisitBoxChild(HWND child, LPARAM param) {
    BoxParts* parts = reinterpret_cast<BoxParts*>(param);
    ++parts->children;
    std::string name = ClassOf(child);
    if (lstrcmpiA(name.c_str(), "Static") == 0) {
        // Icon statics are skipped so that text holds the message rather than the icon.
        bool icon = (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
        if (!icon && parts->text.empty()) parts->text = TextOf(child);
    } else if (lstrcmpiA(name.c_str(), "Button") == 0) {
        if (parts->first_button == nullptr) parts->first_button = child;
        if (GetDlgCtrlID(child) == IDOK) parts->ok = child;
    } else {
        parts->only_texts_and_buttons = false;
    }
    return TRUE;
}

bool IsMessageBox(HWND window, const Search&) {
    // Message boxes and other dialogs share the "#32770" class. The property check excludes the
    // program's main window, and the checks below tell a box apart from other dialogs.
    if (ClassOf(window) != "#32770" || GetPropA(window, kMainWindowProperty) != nullptr)
        return false;
    // WS_CAPTION has two bits, and both must be set.
    if ((GetWindowLongA(window, GWL_STYLE) & WS_CAPTION) != WS_CAPTION) return false;
    BoxParts parts;
    EnumChildWindows(window, VisitBoxChild, reinterpret_cast<LPARAM>(&parts));
    // A box needs at least one button, only Static and Button children, and no more than
    // kMaxMessageBoxChildren children.
    return parts.only_texts_and_buttons && parts.first_button != nullptr &&
           parts.children <= kMaxMessageBoxChildren;
}

}  // namespace

ChildProcess::~ChildProcess() {
    if (process_ != nullptr) CloseHandle(process_);
}

bool ChildProcess::Start(const std::string& command_line, const std::string& directory) {
    // A ChildProcess holds one process, so a second Start fails instead of replacing the handle it
    // holds.
    if (process_ != nullptr) return false;
    // CreateProcessA may write into the command line, so it gets a writable, null-terminated copy.
    std::vector<char> line(command_line.begin(), command_line.end());
    line.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        directory.empty() ? nullptr : directory.c_str(), &startup, &info)) {
        return false;
    }
    // Only the process handle is kept; the thread handle is closed at once.
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    pid_ = info.dwProcessId;
    return true;
}

bool ChildProcess::Attach(DWORD pid) {
    if (process_ != nullptr) return false;
    // SYNCHRONIZE serves WaitExit, query serves GetExitCodeProcess, and terminate serves Kill.
    process_ = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
    if (process_ == nullptr) return false;
    pid_ = pid;
    return true;
}

bool ChildProcess::WaitExit(DWORD timeout_ms, DWORD* exit_code) {
    if (process_ == nullptr) return false;
    // Polls with a zero wait so that WaitFor pumps this thread's messages between checks instead
    // of blocking.
    bool ended = WaitFor<bool>(
        timeout_ms, [this] { return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; });
    // The exit code is read only after the process has ended.
    return ended && GetExitCodeProcess(process_, exit_code);
}

bool ChildProcess::Kill() {
    // Ends the process with exit code 1. Kill returns true only once the process is seen gone
    // within 5 s.
    return process_ != nullptr && TerminateProcess(process_, 1) &&
           WaitForSingleObject(process_, 5000) == WAIT_OBJECT_0;
}

HWND FindMainWindow(DWORD pid) {
    return FindTopLevel({pid, IsMainWindow, nullptr, nullptr, nullptr});
}

HWND WaitForMainWindow(DWORD pid, DWORD timeout_ms) {
    return WaitFor<HWND>(timeout_ms, [pid] { return FindMainWindow(pid); });
}

HWND WaitForWindow(DWORD pid, const char* class_name, const char* title, DWORD timeout_ms) {
    return WaitFor<HWND>(timeout_ms, [=] {
        return FindTopLevel({pid, HasClassAndTitle, class_name, title, nullptr});
    });
}

bool ControlText(HWND window, int id, std::string* gbk) {
    HWND control = Control(window, id);
    if (control == nullptr) return false;
    *gbk = TextOf(control);
    return true;
}

bool WaitForControlText(HWND window, int id, const std::string& gbk, DWORD timeout_ms) {
    return WaitFor<bool>(timeout_ms, [&] {
        std::string text;
        // The text is compared with gbk byte for byte.
        return ControlText(window, id, &text) && text == gbk;
    });
}

std::string WindowTitle(HWND window) { return TextOf(window); }

int ControlEnabled(HWND window, int id) {
    HWND control = Control(window, id);
    // Returns -1 when there is no control, otherwise 1 or 0.
    return control == nullptr ? -1 : IsWindowEnabled(control) ? 1 : 0;
}

bool WaitForControlEnabled(HWND window, int id, bool enabled, DWORD timeout_ms) {
    return WaitFor<bool>(timeout_ms,
                         [=] { return ControlEnabled(window, id) == (enabled ? 1 : 0); });
}

int ControlVisible(HWND window, int id) {
    HWND control = Control(window, id);
    if (control == nullptr) return -1;
    // The control's own style: a control of a minimised window still counts as shown.
    return (GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) != 0 ? 1 : 0;
}

int ControlChecked(HWND window, int id) {
    HWND control = Control(window, id);
    DWORD_PTR state = 0;
    // A program waiting on its worker does not answer; do not wait with it.
    if (control == nullptr ||
        !SendMessageTimeoutA(control, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &state)) {
        return -1;
    }
    // An indeterminate state counts as 0.
    return state == BST_CHECKED ? 1 : 0;
}

ClickResult ClickControl(HWND window, int id) {
    HWND control = Control(window, id);
    if (control == nullptr) return ClickResult::kNoControl;
    // A modal dialog or message box disables its owner: clicks on it go nowhere.
    if (!IsWindowEnabled(control) || !IsWindowEnabled(GetAncestor(control, GA_ROOT))) {
        return ClickResult::kDisabled;
    }
    if (!IsWindowVisible(control)) return ClickResult::kHidden;
    RECT rect;
    GetClientRect(control, &rect);
    // middle is in client coordinates, as WM_LBUTTONDOWN expects. A copy converted to screen
    // coordinates is checked against the window's shape.
    POINT screen{(rect.right - rect.left) / 2, (rect.bottom - rect.top) / 2};
    const LPARAM middle = MAKELPARAM(screen.x, screen.y);
    ClientToScreen(control, &screen);
    if (!OnTheWindowsShape(control, screen)) return ClickResult::kOutsideShape;
    // The messages are posted rather than sent, so a busy program cannot block the driver, and the
    // real mouse never moves. The down goes before the up because a button acts on an up that
    // follows its own down.
    PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, middle);
    PostMessageA(control, WM_LBUTTONUP, 0, middle);
    return ClickResult::kClicked;
}

// Waits for a box of pid, records its caption and text, and clicks OK, or the first button when
// there is no OK. It then waits for the box to close or hide. The result is false when no box
// came, the click was refused, or the box stayed.
bool AnswerMessageBox(DWORD pid, DWORD timeout_ms, MessageBoxSeen* seen) {
    HWND box = WaitFor<HWND>(timeout_ms, [pid] {
        return FindTopLevel({pid, IsMessageBox, nullptr, nullptr, nullptr});
    });
    if (box == nullptr) return false;
    BoxParts parts;
    // The children are enumerated again because IsMessageBox does not keep what it found.
    EnumChildWindows(box, VisitBoxChild, reinterpret_cast<LPARAM>(&parts));
    seen->caption = TextOf(box);
    seen->text = parts.text;
    HWND button = parts.ok != nullptr ? parts.ok : parts.first_button;
    // Clicking by id through ClickControl applies the same checks as a test's click, so a disabled
    // or hidden button makes this return false.
    if (ClickControl(box, GetDlgCtrlID(button)) != ClickResult::kClicked) return false;
    return WaitFor<bool>(kMessageBoxCloseMs,
                         [box] { return !IsWindow(box) || !IsWindowVisible(box); });
}

bool SaveScreenshot(HWND window, const std::string& path) {
    // Asynchronous, so a program that is busy cannot stall the driver.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
    // A finder that never succeeds turns WaitFor into a message-pumping pause of kPaintSettleMs.
    WaitFor<bool>(kPaintSettleMs, [] { return false; });
    Capture capture;
    return CaptureWindow(window, &capture) &&
           WritePng(WindowsPath(path), capture.width, capture.height, capture.rgb);
}

int ProcessHasModule(DWORD pid, const char* module_name) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    MODULEENTRY32 module = {};
    module.dwSize = sizeof module;
    // Returns -1 when the snapshot fails or lists no modules, 0 when it lists modules but not
    // module_name, and 1 when module_name is found, compared without regard to case.
    int found = -1;
    for (BOOL more = Module32First(snapshot, &module); more;
         more = Module32Next(snapshot, &module)) {
        if (lstrcmpiA(module.szModule, module_name) == 0) {
            found = 1;
            break;
        }
        found = 0;
    }
    CloseHandle(snapshot);
    return found;
}

bool WaitForSemaphore(const char* name, DWORD timeout_ms) {
    return WaitFor<bool>(timeout_ms, [name] {
        // Opening succeeds only while some process holds the semaphore. The handle is closed at
        // once so that the check itself does not keep the semaphore alive.
        HANDLE semaphore = OpenSemaphoreA(SYNCHRONIZE, FALSE, name);
        if (semaphore == nullptr) return false;
        CloseHandle(semaphore);
        return true;
    });
}

// For example, "A\n" becomes "410a".
std::string HexBytes(const std::string& bytes) {
    std::string hex;
    for (unsigned char c : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", c);
        hex += pair;
    }
    return hex;
}

std::string GbkToUtf8(const std::string& gbk) {
    if (gbk.empty()) return std::string();
    // The first call passes no buffer and returns the needed length in wide characters; the second
    // call converts.
    int wide_length =
        MultiByteToWideChar(936, 0, gbk.data(), static_cast<int>(gbk.size()), nullptr, 0);
    std::vector<wchar_t> wide(wide_length > 0 ? wide_length : 0);
    MultiByteToWideChar(936, 0, gbk.data(), static_cast<int>(gbk.size()), wide.data(), wide_length);
    int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
    // A failed size query (0) yields an empty string.
    std::string utf8(length > 0 ? length : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, &utf8[0], length, nullptr, nullptr);
    return utf8;
}

bool Utf8ToGbk(const std::string& utf8, std::string* gbk) {
    gbk->clear();
    if (utf8.empty()) return true;
    // MB_ERR_INVALID_CHARS makes invalid UTF-8 fail the sizing call and so the whole conversion.
    // The later call only fills the buffer.
    int wide_length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                          static_cast<int>(utf8.size()), nullptr, 0);
    if (wide_length <= 0) return false;
    std::vector<wchar_t> wide(wide_length);
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        wide_length);
    BOOL lossy = FALSE;
    // lossy reports a character that code page 936 cannot hold, so such text gives false instead
    // of a replacement character.
    int length = WideCharToMultiByte(936, 0, wide.data(), wide_length, nullptr, 0, nullptr, &lossy);
    if (length <= 0 || lossy) return false;
    gbk->assign(length, '\0');
    WideCharToMultiByte(936, 0, wide.data(), wide_length, &(*gbk)[0], length, nullptr, nullptr);
    return true;
}

std::string WindowsPath(const std::string& path) {
    // Relative paths and Windows paths pass through unchanged; "/tmp/a" becomes "Z:\tmp\a".
    if (path.empty() || path[0] != '/') return path;
    std::string windows = "Z:" + path;
    for (char& c : windows) {
        if (c == '/') c = '\\';
    }
    return windows;
}

std::string HelperProgram(const std::string& file_name) {
    // UPDATER_TEST_BIN_DIR is joined with "/" first, so the whole path goes through the same
    // conversion.
    return WindowsPath(std::string(UPDATER_TEST_BIN_DIR) + "/" + file_name);
}

}  // namespace testsupport
