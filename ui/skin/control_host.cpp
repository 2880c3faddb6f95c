// atl.dll's control host, and dialog templates rewritten for it.
#include "ui/skin/control_host.h"

#include <cstdio>
#include <cstring>

namespace skin {

namespace {

using AtlAxWinInitFn = BOOL(WINAPI*)();
using AtlAxGetControlFn = HRESULT(WINAPI*)(HWND, IUnknown**);

// atl.dll stays loaded for the life of the process: its class and the
// controls it hosts live in it.
HMODULE g_atl = nullptr;
AtlAxGetControlFn g_get_control = nullptr;

// atl.dll from the system folder by its full path: by name it would be looked
// for beside update.exe first, in the game folder, which the update server
// and other programs fill.
HMODULE LoadSystemAtl() {
    char path[MAX_PATH];
    const UINT length = GetSystemDirectoryA(path, sizeof path);
    if (length == 0 || length >= sizeof path) return nullptr;
    const int written = std::snprintf(path + length, sizeof path - length, "\\atl.dll");
    if (written < 0 || static_cast<size_t>(written) >= sizeof path - length) return nullptr;
    return LoadLibraryA(path);
}

bool ClassRegistered() {
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    return GetClassInfoExA(nullptr, kControlHostClass, &info) != 0 ||
           GetClassInfoExA(g_atl, kControlHostClass, &info) != 0;
}

// Reads a template byte by byte, never past its end.
class TemplateCursor {
public:
    TemplateCursor(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

    bool ok() const { return ok_; }
    size_t position() const { return position_; }

    void Skip(size_t n) {
        if (!ok_ || n > size_ - position_) {
            ok_ = false;
            return;
        }
        position_ += n;
    }
    void AlignTo4() { Skip((4 - position_ % 4) % 4); }
    uint16_t Word() {
        if (!ok_ || size_ - position_ < 2) {
            ok_ = false;
            return 0;
        }
        const uint16_t w = static_cast<uint16_t>(bytes_[position_] | bytes_[position_ + 1] << 8);
        position_ += 2;
        return w;
    }
    uint32_t Dword() {
        const uint32_t low = Word();
        return low | static_cast<uint32_t>(Word()) << 16;
    }
    // A "string or ordinal" field; true when it is a text starting with '{'.
    bool SkipTextOrOrdinal() {
        const uint16_t first = Word();
        if (first == 0xFFFF) {
            Word();
            return false;
        }
        for (uint16_t c = first; ok_ && c != 0;) c = Word();
        return first == '{';
    }
    const uint8_t* At(size_t position) const { return bytes_ + position; }

private:
    const uint8_t* bytes_;
    size_t size_;
    size_t position_ = 0;
    bool ok_ = true;
};

class TemplateWriter {
public:
    void Bytes(const uint8_t* p, size_t n) { out_.insert(out_.end(), p, p + n); }
    void Text(const wchar_t* text) {
        for (const wchar_t* c = text;; ++c) {
            out_.push_back(static_cast<uint8_t>(*c & 0xFF));
            out_.push_back(static_cast<uint8_t>(*c >> 8));
            if (*c == 0) break;
        }
    }
    void AlignTo4() {
        while (out_.size() % 4 != 0) out_.push_back(0);
    }
    std::vector<uint32_t> Finish() {
        AlignTo4();
        std::vector<uint32_t> words(out_.size() / 4);
        if (!words.empty()) std::memcpy(words.data(), out_.data(), out_.size());
        return words;
    }

private:
    std::vector<uint8_t> out_;
};

// The braced class text as wide characters (at most a class identifier's 38 and the NUL).
constexpr size_t kMaxClassChars = 40;

bool ReadClassText(const uint8_t* p, size_t available, wchar_t (&out)[kMaxClassChars]) {
    for (size_t i = 0; i < kMaxClassChars; ++i) {
        if (2 * i + 1 >= available) return false;
        out[i] = static_cast<wchar_t>(p[2 * i] | p[2 * i + 1] << 8);
        if (out[i] == 0) return true;
    }
    return false;
}

}  // namespace

bool InitControlHost() {
    if (ClassRegistered()) return true;
    if (g_atl == nullptr) g_atl = LoadSystemAtl();
    if (g_atl == nullptr) return false;
    auto init = reinterpret_cast<AtlAxWinInitFn>(
        reinterpret_cast<void*>(GetProcAddress(g_atl, "AtlAxWinInit")));
    g_get_control = reinterpret_cast<AtlAxGetControlFn>(
        reinterpret_cast<void*>(GetProcAddress(g_atl, "AtlAxGetControl")));
    if (init == nullptr || g_get_control == nullptr || !init()) return false;
    return ClassRegistered();
}

bool ControlHostAvailable() { return g_get_control != nullptr && ClassRegistered(); }

IUnknown* HostedControl(HWND host) {
    if (host == nullptr || g_get_control == nullptr) return nullptr;
    char class_name[16];
    if (GetClassNameA(host, class_name, sizeof class_name) == 0 ||
        lstrcmpiA(class_name, kControlHostClass) != 0) {
        return nullptr;
    }
    IUnknown* control = nullptr;
    if (FAILED(g_get_control(host, &control))) return nullptr;
    return control;
}

std::vector<uint32_t> ConvertDialogTemplate(const void* bytes, size_t size, bool use_host) {
    if (bytes == nullptr || size > kMaxDialogTemplateBytes) return {};
    const uint8_t* base = static_cast<const uint8_t*>(bytes);
    TemplateCursor in(base, size);
    TemplateWriter out;
    const bool extended = in.Word() == 1 && in.Word() == 0xFFFF;
    in = TemplateCursor(base, size);
    uint32_t style = 0;
    if (extended) {
        in.Skip(8);  // version, signature, help id
        in.Skip(4);  // extended style
        style = in.Dword();
    } else {
        style = in.Dword();
        in.Skip(4);  // extended style
    }
    const uint16_t count = in.Word();
    in.Skip(8);              // x, y, cx, cy
    in.SkipTextOrOrdinal();  // menu
    in.SkipTextOrOrdinal();  // class
    in.SkipTextOrOrdinal();  // title
    if (style & DS_SETFONT) {
        in.Skip(extended ? 6 : 2);  // point size (and weight, italic, character set)
        in.SkipTextOrOrdinal();     // typeface
    }
    if (!in.ok()) return {};
    out.Bytes(base, in.position());
    // Item fields before the class: help id, extended style, style, x, y, cx,
    // cy, id (extended); style, extended style, x, y, cx, cy, id (classic).
    const size_t fixed = extended ? 24 : 18;
    for (uint16_t i = 0; i < count; ++i) {
        in.AlignTo4();
        out.AlignTo4();
        const size_t item = in.position();
        in.Skip(fixed);
        const size_t class_at = in.position();
        const bool braced = in.SkipTextOrOrdinal();
        in.SkipTextOrOrdinal();  // title
        const size_t extra_at = in.position();
        const uint16_t extra = in.Word();
        in.Skip(extra);
        if (!in.ok()) return {};
        out.Bytes(base + item, fixed);
        if (braced) {
            wchar_t clsid[kMaxClassChars];
            if (!ReadClassText(base + class_at, size - class_at, clsid)) return {};
            out.Text(use_host ? L"AtlAxWin" : L"Static");
            out.Text(use_host ? clsid : L"");
        } else {
            out.Bytes(base + class_at, extra_at - class_at);
        }
        out.Bytes(base + extra_at, in.position() - extra_at);
    }
    return out.Finish();
}

std::vector<uint32_t> LoadHostedDialogTemplate(int dialog_id) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(dialog_id), MAKEINTRESOURCEA(5));
    if (resource == nullptr) return {};
    HGLOBAL loaded = LoadResource(module, resource);
    const void* bytes = loaded == nullptr ? nullptr : LockResource(loaded);
    return ConvertDialogTemplate(bytes, SizeofResource(module, resource), ControlHostAvailable());
}

}  // namespace skin
