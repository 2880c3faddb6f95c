// RandomAccessFile over a Win32 file handle; positions go in OVERLAPPED offsets.
#include "platform/random_access_file.h"

#include <windows.h>

namespace platform {

namespace {

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// ReadFile and WriteFile take at most a DWORD per call.
constexpr size_t kMaxChunk = 1u << 30;

// Splits position into its low and high DWORDs; 0x100000010 gives Offset 0x10 and OffsetHigh 1. On
// a handle opened without FILE_FLAG_OVERLAPPED the call still blocks, and the offset picks where
// it reads or writes.
OVERLAPPED At(uint64_t position) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    return at;
}

}  // namespace

RandomAccessFile::~RandomAccessFile() { Close(); }

// Sharing is read-only in every mode, so a second writer fails to open. OPEN_ALWAYS creates a
// missing file for kReadWriteCreate, and CREATE_ALWAYS empties an existing one for
// kCreateTruncate.
bool RandomAccessFile::Open(const char* path, FileAccess access) {
    Close();
    DWORD rights = GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = OPEN_ALWAYS;
    if (access == FileAccess::kRead) {
        rights = GENERIC_READ;
        disposition = OPEN_EXISTING;
    }
    if (access == FileAccess::kCreateTruncate) disposition = CREATE_ALWAYS;
    HANDLE file = CreateFileA(path, rights, FILE_SHARE_READ, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    handle_ = reinterpret_cast<intptr_t>(file);
    return true;
}

void RandomAccessFile::Close() {
    if (handle_ == kNoHandle) return;
    CloseHandle(AsHandle(handle_));
    handle_ = kNoHandle;
}

bool RandomAccessFile::Size(uint64_t* size) {
    LARGE_INTEGER length;
    if (!GetFileSizeEx(AsHandle(handle_), &length)) return false;
    *size = static_cast<uint64_t>(length.QuadPart);
    return true;
}

// Each call asks for at most 1 GiB so the count fits a DWORD. A zero count before the range is
// done fails with ERROR_HANDLE_EOF, with the bytes read so far left in buffer.
bool RandomAccessFile::ReadAt(uint64_t position, void* buffer, size_t length) {
    char* out = static_cast<char*>(buffer);
    while (length > 0) {
        DWORD want = static_cast<DWORD>(length < kMaxChunk ? length : kMaxChunk);
        DWORD got = 0;
        OVERLAPPED at = At(position);
        if (!ReadFile(AsHandle(handle_), out, want, &got, &at)) return false;
        if (got == 0) {
            SetLastError(ERROR_HANDLE_EOF);  // the file ends before the range does
            return false;
        }
        out += got;
        position += got;
        length -= got;
    }
    return true;
}

// A write that stores nothing is reported as ERROR_DISK_FULL rather than retried.
bool RandomAccessFile::WriteAt(uint64_t position, const void* data, size_t length) {
    const char* in = static_cast<const char*>(data);
    while (length > 0) {
        DWORD want = static_cast<DWORD>(length < kMaxChunk ? length : kMaxChunk);
        DWORD put = 0;
        OVERLAPPED at = At(position);
        if (!WriteFile(AsHandle(handle_), in, want, &put, &at)) return false;
        if (put == 0) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        in += put;
        position += put;
        length -= put;
    }
    return true;
}

// There is no in-system copy here: every range passes through a 64 KiB buffer at the same position
// in both files.
bool RandomAccessFile::CopyRangeTo(RandomAccessFile& to, uint64_t position, size_t length) {
    char block[64 * 1024];
    while (length > 0) {
        size_t n = length < sizeof block ? length : sizeof block;
        if (!ReadAt(position, block, n) || !to.WriteAt(position, block, n)) return false;
        position += n;
        length -= n;
    }
    return true;
}

// The file pointer is moved and the end is set there. ReadAt and WriteAt use explicit offsets, so
// the moved pointer does not affect them.
bool RandomAccessFile::Truncate(uint64_t length) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(length);
    return SetFilePointerEx(AsHandle(handle_), to, nullptr, FILE_BEGIN) &&
           SetEndOfFile(AsHandle(handle_));
}

// Blocks until the system has written the file's buffered data.
bool RandomAccessFile::Flush() { return FlushFileBuffers(AsHandle(handle_)) != 0; }

}  // namespace platform
