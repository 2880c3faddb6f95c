// Any bytes as a pack archive: Open must refuse or accept them without
// reading or writing outside the file, and an accepted archive must answer
// Find and give back every entry's data.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/pack_file.h"

namespace {

class SilentSink : public engine::MessageSink {
public:
    void Show(const char*, const char*) override {}
};

const std::string& ArchivePath() {
    static const std::string path = "/tmp/pack_file_fuzz_" + std::to_string(getpid()) + ".pak";
    static const bool removed_at_exit =
        std::atexit([] { std::remove(ArchivePath().c_str()); }) == 0;
    (void)removed_at_exit;
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = ArchivePath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    SilentSink sink;
    engine::PackFile pack(sink);
    if (pack.Open(path.c_str())) {
        std::vector<uint8_t> buffer;
        for (const engine::PackEntry& entry : pack.Entries()) {
            pack.Find(entry.name);  // null when the stored hash is not the name's
            buffer.resize(engine::PackEntryLength(entry));
            pack.ReadEntry(entry, buffer.data());
        }
        pack.Find("data\\ui\\main.bmp");
        // Appending and saving over whatever was read must keep the archive openable.
        if (pack.add_data("fuzz.bin", "x", 1, 0, 1) && pack.Close() && !pack.Open(path.c_str())) {
            __builtin_trap();
        }
    }
    pack.Close();
    return 0;
}
