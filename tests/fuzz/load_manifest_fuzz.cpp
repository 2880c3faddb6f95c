// LoadManifest of arbitrary file contents, then a write and reload of the
// result: whatever loaded is written back and reads in again unchanged
// (versions masked to three parts as the file shows them).
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "engine/manifest.h"

namespace {

engine::WorkList g_list;
engine::WorkList g_reloaded;

std::string TempPath(const char* stem) {
    return std::string("/tmp/") + stem + "_" + std::to_string(getpid()) + ".ini";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string input = TempPath("load_manifest_fuzz_in");
    static const std::string output = TempPath("load_manifest_fuzz_out");
    std::FILE* file = std::fopen(input.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    g_list.count = 0;
    engine::LoadManifest(input.c_str(), &g_list);
    if (g_list.count < 0 || g_list.count > engine::kMaxEntries) __builtin_trap();

    if (!engine::WriteManifest(g_list, output.c_str())) __builtin_trap();
    g_reloaded.count = 0;
    if (!engine::LoadManifest(output.c_str(), &g_reloaded)) __builtin_trap();
    if ((g_reloaded.version ^ g_list.version) & 0xFFFFFF) __builtin_trap();
    int32_t j = 0;
    for (int32_t i = 0; i < g_list.count; ++i) {
        const engine::ManifestEntry& a = g_list.entries[i];
        if (a.action == engine::ActionKind::Complete) continue;  // not written
        if (j >= g_reloaded.count) __builtin_trap();
        const engine::ManifestEntry& b = g_reloaded.entries[j++];
        if (a.action != b.action || ((a.version ^ b.version) & 0xFFFFFF) != 0 || a.size != b.size ||
            a.done != b.done || a.crc != b.crc || std::strcmp(a.name, b.name) != 0) {
            __builtin_trap();
        }
    }
    if (j != g_reloaded.count) __builtin_trap();
    return 0;
}
