// CRC-32 by slicing over interleaved lanes: each lane folds eight bytes per
// step through eight tables, and several lanes run side by side so that their
// table lookups overlap instead of waiting on one another.
#include "engine/crc32.h"

#include <cstdio>
#include <memory>
#include <new>

namespace engine {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;  // reflected IEEE 802.3
constexpr int kSlices = 8;

// Lanes: kLanes consecutive pieces of kLaneBytes each form one block.
constexpr int kLanes = 3;  // measured: more lanes gain nothing and crowd 32-bit registers
constexpr size_t kLaneBytes = 256;

struct Tables {
    uint32_t t[kSlices][256];  // t[k][b]: CRC register of byte b followed by k zero bytes
    uint32_t shift[4][256];    // the register after kLaneBytes zero bytes, per register byte
};

constexpr uint32_t ZeroByte(const uint32_t* t0, uint32_t c) { return (c >> 8) ^ t0[c & 255]; }

constexpr Tables MakeTables() {
    Tables tables{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t c = b;
        for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (kPolynomial & (0u - (c & 1u)));
        tables.t[0][b] = c;
    }
    for (int k = 1; k < kSlices; ++k) {
        for (uint32_t b = 0; b < 256; ++b)
            tables.t[k][b] = ZeroByte(tables.t[0], tables.t[k - 1][b]);
    }
    // Running zero bytes through the register is linear, so the images of
    // the 32 single bits give the image of any register value.
    uint32_t bit_image[32] = {};
    for (int bit = 0; bit < 32; ++bit) {
        uint32_t c = 1u << bit;
        for (size_t i = 0; i < kLaneBytes; ++i) c = ZeroByte(tables.t[0], c);
        bit_image[bit] = c;
    }
    for (int k = 0; k < 4; ++k) {
        for (uint32_t b = 0; b < 256; ++b) {
            uint32_t image = 0;
            for (int j = 0; j < 8; ++j) {
                if (b & (1u << j)) image ^= bit_image[8 * k + j];
            }
            tables.shift[k][b] = image;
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

// Little-endian word at p, assembled bytewise so the result depends neither on
// the machine's byte order nor on alignment (compilers emit one load).
inline uint32_t Word(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The register c after the eight bytes at p.
inline uint32_t Fold8(uint32_t c, const uint8_t* p) {
    const auto& t = kTables.t;
    uint32_t a = c ^ Word(p);
    uint32_t b = Word(p + 4);
    return t[7][a & 255] ^ t[6][(a >> 8) & 255] ^ t[5][(a >> 16) & 255] ^ t[4][a >> 24] ^
           t[3][b & 255] ^ t[2][(b >> 8) & 255] ^ t[1][(b >> 16) & 255] ^ t[0][b >> 24];
}

// The register c after kLaneBytes zero bytes: how a lane's result is moved
// past the lanes that follow it.
inline uint32_t SkipLane(uint32_t c) {
    const auto& s = kTables.shift;
    return s[0][c & 255] ^ s[1][(c >> 8) & 255] ^ s[2][(c >> 16) & 255] ^ s[3][c >> 24];
}

}  // namespace

uint32_t Crc32(uint32_t crc, const void* data, size_t size) {
    if (data == nullptr) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t c = ~crc;
    // The register over A then B equals the register over A moved past |B|
    // zero bytes, xor the register over B started from 0: so the lanes of a
    // block run independently and are joined at its end.
    while (size >= kLanes * kLaneBytes) {
        uint32_t r[kLanes] = {c};
        for (size_t i = 0; i < kLaneBytes; i += 8) {
            for (int l = 0; l < kLanes; ++l) r[l] = Fold8(r[l], p + l * kLaneBytes + i);
        }
        c = r[0];
        for (int l = 1; l < kLanes; ++l) c = SkipLane(c) ^ r[l];
        p += kLanes * kLaneBytes;
        size -= kLanes * kLaneBytes;
    }
    for (; size >= 8; p += 8, size -= 8) c = Fold8(c, p);
    while (size-- > 0) c = ZeroByte(kTables.t[0], c ^ *p++);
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
