// Argument parsing for mkrelease.
#include "tools/mkrelease/commands.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/pack_file.h"
#include "engine/version.h"
#include "tools/mkrelease/release_maker.h"
#include "tools/mkrelease/release_verify.h"

namespace mkrelease {

namespace {

constexpr char kUsage[] =
    "usage:\n"
    "  mkrelease make OLD NEW OUT --version A.B.C [--previous DIR] [--pack-max BYTES] [--self "
    "NAME]\n"
    "      OLD, NEW: the client folder as players have it and as it is to become\n"
    "      OUT:      the release folder to create (missing or empty)\n"
    "      DIR:      the previous release as served (its version.ini and files)\n"
    "      BYTES:    changed files up to this size go into one pack merged into data\\update.pak\n"
    "      NAME:     the updater's own program in the client folder (default update.exe)\n"
    "  mkrelease verify ADDRESS\n"
    "      checks every file that ADDRESS/version.ini lists: served, its size, its CRC-32\n";

int Usage(std::FILE* err, const char* problem) {
    if (problem != nullptr) std::fprintf(err, "mkrelease: %s\n", problem);
    std::fputs(kUsage, err);
    return kExitUsage;
}

// "a.b.c" with each part 0..255; anything else is refused rather than packed
// into a version that differs from what was typed.
bool ParseVersion(const char* text, uint32_t* version) {
    unsigned parts[3];
    int used = 0;
    if (std::sscanf(text, "%3u.%3u.%3u%n", &parts[0], &parts[1], &parts[2], &used) != 3 ||
        text[used] != '\0') {
        return false;
    }
    for (unsigned part : parts) {
        if (part > 255) return false;
    }
    *version = engine::PackVersion(parts[0], parts[1], parts[2]);
    return true;
}

bool ParseBytes(const char* text, uint32_t* bytes) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || text[0] == '-' || value == 0 ||
        value > engine::kMaxPackDataBytes) {
        return false;
    }
    *bytes = static_cast<uint32_t>(value);
    return true;
}

int RunMake(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    ReleaseOptions options;
    const char* folders[3] = {};
    int folder_count = 0;
    bool have_version = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--version" && has_value) {
            if (!ParseVersion(argv[++i], &options.version))
                return Usage(err, "the version is not A.B.C with parts 0..255");
            have_version = true;
        } else if (arg == "--previous" && has_value) {
            options.previous_folder = argv[++i];
        } else if (arg == "--pack-max" && has_value) {
            if (!ParseBytes(argv[++i], &options.pack_max_bytes)) {
                return Usage(err, "--pack-max takes a byte count from 1 to 16777215");
            }
        } else if (arg == "--self" && has_value) {
            options.self_name = argv[++i];
        } else if (arg.compare(0, 2, "--") == 0 || folder_count == 3) {
            return Usage(err, ("unexpected argument " + arg).c_str());
        } else {
            folders[folder_count++] = argv[i];
        }
    }
    if (folder_count != 3) return Usage(err, "make needs OLD, NEW and OUT");
    if (!have_version) return Usage(err, "make needs --version");
    options.old_folder = folders[0];
    options.new_folder = folders[1];
    options.out_folder = folders[2];
    return MakeRelease(options, out, err) ? kExitOk : kExitFailed;
}

}  // namespace

int RunMkrelease(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    if (argc < 2) return Usage(err, nullptr);
    const std::string command = argv[1];
    if (command == "make") return RunMake(argc, argv, out, err);
    if (command == "verify") {
        if (argc != 3) return Usage(err, "verify takes one address");
        std::string address = argv[2];
        while (!address.empty() && address.back() == '/') address.pop_back();
        return VerifyRelease(address, out) == 0 ? kExitOk : kExitFailed;
    }
    return Usage(err, ("unknown command " + command).c_str());
}

}  // namespace mkrelease
