// Whole-file operations over Win32 calls; errors are GetLastError values.
#include "platform/file_ops.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace platform {

uint32_t LastFileError() { return GetLastError(); }

uint32_t CorruptFileError() { return ERROR_FILE_CORRUPT; }

uint32_t FileTooLargeError() { return ERROR_FILE_TOO_LARGE; }

uint32_t NameTooLongError() { return ERROR_FILENAME_EXCED_RANGE; }

void FileErrorText(uint32_t code, char* out, size_t size) {
    if (size == 0) return;
    if (size > kMaxErrorTextBytes) size = kMaxErrorTextBytes;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, out, static_cast<DWORD>(size), nullptr);
    if (length == 0) {
        std::snprintf(out, size, "error %u", static_cast<unsigned>(code));
        return;
    }
    while (length > 0 && (out[length - 1] == '\r' || out[length - 1] == '\n')) out[--length] = '\0';
}

bool PathExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool ClearReadOnly(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return true;
    return SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL) != 0;
}

bool CreateParentFolders(const char* path) {
    char folder[kMaxFilePathBytes];
    size_t length = std::strlen(path);
    if (length >= sizeof folder) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::memcpy(folder, path, length + 1);
    for (size_t i = 0; i < length; ++i) {
        // A code page 936 character may have '\\' as its second byte.
        if (IsDBCSLeadByte(static_cast<BYTE>(folder[i])) && i + 1 < length) {
            ++i;
            continue;
        }
        if ((folder[i] != '\\' && folder[i] != '/') || i == 0) continue;
        if (folder[i - 1] == ':') continue;  // "C:\" is a drive, not a folder to create
        folder[i] = '\0';
        bool made = CreateDirectoryA(folder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
        folder[i] = path[i];
        if (!made) return false;
    }
    return true;
}

bool MoveFileOver(const char* from, const char* to) {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace platform
