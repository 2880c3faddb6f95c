// Code page 936 through iconv; the terminal's encoding from the locale.
#include "tools/pak/text_codec.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>

namespace pak {

namespace {

// Runs one iconv conversion from the encoding named by from to the one named by to. It returns
// false when iconv cannot open that pair, and out is left untouched on any failure.
bool Convert(const char* to, const char* from, const std::string& in, std::string* out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // Four bytes out per byte in leaves enough room in either direction. A two-byte code page 936
    // character becomes three UTF-8 bytes, and UTF-8 never grows into 936. So "ab" gets a 12-byte
    // buffer.
    std::string result(in.size() * 4 + 4, '\0');
    char* in_at = const_cast<char*>(in.data());
    size_t in_left = in.size();
    char* out_at = &result[0];
    size_t out_left = result.size();
    size_t done = iconv(cd, &in_at, &in_left, &out_at, &out_left);
    iconv_close(cd);
    // A nonzero in_left means iconv stopped early, for example on a multibyte character cut off at
    // the end, and that also counts as failure.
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
            // Five bytes hold the four characters of "\xNN" and the terminating NUL. Bytes 0x80
            // and up are shown in uppercase hex.
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += hex;
        }
    }
    return shown;
}

}  // namespace

bool Cp936ToUtf8(const std::string& cp936, std::string* utf8) {
    return Convert("UTF-8", "CP936", cp936, utf8);
}

// Separators are swapped on the UTF-8 side, where a '\\' byte is always
// the character itself (in code page 936 it may be a second byte).
bool NativeToArchiveName(const std::string& native, std::string* archive) {
    std::string path = native;
    std::replace(path.begin(), path.end(), '/', '\\');
    return Convert("CP936", "UTF-8", path, archive);
}

bool ArchiveToNativeName(const std::string& archive, std::string* native) {
    if (!Cp936ToUtf8(archive, native)) return false;
    std::replace(native->begin(), native->end(), '\\', '/');
    return true;
}

void PrepareConsole() {
    // An empty locale name takes LC_CTYPE from the environment. Until this runs, nl_langinfo in
    // ForConsole reports the "C" locale's codeset, so text passes through unconverted.
    std::setlocale(LC_CTYPE, "");
}

std::string ForConsole(const std::string& text) {
    // Only the exact spelling "UTF-8" counts. Any other codeset name gets the raw code page 936
    // bytes.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) return text;
    std::string utf8;
    return Cp936ToUtf8(text, &utf8) ? utf8 : Escaped(text);
}

}  // namespace pak
