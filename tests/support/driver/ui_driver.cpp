// ui_driver.exe: the UI driver as a command-line tool for scripts under Wine.
//
//   ui_driver.exe COMMAND [ARGS...]    one command
//   ui_driver.exe < script             one command per line (UTF-8); processes started
//                                      by `run` stay known, so `wait-exit last`
//                                      reads their exit code even after they ended
//
// Prints one result line per command and exits 0, or prints "error: ..." (or
// the usage) and exits 1 at the first command that fails. Commands and their
// output are listed in docs/ui-driver.md.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ui_driver.h"

namespace {

using testsupport::ChildProcess;

// Printed to standard output, with no "error:" prefix, when the command is neither a process
// command nor a window command; Run then returns false, so the tool exits 1.
constexpr char kUsage[] =
    "usage: ui_driver.exe COMMAND [ARGS...]   (or commands on standard input, one a line)\n"
    "  run DIR COMMAND_LINE...        start a program in DIR; prints its pid\n"
    "  attach PID                     take a running process as `last`\n"
    "  wait-window PID|last|0 MS      main window (property \"ZELMORIA\")\n"
    "  wait-dialog PID|last|0 CLASS|* TITLE|* MS   window by class and title\n"
    "  title | text ID | wait-text ID TEXT MS | enabled ID | visible ID | checked ID\n"
    "  wait-enabled ID 0|1 MS         until the control is disabled (0) or enabled (1)\n"
    "  click ID                       left click in the middle of the control\n"
    "  messagebox PID|last|0 MS       print caption and text, press OK\n"
    "  wait-exit PID|last MS          prints the full 32-bit exit code\n"
    "  window-state                   iconic 0|1 foreground 0|1\n"
    "  module PID|last NAME           whether the process loaded a DLL of that name\n"
    "  kill PID|last | screenshot FILE | sleep MS | wait-semaphore NAME MS\n";

// A longer script line is refused rather than split into two commands.
constexpr size_t kMaxLineBytes = 4096;

// What a session remembers between commands.
struct Session {
    // Owns every process that run or attach has touched, keyed by pid, so their handles stay open
    // for the whole session; entries are never removed, so a later wait-exit or kill on the same
    // pid reuses the handle instead of attaching again.
    std::map<DWORD, std::unique_ptr<ChildProcess>> processes;
    // Pid of the last successful run or attach; stays 0 until one succeeds, so "last" before that
    // means pid 0.
    DWORD last = 0;
    // May be stale; Target checks it with IsWindow before each window command.
    HWND window = nullptr;  // of the last wait-window or wait-dialog
};

// Always returns false so callers can write `return Fail(...)`; the message goes to standard
// output, in the same stream as the results.
bool Fail(const std::string& message) {
    std::printf("error: %s\n", message.c_str());
    return false;
}

// Texts go out as GBK hex and as UTF-8 with line breaks escaped, on one line.
std::string Shown(const std::string& gbk) {
    // Converts to UTF-8 first, then escapes CR and LF as two characters each, so "a\nb" is printed
    // as a, backslash, n, b and the record stays on one output line.
    std::string utf8;
    for (char c : testsupport::GbkToUtf8(gbk)) {
        if (c == '\n')
            utf8 += "\\n";
        else if (c == '\r')
            utf8 += "\\r";
        else
            utf8 += c;
    }
    // The hex is taken from the original GBK bytes, not from the UTF-8.
    return "hex=" + testsupport::HexBytes(gbk) + " utf8=" + utf8;
}

DWORD Number(const std::string& text) {
    // No error check: text that is not a number gives 0, and "-1" wraps to 0xFFFFFFFF.
    return static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10));
}

DWORD Pid(const Session& session, const std::string& text) {
    // Only the exact word "last" is special; any other text goes through Number, so a mistyped pid
    // becomes 0.
    return text == "last" ? session.last : Number(text);
}

// The window the control commands act on: the one found last, or else the
// main window of whichever process shows one.
HWND Target(Session* session) {
    // A window that has been destroyed, for example because its process ended, is replaced by a
    // fresh search; the result is stored, so later commands reuse it, and it may be nullptr.
    if (session->window == nullptr || !IsWindow(session->window)) {
        session->window = testsupport::FindMainWindow(0);
    }
    return session->window;
}

// Returns the cached ChildProcess when there is one, so a process started by run keeps its own
// handle; otherwise it attaches and caches the new entry only if that succeeds, so a failed attach
// can be retried later.
ChildProcess* Process(Session* session, DWORD pid) {
    auto known = session->processes.find(pid);
    if (known != session->processes.end()) return known->second.get();
    auto process = std::make_unique<ChildProcess>();
    if (!process->Attach(pid)) return nullptr;
    return (session->processes[pid] = std::move(process)).get();
}

