// Driving Windows programs from outside, as a player would, for end-to-end
// tests under Wine: start a program in a folder, find its window by the
// "ZELMORIA" property (or by class and title), read control texts and states
// by id, click buttons, answer message boxes, read the full 32-bit exit code,
// and take screenshots.
//
// The same functions serve a gtest that runs under Wine and the command-line
// front end ui_driver.exe (tests/support/driver/ui_driver.cpp, docs/ui-driver.md).
// Every wait polls every few milliseconds and meanwhile dispatches the calling
// thread's own messages, so a window of the caller's thread keeps working too.
// Texts are GBK bytes, as the programs show them.
#pragma once

#include <windows.h>

#include <string>

namespace testsupport {

// A process started or attached to by a test. Owns its handle (so the exit
// code can be read after the process ended) but never ends the process itself.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Runs command_line (program and arguments, as CreateProcessA takes them)
    // with directory as its current directory (empty: ours).
    bool Start(const std::string& command_line, const std::string& directory);
    // Takes a process that is still running (its exit code is readable only
    // while the handle is held).
    bool Attach(DWORD pid);

    DWORD Pid() const { return pid_; }
    // True with the full exit code once the process ended; false on timeout.
    bool WaitExit(DWORD timeout_ms, DWORD* exit_code);
    bool Kill();

private:
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
};

// Visible top-level window of process pid (0: of any process) that carries the
// window property "ZELMORIA"; null when there is none (yet).
HWND FindMainWindow(DWORD pid);
HWND WaitForMainWindow(DWORD pid, DWORD timeout_ms);
// Visible top-level window of pid (0: any) by window class and title, each
// null or "*" for any; the title is compared as GBK bytes.
HWND WaitForWindow(DWORD pid, const char* class_name, const char* title, DWORD timeout_ms);

// The text of control id of window (negative ids such as -1 are the 16-bit
// ids of a dialog template); false when there is no such control.
bool ControlText(HWND window, int id, std::string* gbk);
bool WaitForControlText(HWND window, int id, const std::string& gbk, DWORD timeout_ms);
std::string WindowTitle(HWND window);

// 1 or 0; -1 when there is no such control.
int ControlEnabled(HWND window, int id);
int ControlVisible(HWND window, int id);
int ControlChecked(HWND window, int id);  // BST_CHECKED of a check or radio button
// A program changes a text and a button's state one after the other: wait for
// the state a test relies on rather than reading it once.
bool WaitForControlEnabled(HWND window, int id, bool enabled, DWORD timeout_ms);

enum class ClickResult { kClicked, kNoControl, kDisabled, kHidden, kOutsideShape };
// Posts what a real left click in the middle of the control makes
// (WM_LBUTTONDOWN, then WM_LBUTTONUP), so plain, owner-drawn and skinned
// buttons all send their own WM_COMMAND. Posting never waits for the program:
// the click may open a modal dialog. A disabled or hidden control, one of a
// window that a modal dialog disabled, and one whose middle lies outside its
// window's shape (the window region) or outside its parent's client area are
// not clicked, as the mouse could not click them either.
ClickResult ClickControl(HWND window, int id);

struct MessageBoxSeen {
    std::string caption;  // GBK
    std::string text;     // GBK
};
// Waits for a message box of process pid (0: any): a visible top-level dialog
// with a caption, only static texts and buttons, no "ZELMORIA" property.
// Reads it, clicks its OK button (else its first button) and waits until it
// is gone. False when none came within the time or it did not close.
bool AnswerMessageBox(DWORD pid, DWORD timeout_ms, MessageBoxSeen* seen);

// Brings the window to the top without activating it, lets it paint and saves
// what the screen shows of it as a PNG at path (a Windows path).
bool SaveScreenshot(HWND window, const std::string& path);

// 1 when process pid has loaded a module of that file name (such as
// "dump.dll", not case-sensitive), 0 when not, -1 when its modules cannot be
// listed (it ended, or is not running yet).
int ProcessHasModule(DWORD pid, const char* module_name);

// True once a named semaphore exists (hold_semaphore.exe makes one).
bool WaitForSemaphore(const char* name, DWORD timeout_ms);

// "c9fdbcb6": two lower-case hex digits per byte.
std::string HexBytes(const std::string& bytes);
// Code page 936 to UTF-8, for messages and logs.
std::string GbkToUtf8(const std::string& gbk);
// UTF-8 to code page 936; false when utf8 is not valid UTF-8 or a character
// has no GBK form.
bool Utf8ToGbk(const std::string& utf8, std::string* gbk);
// "/tmp/x" -> "Z:\tmp\x" (Wine maps drive Z: to the Unix root); other paths unchanged.
std::string WindowsPath(const std::string& path);
// Windows path of a helper program built with the tests: "fake_game.exe",
// "hold_semaphore.exe", "ui_driver.exe", "driver_target.exe".
std::string HelperProgram(const std::string& file_name);

}  // namespace testsupport
