// RandomAccessFile over POSIX descriptors with pread and pwrite.
#include "platform/random_access_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"

namespace platform {

RandomAccessFile::~RandomAccessFile() { Close(); }

// Any file already held is closed first, so a failed Open leaves the object closed. O_CLOEXEC
// keeps the descriptor out of spawned programs, and new files get 0644 before umask. Anything that
// is not a regular file is closed and reported as EISDIR.
bool RandomAccessFile::Open(const char* path, FileAccess access) {
    Close();
    char native[kMaxPathBytes];
    if (!NativePath(path, native)) return false;
    int flags = O_RDONLY;
    if (access == FileAccess::kReadWriteCreate) flags = O_RDWR | O_CREAT;
    if (access == FileAccess::kCreateTruncate) flags = O_RDWR | O_CREAT | O_TRUNC;
    int fd = ::open(native, flags | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return false;
    }
    handle_ = fd;
    return true;
}

void RandomAccessFile::Close() {
    if (handle_ == kNoHandle) return;
    ::close(static_cast<int>(handle_));
    handle_ = kNoHandle;
}

// st_size of the open descriptor sees writes made through this object at once.
bool RandomAccessFile::Size(uint64_t* size) {
    struct stat info;
    if (::fstat(static_cast<int>(handle_), &info) != 0) return false;
    *size = static_cast<uint64_t>(info.st_size);
    return true;
}

// pread may return fewer bytes than asked, so the loop resumes where it stopped and retries on
// EINTR. Reading 100 at 50 from a 120-byte file gets 70, then 0, and fails with EIO, though the 70
// bytes are already in buffer.
bool RandomAccessFile::ReadAt(uint64_t position, void* buffer, size_t length) {
    char* out = static_cast<char*>(buffer);
    while (length > 0) {
        ssize_t got = ::pread(static_cast<int>(handle_), out, length, static_cast<off_t>(position));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) errno = EIO;  // the file ends before the range does
            return false;
        }
        out += got;
        position += static_cast<uint64_t>(got);
        length -= static_cast<size_t>(got);
    }
    return true;
}

// A zero-byte write is taken as no space (ENOSPC), which keeps the loop from spinning.
bool RandomAccessFile::WriteAt(uint64_t position, const void* data, size_t length) {
    const char* in = static_cast<const char*>(data);
    while (length > 0) {
        ssize_t put = ::pwrite(static_cast<int>(handle_), in, length, static_cast<off_t>(position));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = ENOSPC;
            return false;
        }
        in += put;
        position += static_cast<uint64_t>(put);
        length -= static_cast<size_t>(put);
    }
    return true;
}

// copy_file_range advances from_at and to_at itself. When the kernel path gives up partway (EXDEV,
// ENOSYS, EINVAL, EOPNOTSUPP), the buffered loop resumes from those offsets. For example, if 100
// KiB of 300 KiB are copied before EXDEV, the remaining 200 KiB go in four blocks: 64, 64, 64 and
// 8 KiB.
bool RandomAccessFile::CopyRangeTo(RandomAccessFile& to, uint64_t position, size_t length) {
    off_t from_at = static_cast<off_t>(position);
    off_t to_at = static_cast<off_t>(position);
    while (length > 0) {
        ssize_t copied = ::copy_file_range(static_cast<int>(handle_), &from_at,
                                           static_cast<int>(to.handle_), &to_at, length, 0);
        if (copied < 0 && errno == EINTR) continue;
        if (copied < 0 &&
            (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
            break;  // this pair of files cannot be copied in the kernel
        }
        if (copied <= 0) {
            if (copied == 0) errno = EIO;  // the file ends before the range does
            return false;
        }
        length -= static_cast<size_t>(copied);
    }
    char block[64 * 1024];
    while (length > 0) {
        size_t n = length < sizeof block ? length : sizeof block;
        if (!ReadAt(static_cast<uint64_t>(from_at), block, n) ||
            !to.WriteAt(static_cast<uint64_t>(to_at), block, n)) {
            return false;
        }
        from_at += static_cast<off_t>(n);
        to_at += static_cast<off_t>(n);
        length -= n;
    }
    return true;
}

// ftruncate cuts a longer file and zero-fills a shorter one up to length.
bool RandomAccessFile::Truncate(uint64_t length) {
    return ::ftruncate(static_cast<int>(handle_), static_cast<off_t>(length)) == 0;
}

// fsync waits until data and metadata reach the device.
bool RandomAccessFile::Flush() { return ::fsync(static_cast<int>(handle_)) == 0; }

}  // namespace platform
