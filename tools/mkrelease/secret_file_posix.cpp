// Secret key files with mode 0600, created exclusively.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "tools/mkrelease/secret_file.h"

namespace mkrelease {

bool WriteSecretFile(const std::string& path, const char* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
    if (fd < 0) return false;
    // The mode given to open is narrowed by the umask, never widened; make
    // it exact in case the file system applies something else.
    bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    size_t done = 0;
    while (written && done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) written = false;
        if (n > 0) done += static_cast<size_t>(n);
    }
    written = ::fsync(fd) == 0 && written;
    written = ::close(fd) == 0 && written;
    if (!written) std::remove(path.c_str());
    return written;
}

bool IsOwnerOnly(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return false;
    return (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

}  // namespace mkrelease
