// RandomAccessFile: one file read and written at explicit 64-bit positions,
// for formats that keep an index at the end (pack archives).
//
// Paths are the engine's relative paths; '\' separates folders on every
// system. Not shared between threads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

enum class FileAccess {
    kRead,             // existing file, reading only; other readers allowed
    kReadWriteCreate,  // reading and writing, created empty when missing; others may only read
    kCreateTruncate,   // reading and writing, created or cut to zero bytes; others may only read
};

class RandomAccessFile {
public:
    RandomAccessFile() = default;
    ~RandomAccessFile();
    RandomAccessFile(const RandomAccessFile&) = delete;
    RandomAccessFile& operator=(const RandomAccessFile&) = delete;

    // False when the file cannot be opened; LastErrorCode() (system_error.h)
    // then tells why.
    bool Open(const char* path, FileAccess access);
    bool IsOpen() const { return handle_ != kNoHandle; }
    void Close();

    // Every call is all-or-nothing from the caller's view: false means the
    // operation failed (LastErrorCode() tells why), including a short read.
    bool Size(uint64_t* size);
    bool ReadAt(uint64_t position, void* buffer, size_t length);
    bool WriteAt(uint64_t position, const void* data, size_t length);
    // Copies length bytes at position to the same position of to, inside
    // the system where it can (no pass through this process's memory).
    bool CopyRangeTo(RandomAccessFile& to, uint64_t position, size_t length);
    // Cuts or extends the file to length bytes.
    bool Truncate(uint64_t length);
    // Pushes written data to the disk before returning.
    bool Flush();

private:
    static constexpr intptr_t kNoHandle = -1;
    intptr_t handle_ = kNoHandle;  // a HANDLE or a file descriptor
};

}  // namespace platform
