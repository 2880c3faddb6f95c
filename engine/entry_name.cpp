// Checks of entry names before they become paths or script text.
#include "engine/entry_name.h"

#include <cstring>

namespace engine {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

}  // namespace

// Each component is checked when a separator or the terminator ends it: "a/../b" fails at its
// second component, while "a/..b" and "..." pass, since only a component of exactly two dots is
// refused. An empty component, as in "a//b", passes.
bool IsSafeRelativeName(const char* name) {
    if (name == nullptr || name[0] == '\0' || IsSeparator(name[0])) return false;
    const char* component = name;
    for (const char* p = name;; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\0' || IsSeparator(*p)) {
            if (p - component == 2 && component[0] == '.' && component[1] == '.') return false;
            if (c == '\0') return true;
            component = p + 1;
            continue;
        }
        if (c == ':' || IsControl(c)) return false;
    }
}

bool IsSafeScriptName(const char* name) {
    if (!IsSafeRelativeName(name)) return false;
    // Runs after the path check, so a refused name is unsafe as a path or holds one of these
    // characters.
    return std::strpbrk(name, "\"&|<>^%") == nullptr;
}

bool IsEntryNameAccepted(const ManifestEntry& entry) {
    switch (entry.action) {
    case ActionKind::DownLoad:
        // Any text passes, since this name is never used as a path.
        return true;
    case ActionKind::ReplaceSelf:
        return IsSafeScriptName(entry.name);
    default:
        return IsSafeRelativeName(entry.name);
    }
}

}  // namespace engine
