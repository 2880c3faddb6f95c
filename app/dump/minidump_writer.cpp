// Minidump writing through dbghelp, loaded only when a crash happens so that
// a start without a crash pays nothing for it.
#include "app/dump/minidump_writer.h"

#include <windows.h>
#include <dbghelp.h>

#include <cstdio>

#include "app/dump/crash_files.h"

namespace dump {

namespace {

using MiniDumpWriteDumpFn = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE,
                                          PMINIDUMP_EXCEPTION_INFORMATION,
                                          PMINIDUMP_USER_STREAM_INFORMATION,
                                          PMINIDUMP_CALLBACK_INFORMATION);

// Threads, stacks and the module list only: no heap, so the command line and
// the account and password the process holds stay out of the report; stack
// memory is filtered down to what a stack walk needs.
constexpr MINIDUMP_TYPE kDumpType =
    static_cast<MINIDUMP_TYPE>(MiniDumpNormal | MiniDumpFilterMemory);

// A writer that hangs on a lock the crashed thread holds (the loader's, say)
// must not keep the crashed process alive.
constexpr DWORD kMaxDumpWriteMs = 30 * 1000;

const char* g_crash_folder = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER g_previous_filter = nullptr;
LONG volatile g_crashing = 0;

// Always the system's copy: a dbghelp.dll placed in the game directory is
// never loaded.
MiniDumpWriteDumpFn LoadMiniDumpWriteDump() {
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, sizeof path);
    if (length == 0 || length >= sizeof path) return nullptr;
    int written = std::snprintf(path + length, sizeof path - length, "\\dbghelp.dll");
    if (written < 0 || static_cast<size_t>(written) >= sizeof path - length) return nullptr;
    HMODULE dbghelp = LoadLibraryA(path);
    if (dbghelp == nullptr) return nullptr;
    return reinterpret_cast<MiniDumpWriteDumpFn>(
        reinterpret_cast<void*>(GetProcAddress(dbghelp, "MiniDumpWriteDump")));
}

struct CrashReport {
    EXCEPTION_POINTERS* exception;
    DWORD thread_id;  // the crashed thread
};

void WriteDump(const CrashReport& report) {
    MiniDumpWriteDumpFn write_dump = LoadMiniDumpWriteDump();
    if (write_dump == nullptr) return;

    SYSTEMTIME now;
    GetSystemTime(&now);
    char stem[kMaxDumpNameBytes];
    FormDumpStem(now, GetCurrentProcessId(), stem);
    char partial[kMaxDumpPathBytes];
    char finished[kMaxDumpPathBytes];
    if (!JoinDumpPath(g_crash_folder, stem, kPartialExtension, partial) ||
        !JoinDumpPath(g_crash_folder, stem, kDumpExtension, finished)) {
        return;
    }
    CreateDirectoryA(g_crash_folder, nullptr);  // usually exists already
    HANDLE file =
        CreateFileA(partial, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    MINIDUMP_EXCEPTION_INFORMATION where = {report.thread_id, report.exception, FALSE};
    BOOL written = write_dump(GetCurrentProcess(), GetCurrentProcessId(), file, kDumpType, &where,
                              nullptr, nullptr);
    CloseHandle(file);
    if (!written || !MoveFileA(partial, finished)) DeleteFileA(partial);
}

DWORD WINAPI WriteDumpThread(void* report) {
    WriteDump(*static_cast<const CrashReport*>(report));
    return 0;
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
    // A second thread crashing meanwhile must not end the process under the
    // first one's half-written dump; the first one ends it.
    if (InterlockedExchange(&g_crashing, 1) != 0) Sleep(INFINITE);
    // Written on a thread of its own: after a stack overflow the crashed
    // thread has too little stack left for dbghelp.
    CrashReport report = {exception, GetCurrentThreadId()};
    HANDLE writer = CreateThread(nullptr, 0, WriteDumpThread, &report, 0, nullptr);
    if (writer != nullptr) {
        WaitForSingleObject(writer, kMaxDumpWriteMs);
        CloseHandle(writer);
    }
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void InstallCrashFilter(const char* crash_folder) {
    g_crash_folder = crash_folder;
    g_previous_filter = SetUnhandledExceptionFilter(OnUnhandledException);
}

void RemoveCrashFilter() {
    if (g_crash_folder == nullptr) return;
    LPTOP_LEVEL_EXCEPTION_FILTER current = SetUnhandledExceptionFilter(g_previous_filter);
    // Somebody installed a filter after ours: theirs stays.
    if (current != OnUnhandledException) SetUnhandledExceptionFilter(current);
    g_crash_folder = nullptr;
}

}  // namespace dump