// Runs one command. words must not be empty, which main ensures on both paths. Process commands
// come first and need no window; the rest go through Target. Every failure prints one line and
// returns false.
bool Run(Session* session, const std::vector<std::string>& words) {
    const std::string& command = words[0];
    size_t args = words.size() - 1;
    // args counts the words after the command; for example "wait-dialog 0 #32770" has 2, fewer
    // than the 4 it needs, so need prints "missing arguments" and yields false.
    auto need = [&](size_t n) { return args >= n ? true : Fail(command + ": missing arguments"); };

    if (command == "run") {
        if (!need(2)) return false;
        std::string line = words[2];
        // Words has already removed the quotes and runs of blanks, so the rebuilt command line has
        // no quotes and single spaces between words.
        for (size_t i = 3; i < words.size(); ++i) line += " " + words[i];
        auto process = std::make_unique<ChildProcess>();
        // On failure nothing is recorded and last keeps its old value.
        if (!process->Start(line, words[1])) return Fail("cannot start " + line);
        // Read the pid before the unique_ptr is moved into the map.
        session->last = process->Pid();
        session->processes[session->last] = std::move(process);
        std::printf("pid %lu\n", session->last);
        return true;
    }
    if (command == "attach") {
        if (!need(1)) return false;
        // Process either finds a cached entry or attaches; last is changed only after that
        // succeeds.
        if (Process(session, Number(words[1])) == nullptr) return Fail("no such process");
        session->last = Number(words[1]);
        std::printf("pid %lu\n", session->last);
        return true;
    }
    if (command == "wait-window" || command == "wait-dialog") {
        bool dialog = command == "wait-dialog";
        // wait-dialog takes PID CLASS TITLE MS and wait-window takes PID MS; CLASS and TITLE are
        // passed through as given, including "*".
        if (!need(dialog ? 4 : 2)) return false;
        DWORD pid = Pid(*session, words[1]);
        HWND window = dialog ? testsupport::WaitForWindow(pid, words[2].c_str(), words[3].c_str(),
                                                          Number(words[4]))
                             : testsupport::WaitForMainWindow(pid, Number(words[2]));
        if (window == nullptr) return Fail("no window");
        // Later window commands now act on this window; for example, after wait-dialog, "text ID"
        // reads from the dialog.
        session->window = window;
        std::printf("window 0x%08lx\n",
                    static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window)));
        return true;
    }
    if (command == "messagebox") {
        if (!need(2)) return false;
        testsupport::MessageBoxSeen seen;
        if (!testsupport::AnswerMessageBox(Pid(*session, words[1]), Number(words[2]), &seen)) {
            return Fail("no message box answered");
        }
        // One command, two output lines: first the caption, then the body.
        std::printf("caption %s\ntext %s\n", Shown(seen.caption).c_str(), Shown(seen.text).c_str());
        return true;
    }
    if (command == "wait-exit" || command == "kill") {
        // kill takes only a pid; wait-exit also takes a timeout in milliseconds.
        if (!need(command == "kill" ? 1 : 2)) return false;
        ChildProcess* process = Process(session, Pid(*session, words[1]));
        if (process == nullptr) return Fail("no such process");
        // The comma expression prints "killed" and then yields true.
        if (command == "kill")
            return process->Kill() ? (std::printf("killed\n"), true) : Fail("kill failed");
        DWORD code = 0;
        // A false result means the process had not ended within the timeout. The code is printed
        // signed and as 8 hex digits, so 1022 gives "exit 1022 0x000003fe" and 0xFFFFFFFF gives
        // "exit -1 0xffffffff".
        if (!process->WaitExit(Number(words[2]), &code)) return Fail("still running");
        std::printf("exit %ld 0x%08lx\n", static_cast<long>(code), code);
        return true;
    }
    if (command == "sleep") {
        if (!need(1)) return false;
        Sleep(Number(words[1]));
        return true;
    }
    if (command == "module") {
        if (!need(2)) return false;
        // A negative result means the module list could not be read; otherwise the printed value
        // is 0 or 1.
        int loaded = testsupport::ProcessHasModule(Pid(*session, words[1]), words[2].c_str());
        if (loaded < 0) return Fail("cannot list the modules");
        std::printf("module %d\n", loaded);
        return true;
    }
    if (command == "wait-semaphore") {
        if (!need(2)) return false;
        if (!testsupport::WaitForSemaphore(words[1].c_str(), Number(words[2])))
            return Fail("no semaphore");
        std::printf("semaphore\n");
        return true;
    }

    // The rest act on a window.
    static const char* const window_commands[] = {
        "title",   "window-state", "text",         "wait-text", "enabled",
        "visible", "checked",      "wait-enabled", "click",     "screenshot"};
    // Checked before Target, so a mistyped command prints the usage instead of a "no window"
    // error.
    if (std::find(std::begin(window_commands), std::end(window_commands), command) ==
        std::end(window_commands)) {
        std::printf("%s", kUsage);
        return false;
    }
    HWND window = Target(session);
    if (window == nullptr) return Fail("no window: use wait-window first");
    // Parsed for every window command, but title and window-state ignore it, and for screenshot
    // words[1] is a file name; text that is not a number gives id 0.
    int id = args >= 1 ? std::atoi(words[1].c_str()) : 0;
    if (command == "title") {
        std::printf("title %s\n", Shown(testsupport::WindowTitle(window)).c_str());
        return true;
    }
    if (command == "window-state") {
        std::printf("iconic %d foreground %d\n", IsIconic(window) ? 1 : 0,
                    GetForegroundWindow() == window ? 1 : 0);
        return true;
    }
    if (command == "text" || command == "wait-text") {
        // In script mode words[2] has already been converted to GBK by main, so it can be compared
        // with the control's bytes.
        if (!need(command == "text" ? 1 : 3)) return false;
        if (command == "wait-text" &&
            !testsupport::WaitForControlText(window, id, words[2], Number(words[3]))) {
            // On timeout, the current text is read only for the error message; if the control is
            // missing, the text stays empty.
            std::string text;
            testsupport::ControlText(window, id, &text);
            return Fail("text is " + Shown(text));
        }
        // A wait-text that succeeds falls through to here, so it prints the same "text ..." line
        // as text does.
        std::string text;
        if (!testsupport::ControlText(window, id, &text)) return Fail("no control " + words[1]);
        std::printf("text %s\n", Shown(text).c_str());
        return true;
    }
    if (command == "wait-enabled") {
        if (!need(3)) return false;
        // Only the exact word "1" waits for enabled; any other value waits for disabled, and the
        // printed state is normalised to 1 or 0.
        if (!testsupport::WaitForControlEnabled(window, id, words[2] == "1", Number(words[3]))) {
            return Fail("control " + words[1] + " not in that state");
        }
        std::printf("enabled %s\n", words[2] == "1" ? "1" : "0");
        return true;
    }
    if (command == "enabled" || command == "visible" || command == "checked") {
        if (!need(1)) return false;
        // Each call returns -1 when the control is missing, otherwise 0 or 1.
        int state = command == "enabled"   ? testsupport::ControlEnabled(window, id)
                    : command == "visible" ? testsupport::ControlVisible(window, id)
                                           : testsupport::ControlChecked(window, id);
        if (state < 0) return Fail("no control " + words[1]);
        std::printf("%s %d\n", command.c_str(), state);
        return true;
    }
    if (command == "click") {
        if (!need(1)) return false;
        // A result not listed here leaves the switch and ends at "unknown command" below.
        switch (testsupport::ClickControl(window, id)) {
        case testsupport::ClickResult::kClicked:
            std::printf("clicked\n");
            return true;
        case testsupport::ClickResult::kNoControl:
            return Fail("no control " + words[1]);
        case testsupport::ClickResult::kDisabled:
            return Fail("control disabled");
        case testsupport::ClickResult::kHidden:
            return Fail("control hidden");
        case testsupport::ClickResult::kOutsideShape:
            return Fail("control outside the window's shape");
        }
    }
    if (command == "screenshot") {
        if (!need(1)) return false;
        if (!testsupport::SaveScreenshot(window, words[1])) return Fail("screenshot failed");
        std::printf("screenshot %s\n", words[1].c_str());
        return true;
    }
    // Reached only through that click case, because every other window command has returned by
    // now.
    return Fail("unknown command");
}

