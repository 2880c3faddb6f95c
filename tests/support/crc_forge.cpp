// CRC-32 forging by Gaussian elimination over the 32 bits of a 4-byte window.
#include "tests/support/crc_forge.h"

#include <utility>

#include "engine/crc32.h"

namespace testsupport {
namespace {

uint32_t CrcOf(const std::string& bytes) { return engine::Crc32(0, bytes.data(), bytes.size()); }

}  // namespace

bool ForgeCrc(std::string* bytes, size_t offset, uint32_t crc) {
    if (offset + 4 > bytes->size()) return false;
    for (size_t i = 0; i < 4; ++i) (*bytes)[offset + i] = '\0';
    const uint32_t base = CrcOf(*bytes);
    // Column i: how flipping bit i of the window changes the CRC.
    uint32_t column[32];
    for (int bit = 0; bit < 32; ++bit) {
        (*bytes)[offset + bit / 8] = static_cast<char>(1 << (bit % 8));
        column[bit] = CrcOf(*bytes) ^ base;
        (*bytes)[offset + bit / 8] = '\0';
    }
    // Solve column * x = crc ^ base; rows are CRC bits, tracked with the
    // combination of window bits that produced each reduced column.
    uint32_t combination[32];
    for (int bit = 0; bit < 32; ++bit) combination[bit] = 1u << bit;
    uint32_t target = crc ^ base;
    uint32_t solution = 0;
    for (int row = 0; row < 32; ++row) {
        const uint32_t mask = 1u << row;
        int pivot = -1;
        for (int bit = row; bit < 32 && pivot < 0; ++bit) {
            if (column[bit] & mask) pivot = bit;
        }
        if (pivot < 0) return false;  // never for CRC-32: its 32 columns are independent
        std::swap(column[row], column[pivot]);
        std::swap(combination[row], combination[pivot]);
        for (int bit = 0; bit < 32; ++bit) {
            if (bit != row && (column[bit] & mask)) {
                column[bit] ^= column[row];
                combination[bit] ^= combination[row];
            }
        }
    }
    // column is now the identity: bit r of the target needs combination[r].
    for (int row = 0; row < 32; ++row) {
        if (target & (1u << row)) solution ^= combination[row];
    }
    for (size_t i = 0; i < 4; ++i) {
        (*bytes)[offset + i] = static_cast<char>((solution >> (8 * i)) & 0xff);
    }
    return CrcOf(*bytes) == crc;
}

}  // namespace testsupport
