// Reading the game folder's INI files where no private-profile services
// exist (update-cli on Linux), by the same rules: section and key names
// compared without regard to ASCII case, blanks around names and values
// dropped, one pair of matching quotes around a value removed, the first
// section and key of a name taken. Writing stays with the Windows build,
// whose dialogs are the only writers.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "config/ini_file.h"

namespace config {
namespace {

// Bytes of a file read at most; the rest of a longer file is not looked at.
constexpr size_t kMaxIniFileBytes = 1024 * 1024;

struct Span {
    const char* p;
    size_t n;
};

Span Trim(const char* p, size_t n) {
    while (n > 0 && (*p == ' ' || *p == '\t')) {
        ++p;
        --n;
    }
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\t' || p[n - 1] == '\r')) --n;
    return {p, n};
}

bool SameName(Span a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.n != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(a.p[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Finds the value of section/key in the file; false when the file, the
// section or the key is missing.
bool FindValue(const char* file_name, const char* section, const char* key, std::string* value) {
    char path[kMaxConfigPathBytes];
    if (!FormCurrentDirPath(file_name, path, sizeof path)) return false;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    std::unique_ptr<char[]> text(new char[kMaxIniFileBytes]);
    const size_t length = std::fread(text.get(), 1, kMaxIniFileBytes, file);
    std::fclose(file);
    bool in_section = false;
    for (size_t start = 0; start < length;) {
        const void* lf = std::memchr(text.get() + start, '\n', length - start);
        const size_t end =
            lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - text.get()) : length;
        const Span line = Trim(text.get() + start, end - start);
        start = end + 1;
        if (line.n > 0 && line.p[0] == '[') {
            const char* close = static_cast<const char*>(std::memchr(line.p, ']', line.n));
            if (close == nullptr) continue;
            // Only the first section of the name counts.
            if (in_section) return false;
            in_section =
                SameName(Trim(line.p + 1, static_cast<size_t>(close - line.p - 1)), section);
            continue;
        }
        if (!in_section || line.n == 0 || line.p[0] == ';') continue;
        const char* equals = static_cast<const char*>(std::memchr(line.p, '=', line.n));
        if (equals == nullptr) continue;
        if (!SameName(Trim(line.p, static_cast<size_t>(equals - line.p)), key)) continue;
        Span found = Trim(equals + 1, static_cast<size_t>(line.p + line.n - equals - 1));
        if (found.n >= 2 && (found.p[0] == '"' || found.p[0] == '\'') &&
            found.p[found.n - 1] == found.p[0]) {
            found = {found.p + 1, found.n - 2};
        }
        value->assign(found.p, found.n);
        return true;
    }
    return false;
}

}  // namespace

int32_t ReadConfigInt(const char* file_name, const char* section, const char* key,
                      int32_t default_value) {
    std::string value;
    if (!FindValue(file_name, section, key, &value)) return default_value;
    return static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10));
}

void ReadConfigString(const char* file_name, const char* section, const char* key,
                      const char* default_value, char* out, size_t out_bytes) {
    std::string value;
    if (!FindValue(file_name, section, key, &value)) value = default_value;
    std::snprintf(out, out_bytes, "%s", value.c_str());
}

}  // namespace config
