// File-system services over the ANSI Win32 file functions.
#include "platform/file_system.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>

namespace platform {

// No translation is needed, as Windows takes both separators. The length check still applies: 263
// characters is the most that fits. The other services in this file hand path to the ANSI
// functions directly.
bool NativePath(const char* path, char* out) {
    size_t length = strlen(path);
    if (length >= kMaxPathBytes) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    memcpy(out, path, length + 1);
    return true;
}

// Attributes come from the directory entry that was found, so a junction reports Directory by its
// own directory bit. The find handle is closed before the answer is built.
PathType QueryPathType(const char* path) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(path, &found);
    if (find == INVALID_HANDLE_VALUE) return PathType::Missing;
    FindClose(find);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PathType::Directory
                                                               : PathType::File;
}

// Setting FILE_ATTRIBUTE_ARCHIVE alone replaces every other attribute, hidden and system included.
bool SetArchiveOnly(const char* path) {
    return SetFileAttributesA(path, FILE_ATTRIBUTE_ARCHIVE) != 0;
}

bool MakeDirectory(const char* path) {
    if (CreateDirectoryA(path, nullptr)) return true;
    // Any other failure, and an existing file of the same name, count as failure.
    return GetLastError() == ERROR_ALREADY_EXISTS && QueryPathType(path) == PathType::Directory;
}

bool RemoveEmptyDirectory(const char* path) { return RemoveDirectoryA(path) != 0; }

bool DeleteFileAt(const char* path) { return DeleteFileA(path) != 0; }

// MoveFileA with no flags refuses an existing destination and can also move a directory.
bool MovePath(const char* from, const char* to) { return MoveFileA(from, to) != 0; }

// Opens with read sharing only, so a file another program holds open for writing cannot be opened
// here. A file of length bytes or fewer is not touched. The last error is saved across CloseHandle
// so the caller sees the code of the real failure.
bool TruncateFile(const char* path, uint64_t length) {
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(file, &size) != 0;
    if (ok && static_cast<uint64_t>(size.QuadPart) > length) {
        LARGE_INTEGER position;
        position.QuadPart = static_cast<LONGLONG>(length);
        ok = SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    }
    DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return ok;
}

int64_t FileLength(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return -1;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
    // Joins the two 32-bit halves; for example, high 1 and low 16 give 4294967312.
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool WalkDirectory(const char* directory, DirectoryVisitor visit, void* context) {
    char pattern[MAX_PATH + 8];
    int n = snprintf(pattern, sizeof(pattern), "%s/*", directory);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(pattern)) return false;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(pattern, &found);
    if (find == INVALID_HANDLE_VALUE) return false;
    do {
        if (strcmp(found.cFileName, ".") == 0 || strcmp(found.cFileName, "..") == 0) continue;
        DirectoryEntry entry{};
        size_t length = strlen(found.cFileName);
        if (length >= sizeof(entry.name)) continue;
        memcpy(entry.name, found.cFileName, length + 1);
        entry.is_link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entry.is_directory =
            !entry.is_link && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.read_only = (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        visit(context, entry);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return true;
}

bool IsLink(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    // Unreadable attributes mean no link.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool RemoveLink(const char* path) {
    // A junction or directory link goes with RemoveDirectory, which removes
    // the link and leaves its target alone; a file link with DeleteFile.
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return RemoveDirectoryA(path) != 0;
    return DeleteFileA(path) != 0;
}

}  // namespace platform
