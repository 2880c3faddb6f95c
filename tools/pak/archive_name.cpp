#include "tools/pak/archive_name.h"

#include <algorithm>

#include "tools/common/console_text.h"

namespace pak {

bool NativeToArchiveName(const std::string& native, std::string* archive) {
    if (!tools::NativeToManifestName(native, archive)) return false;
    // Swapped after the conversion: '/' is never a second byte in code page
    // 936, while '\\' may be, so no character loses a byte.
    std::replace(archive->begin(), archive->end(), '/', '\\');
    return true;
}

}  // namespace pak
