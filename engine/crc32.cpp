// CRC-32 by slicing: eight table lookups consume eight bytes per step.
#include "engine/crc32.h"

#include <cstdio>
#include <memory>
#include <new>

namespace engine {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;  // reflected IEEE 802.3
constexpr int kSlices = 8;

struct Tables {
    uint32_t t[kSlices][256];
};

// t[0] is the classic byte table; t[k][b] is the CRC of byte b followed by k
// zero bytes, so eight bytes can be folded in with independent lookups.
constexpr Tables MakeTables() {
    Tables tables{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t c = b;
        for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (kPolynomial & (0u - (c & 1u)));
        tables.t[0][b] = c;
    }
    for (int k = 1; k < kSlices; ++k) {
        for (uint32_t b = 0; b < 256; ++b) {
            uint32_t prev = tables.t[k - 1][b];
            tables.t[k][b] = (prev >> 8) ^ tables.t[0][prev & 255];
        }
    }
    return tables;
}

constexpr Tables kTables = MakeTables();

// Blocks of FileCrc: large enough for the fast loop, small enough for any heap.
constexpr size_t kFileBlockBytes = 64 * 1024;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

uint32_t Crc32(uint32_t crc, const void* data, size_t size) {
    if (data == nullptr) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    const auto& t = kTables.t;
    uint32_t c = ~crc;
    while (size >= 8) {
        // Bytes are assembled explicitly, so the result does not depend on
        // the machine's byte order or on alignment.
        uint32_t lo = c ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                           uint32_t(p[3]) << 24);
        c = t[7][lo & 255] ^ t[6][(lo >> 8) & 255] ^ t[5][(lo >> 16) & 255] ^ t[4][lo >> 24] ^
            t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        p += 8;
        size -= 8;
    }
    while (size-- > 0) c = (c >> 8) ^ t[0][(c ^ *p++) & 255];
    return ~c;
}

uint32_t FileCrc(const char* path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file) return 0;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return 0;
    long length = std::ftell(file.get());
    if (length <= 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return 0;

    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kFileBlockBytes]);
    if (!block) return 0;
    uint32_t crc = 0;
    unsigned long total = 0;
    size_t got;
    while ((got = std::fread(block.get(), 1, kFileBlockBytes, file.get())) > 0) {
        crc = Crc32(crc, block.get(), got);
        total += got;
    }
    // A read error, or a file that grew or shrank since its length was taken,
    // has no trustworthy checksum.
    if (std::ferror(file.get()) || total != static_cast<unsigned long>(length)) return 0;
    return crc;
}

}  // namespace engine