// Words separated by blanks; double quotes group words and are removed.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    // any makes an empty quoted word count, and keeps runs of blanks from producing empty words.
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    // Keeps the final word of a line that does not end in a blank.
    if (any) words.push_back(word);
    return words;
}

}  // namespace

int main(int argc, char** argv) {
    // Plain "\n" line ends, which the shell scripts on the Unix side read.
    _setmode(_fileno(stdout), _O_BINARY);
    Session session;
    if (argc > 1) {
        // Arguments are used as the process received them: no Words splitting and no UTF-8 to GBK
        // conversion.
        std::vector<std::string> words(argv + 1, argv + argc);
        bool ok = Run(&session, words);
        std::fflush(stdout);
        return ok ? 0 : 1;
    }
    // fgets keeps at most 4095 bytes plus the terminator.
    char line[kMaxLineBytes];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        size_t length = std::strlen(line);
        // A full buffer without a line feed means the line was longer. For example, 5000 digits
        // fill 4095 bytes with no '\n'. A last line of exactly 4095 bytes with no line feed before
        // end of file is refused too.
        if (length + 1 == sizeof line && line[length - 1] != '\n') {
            Fail("line too long");
            return 1;
        }
        // Scripts are UTF-8 text, as shells write them; the programs speak GBK.
        std::string gbk;
        // The whole line is converted before it is split; this fails on bytes that are not UTF-8
        // or characters that GBK lacks.
        if (!testsupport::Utf8ToGbk(line, &gbk)) {
            Fail("script line is not UTF-8 text with GBK characters");
            return 1;
        }
        std::vector<std::string> words = Words(gbk);
        // Skips blank lines and lines whose first word starts with '#'.
        if (words.empty() || words[0][0] == '#') continue;
        bool ok = Run(&session, words);
        // Flushing after each command lets a reader of the output see each result before a long
        // wait that follows, and before an early exit.
        std::fflush(stdout);
        if (!ok) return 1;
    }
    // End of input after every command succeeded.
    return 0;
}
