// Feeding a download's bytes to the check its release asks for.
#include "engine/download_digest.h"

#include <cstdio>
#include <memory>

#include "engine/crc32.h"

namespace engine {

void DownloadDigest::Add(const void* data, size_t size) {
    length_ += static_cast<int64_t>(size);
    if (kind_ == DigestKind::Crc32) crc_ = Crc32(crc_, data, size);
    if (kind_ == DigestKind::Sha256) sha256_.Add(data, size);
}

bool DownloadDigest::AddFile(const char* native_path, int64_t limit) {
    std::FILE* file = std::fopen(native_path, "rb");
    if (file == nullptr) return false;
    std::unique_ptr<unsigned char[]> block(new unsigned char[kHashBlockBytes]);
    int64_t left = limit;
    while (left > 0) {
        const size_t want = left < static_cast<int64_t>(kHashBlockBytes) ? static_cast<size_t>(left)
                                                                         : kHashBlockBytes;
        const size_t got = std::fread(block.get(), 1, want, file);
        if (got == 0) break;
        Add(block.get(), got);
        left -= static_cast<int64_t>(got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

}  // namespace engine
