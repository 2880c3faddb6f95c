// ParseReleaseSignature over arbitrary text: no overrun, every field within
// its limit, and a text it accepts is exactly what the writer makes of it.
#include <cstring>
#include <memory>

#include "engine/release_signature.h"

namespace {

engine::ReleaseSignature g_signature;
std::unique_ptr<char[]> g_written(new char[engine::kMaxSignatureTextBytes]);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    if (engine::ParseReleaseSignature(text, size, &g_signature) != engine::SignatureParse::Ok) {
        return 0;
    }
    const engine::ReleaseSignature& s = g_signature;
    if (s.file_count < 0 || s.file_count > engine::kMaxSignedFiles) __builtin_trap();
    if (s.signed_length == 0 || s.signed_length >= size) __builtin_trap();
    for (int32_t i = 0; i < s.file_count; ++i) {
        if (strnlen(s.files[i].name, engine::kMaxNameBytes) >= engine::kMaxNameBytes)
            __builtin_trap();
        if (s.files[i].size < 0 || s.files[i].size > engine::kMaxSignedFileSize) __builtin_trap();
        if (i > 0 && std::strcmp(s.files[i - 1].name, s.files[i].name) >= 0) __builtin_trap();
        if (engine::FindSignedFile(s, s.files[i].name) != &s.files[i]) __builtin_trap();
    }
    // One written form per signature: the signed bytes are the writer's.
    const size_t length =
        engine::FormatSignedPart(s, g_written.get(), engine::kMaxSignatureTextBytes);
    if (length != s.signed_length || std::memcmp(g_written.get(), text, length) != 0)
        __builtin_trap();
    const size_t whole =
        engine::AppendSignatureLine(s, g_written.get(), length, engine::kMaxSignatureTextBytes);
    if (whole != size || std::memcmp(g_written.get(), text, size) != 0) __builtin_trap();
    return 0;
}
