// Code page 936 through the Win32 conversions; the console's own code page
// decides whether text is converted for display.
#include "tools/pak/text_codec.h"

#include <windows.h>

#include <algorithm>

namespace pak {

namespace {

constexpr UINT kArchiveCodePage = 936;

bool Convert(UINT from, UINT to, const std::string& in, std::string* out) {
    if (in.empty()) {
        out->clear();
        return true;
    }
    const int in_length = static_cast<int>(in.size());
    int wide_length =
        MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, in.data(), in_length, nullptr, 0);
    if (wide_length <= 0) return false;
    std::wstring wide(static_cast<size_t>(wide_length), L'\0');
    MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, in.data(), in_length, &wide[0], wide_length);
    // A character with no form in the target code page must fail, not become '?'.
    BOOL lossy = FALSE;
    BOOL* lossy_flag = to == CP_UTF8 ? nullptr : &lossy;
    int length =
        WideCharToMultiByte(to, 0, wide.data(), wide_length, nullptr, 0, nullptr, lossy_flag);
    if (length <= 0 || lossy) return false;
    std::string result(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(to, 0, wide.data(), wide_length, &result[0], length, nullptr, lossy_flag);
    out->swap(result);
    return true;
}

}  // namespace

bool Cp936ToUtf8(const std::string& cp936, std::string* utf8) {
    return Convert(kArchiveCodePage, CP_UTF8, cp936, utf8);
}

// Windows gives file names in the ANSI code page, which is 936 where the
// game runs; names in any other code page go through the wide form.
bool NativeToArchiveName(const std::string& native, std::string* archive) {
    if (!Convert(CP_ACP, kArchiveCodePage, native, archive)) return false;
    // '/' is never the second byte of a code page 936 character.
    std::replace(archive->begin(), archive->end(), '/', '\\');
    return true;
}

bool ArchiveToNativeName(const std::string& archive, std::string* native) {
    return Convert(kArchiveCodePage, CP_ACP, archive, native);
}

void PrepareConsole() {}

std::string ForConsole(const std::string& text) {
    if (GetConsoleOutputCP() != CP_UTF8) return text;
    std::string utf8;
    return Cp936ToUtf8(text, &utf8) ? utf8 : text;
}

}  // namespace pak
