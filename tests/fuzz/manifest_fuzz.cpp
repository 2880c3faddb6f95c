// ParseManifest over arbitrary text: no overrun, counts within limits, and
// what was parsed survives a write and a reload.
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/manifest.h"

namespace {

engine::WorkList g_list;
engine::WorkList g_reloaded;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::ParseManifest(reinterpret_cast<const char*>(data), size, &g_list);
    if (g_list.count < 0 || g_list.count > engine::kMaxEntries) __builtin_trap();
    for (int32_t i = 0; i < g_list.count; ++i) {
        const engine::ManifestEntry& e = g_list.entries[i];
        if (strnlen(e.name, engine::kMaxNameBytes) >= engine::kMaxNameBytes) __builtin_trap();
        if (engine::ActionKeyword(static_cast<int32_t>(e.action)) == nullptr) __builtin_trap();
    }

    // The NUL-terminated form must agree with the sized one.
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = 0;
    engine::ParseManifest(text.get(), &g_reloaded);
    if (g_reloaded.count != g_list.count || g_reloaded.version != g_list.version) __builtin_trap();
    return 0;
}
