// Manifest entry lines for the tests' releases.
#include "tests/support/entry_line.h"

#include <cstdio>

#include "engine/crc32.h"

namespace testsupport {

std::string EntryLine(const std::string& name, const char* action, const std::string& bytes,
                      const std::string& version, long done, const std::string& crc) {
    // "%x" gives lowercase hex with no leading zeros, at most 8 digits, which fits in 16 bytes.
    char computed[16];
    std::snprintf(computed, sizeof computed, "%x", engine::Crc32(0, bytes.data(), bytes.size()));
    // For example, 3 bytes with default arguments give "name = action(1.0.1, 3, 0, crc)\n".
    return name + " = " + action + "(" + version + ", " + std::to_string(bytes.size()) + ", " +
           std::to_string(done) + ", " + (crc.empty() ? std::string(computed) : crc) + ")\n";
}

}  // namespace testsupport
