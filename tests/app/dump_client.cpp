// A stand-in for the process entry in the crash reporter's tests: loads
// dump.dll by name, calls both exports as the entry does, then
//   crash <address> <secret>   keeps the secret in heap memory and writes
//                              through a null pointer;
//   overflow <address> <secret> the same, but overflows the stack;
//   start <address> <max_ms>   drops its own reference to the library and
//                              waits until the library is unloaded, which is
//                              when the upload thread has finished (exit 0),
//                              or max_ms have passed (exit 4);
//   stay <address> <max_ms>    keeps the library and returns from main as soon
//                              as the file "stop" exists in the current
//                              directory (exit 0) or max_ms have passed (exit 4).
// An address of "-" skips SetPostServerAddress. Exit 2 when the library or an
// export is missing, 3 on bad arguments.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "app/dump/dump_exports.h"

namespace {

constexpr DWORD kPollMs = 20;

bool WaitFor(bool (*done)(), DWORD max_ms) {
    for (DWORD waited = 0; waited < max_ms; waited += kPollMs) {
        if (done()) return true;
        Sleep(kPollMs);
    }
    return done();
}

bool LibraryUnloaded() { return GetModuleHandleA(dump::kLibraryName) == nullptr; }

bool StopFileExists() { return GetFileAttributesA("stop") != INVALID_FILE_ATTRIBUTES; }

// The secret lies in the command line and in a heap block, as the account
// and password of the updater do. Volatile stores are never dropped as dead
// before the crash.
void HoldSecretInHeap(const char* secret) {
    size_t length = std::strlen(secret) + 1;
    volatile char* heap_copy = static_cast<volatile char*>(std::malloc(length));
    if (heap_copy == nullptr) std::exit(3);
    for (size_t i = 0; i < length; ++i) heap_copy[i] = secret[i];
}

// A target the compiler cannot see is null, so the write stays.
[[noreturn]] void WriteThroughNull() {
    volatile int* volatile target = nullptr;
    *target = 1;
    std::abort();
}

volatile char g_sink;
volatile int g_stop_depth = -1;  // never reached; the compiler cannot know

// Page-sized frames that cannot be merged or turned into a loop.
int Recurse(int depth) {
    if (depth == g_stop_depth) return 0;
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    g_sink = frame[0];
    return Recurse(depth + 1) + frame[1];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 3;
    HMODULE library = LoadLibraryA(dump::kLibraryName);
    if (library == nullptr) return 2;
    auto set_address = reinterpret_cast<dump::SetPostServerAddressFn>(
        reinterpret_cast<void*>(GetProcAddress(library, dump::kSetPostServerAddressName)));
    auto open_dump = reinterpret_cast<dump::OpenQuorvaneDumpFn>(
        reinterpret_cast<void*>(GetProcAddress(library, dump::kOpenQuorvaneDumpName)));
    if (set_address == nullptr || open_dump == nullptr) return 2;
    if (std::strcmp(argv[2], "-") != 0) set_address(argv[2]);
    open_dump();

    const char* mode = argv[1];
    if (std::strcmp(mode, "crash") == 0) {
        HoldSecretInHeap(argv[3]);
        WriteThroughNull();
    }
    if (std::strcmp(mode, "overflow") == 0) {
        HoldSecretInHeap(argv[3]);
        return Recurse(0);
    }
    DWORD max_ms = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10));
    if (std::strcmp(mode, "start") == 0) {
        FreeLibrary(library);
        return WaitFor(LibraryUnloaded, max_ms) ? 0 : 4;
    }
    if (std::strcmp(mode, "stay") == 0) return WaitFor(StopFileExists, max_ms) ? 0 : 4;
    return 3;
}
