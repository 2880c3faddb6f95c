// Code page 936 through iconv; the terminal's encoding from the locale.
// Files a release serves keep the manifest's bytes as their names, since a
// server on this system maps the requested bytes straight to a file name.
#include "tools/common/console_text.h"

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>

namespace tools {

namespace {

bool Convert(const char* to, const char* from, const std::string& in, std::string* out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string result(in.size() * 4 + 4, '\0');
    char* in_at = const_cast<char*>(in.data());
    size_t in_left = in.size();
    char* out_at = &result[0];
    size_t out_left = result.size();
    size_t done = iconv(cd, &in_at, &in_left, &out_at, &out_left);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1) || in_left != 0) return false;
    result.resize(result.size() - out_left);
    out->swap(result);
    return true;
}

std::string Escaped(const std::string& text) {
    std::string shown;
    for (unsigned char c : text) {
        if (c < 0x80) {
            shown += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += hex;
        }
    }
    return shown;
}

}  // namespace

void PrepareConsole() { std::setlocale(LC_CTYPE, ""); }

// Linux terminals take UTF-8; only a locale of the GBK family itself (rare)
// gets the bytes unchanged. The C locale of scripts and services counts as
// UTF-8, so their logs read the same as a terminal.
std::string ForConsole(const std::string& text) {
    const char* codeset = nl_langinfo(CODESET);
    if (strcasecmp(codeset, "GBK") == 0 || strcasecmp(codeset, "GB18030") == 0 ||
        strcasecmp(codeset, "CP936") == 0) {
        return text;
    }
    std::string utf8;
    return Convert("UTF-8", "CP936", text, &utf8) ? utf8 : Escaped(text);
}

bool NativeToManifestName(const std::string& native, std::string* manifest) {
    return Convert("CP936", "UTF-8", native, manifest);
}

bool ManifestToNativeName(const std::string& manifest, std::string* native) {
    *native = manifest;
    return true;
}

bool ManifestToLocalPath(const std::string& manifest, std::string* local) {
    if (!Convert("UTF-8", "CP936", manifest, local)) return false;
    std::replace(local->begin(), local->end(), '\\', '/');
    return true;
}

}  // namespace tools
