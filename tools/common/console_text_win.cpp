// Code page 936 through the Win32 conversions; the console's own code page
// decides whether text is converted for display.
#include "tools/common/console_text.h"

#include <windows.h>

#include <algorithm>

namespace tools {

namespace {

constexpr UINT kManifestCodePage = 936;

bool Convert(UINT from, UINT to, const std::string& in, std::string* out) {
    if (in.empty() || from == to) {
        *out = in;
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

bool IsManifestText(const std::string& text) {
    return text.empty() || MultiByteToWideChar(kManifestCodePage, MB_ERR_INVALID_CHARS, text.data(),
                                               static_cast<int>(text.size()), nullptr, 0) > 0;
}

}  // namespace

void PrepareConsole() {}

std::string ForConsole(const std::string& text) {
    const UINT console = GetConsoleOutputCP();
    if (console == 0 || console == kManifestCodePage) return text;
    std::string shown;
    return Convert(kManifestCodePage, console, text, &shown) ? shown : text;
}

bool NativeToManifestName(const std::string& native, std::string* manifest) {
    return Convert(GetACP(), kManifestCodePage, native, manifest);
}

bool ManifestToNativeName(const std::string& manifest, std::string* native) {
    return Convert(kManifestCodePage, GetACP(), manifest, native);
}

// Where the ANSI code page is 936 itself the conversion passes the bytes
// through unchecked; a file written under a name that is not code page 936
// text would get a name no one asked for.
bool ManifestToLocalPath(const std::string& manifest, std::string* local) {
    if (!IsManifestText(manifest) || !ManifestToNativeName(manifest, local)) return false;
    // '/' is never a second byte in an ANSI code page (nor in UTF-8).
    std::replace(local->begin(), local->end(), '/', '\\');
    return true;
}

}  // namespace tools
