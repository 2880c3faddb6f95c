// Whole-file operations over Win32 calls; errors are GetLastError values.
#include "platform/file_ops.h"

#include <windows.h>
#include <io.h>

#include <cstdio>
#include <cstring>

#include "platform/file_system.h"

namespace platform {

uint32_t CorruptFileError() { return ERROR_FILE_CORRUPT; }

uint32_t FileTooLargeError() { return ERROR_FILE_TOO_LARGE; }

uint32_t NameTooLongError() { return ERROR_FILENAME_EXCED_RANGE; }

bool ClearReadOnly(const char* path) {
    // The path goes to Win32 as given, with no NativePath step.
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        // A missing file or folder counts as success, as on POSIX; any other failure leaves
        // GetLastError set for the caller.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return true;
    return SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL) != 0;
}

bool CreateParentFolders(const char* path) {
    char folder[kMaxPathBytes];
    size_t length = std::strlen(path);
    if (length >= sizeof folder) {
        // The code is set by hand so that the caller reads a too-long path through GetLastError,
        // like any failure from a system call.
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::memcpy(folder, path, length + 1);
    for (size_t i = 0; i < length; ++i) {
        // A code page 936 character may have '\\' as its second byte.
        if (IsDBCSLeadByte(static_cast<BYTE>(folder[i])) && i + 1 < length) {
            // Both bytes of a double-byte character are skipped together, so a trailing byte that
            // equals '\\' is never cut.
            ++i;
            continue;
        }
        // A separator at position 0 has no folder before it to create.
        if ((folder[i] != '\\' && folder[i] != '/') || i == 0) continue;
        if (folder[i - 1] == ':') continue;  // "C:\" is a drive, not a folder to create
        folder[i] = '\0';
        // A folder that already exists counts as made.
        bool made = CreateDirectoryA(folder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
        // Restoring from path puts back whichever separator was there, '\\' or '/'.
        folder[i] = path[i];
        if (!made) return false;
    }
    return true;
}

bool MoveFileOver(const char* from, const char* to) {
    // MOVEFILE_WRITE_THROUGH makes the call return only after the move has been written to the
    // disk.
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool SyncFile(std::FILE* file) {
    if (std::fflush(file) != 0) return false;
    // _get_osfhandle turns the C runtime descriptor into the Win32 handle that FlushFileBuffers
    // needs.
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
}

bool SyncPath(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool synced = FlushFileBuffers(file) != 0;
    // The error is saved around CloseHandle so the caller sees the error from FlushFileBuffers.
    DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return synced;
}

}  // namespace platform
