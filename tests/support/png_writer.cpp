// Minimal PNG encoder: one IDAT of stored deflate blocks, enough for screenshots.
#include "tests/support/png_writer.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "engine/crc32.h"

#ifdef _WIN32
#include <direct.h>
#endif

namespace testsupport {
namespace {

// PNG writes every multi-byte number most significant byte first.
void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// A chunk is laid out as length, type, body, CRC. The CRC covers the type and the body but not the
// length, which is why start is taken after the length is written.
void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& body) {
    PutBigEndian(out, static_cast<uint32_t>(body.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    PutBigEndian(out, engine::Crc32(0, out.data() + start, out.size() - start));
}

// Wraps raw in a zlib stream with no compression: the header 0x78 0x01, then stored deflate
// blocks, then the Adler-32 of raw. Each block starts with a byte whose low bit marks the last
// block, followed by LEN and its ones' complement NLEN, both little-endian.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z = {0x78, 0x01};
    const size_t kMaxBlock = 65535;
    size_t pos = 0;
    // The do-while makes empty input still produce one final block of length 0.
    do {
        // Blocks are capped at 65535 bytes, the limit of their 16-bit length. For example, 70000
        // bytes become a block of 65535 and then a last block of 4465.
        size_t n = raw.size() - pos < kMaxBlock ? raw.size() - pos : kMaxBlock;
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    // This is Adler-32: a starts at 1, b sums the successive values of a, and both are taken
    // modulo 65521. b goes into the high half of the result.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBigEndian(z, b << 16 | a);
    return z;
}

void MakeFolder(const std::string& path) {
#ifdef _WIN32
    _mkdir(path.c_str());
#else
    mkdir(path.c_str(), 0755);
#endif
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    // The buffer must hold exactly 3 bytes per pixel; for example, a 2 by 3 picture needs 18
    // bytes.
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3) {
        return false;
    }
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(height) * (width * 3 + 1));
    for (int y = 0; y < height; ++y) {
        // Each scanline begins with its filter-type byte, and 0 keeps the row bytes unchanged.
        raw.push_back(0);  // filter: none
        const uint8_t* row = rgb.data() + static_cast<size_t>(y) * width * 3;
        raw.insert(raw.end(), row, row + width * 3);
    }
    // These are the fixed eight signature bytes that every PNG file starts with.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(header, static_cast<uint32_t>(width));
    PutBigEndian(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", StoredZlib(raw));
    PutChunk(png, "IEND", {});

    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    return std::fclose(file) == 0 && ok;
}

std::string ArtifactPath(const std::string& file_name) {
    const char* folder = std::getenv("UPDATER_ARTIFACTS");
    std::string dir = folder != nullptr && *folder != '\0' ? folder : "artifacts";
    // Makes only the last folder level. An existing folder, or a failure, is ignored here and
    // shows up later as WritePng failing to open the file.
    MakeFolder(dir);
    return dir + "/" + file_name;
}

}  // namespace testsupport
