// Showing packed versions as text.
#include "engine/version.h"

#include <cstdio>

namespace engine {

char* FormatVersion(uint32_t version, char* out, size_t size) {
    if (size == 0) return out;
    std::snprintf(out, size, "%u.%u.%u", VersionMajor(version), VersionMinor(version),
                  VersionPatch(version));
    return out;
}

}  // namespace engine
