// The two exports of dump.dll and its entry point.
#include <windows.h>

#include <cstring>

#include "app/dump/crash_files.h"
#include "app/dump/dump_upload.h"
#include "app/dump/minidump_writer.h"

namespace {

// Static for the life of the library: the filter and the upload thread read
// them after the exports have returned.
char g_address[dump::kMaxAddressBytes];
char g_crash_folder[dump::kMaxCrashFolderBytes];

}  // namespace

extern "C" {

// Keeps a copy of the address; a null or over-long one leaves none, and then
// nothing is posted.
void __cdecl SetPostServerAddress(const char* address) {
    g_address[0] = '\0';
    if (address == nullptr) return;
    size_t length = strnlen(address, sizeof g_address);
    if (length == sizeof g_address) return;
    std::memcpy(g_address, address, length + 1);
}

// The crash folder is fixed here, in the game directory the process started
// in, so a later change of directory does not scatter the reports.
void __cdecl OpenQuorvaneDump() {
    if (!dump::FormCrashFolder(g_crash_folder)) return;
    dump::InstallCrashFilter(g_crash_folder);
    if (g_address[0] != '\0') dump::StartDumpUpload(g_crash_folder, g_address);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    // On process exit (reserved non-null) nothing is undone: other threads are
    // gone already and the filter ends with the process.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) dump::RemoveCrashFilter();
    return TRUE;
}

}  // extern "C"
