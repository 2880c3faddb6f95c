// Argument parsing for mkrelease.
#include "tools/mkrelease/commands.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/pack_file.h"
#include "engine/version.h"
#include "tools/mkrelease/release_maker.h"
#include "tools/mkrelease/release_signing.h"
#include "tools/mkrelease/release_verify.h"

namespace mkrelease {

namespace {

// This text is printed after every usage problem and when no command is given.
constexpr char kUsage[] =
    "usage:\n"
    "  mkrelease make OLD NEW OUT --version A.B.C [--previous DIR] [--pack-max BYTES] [--self "
    "NAME]\n"
    "                [--sign KEY [--expires DAYS]]\n"
    "      OLD, NEW: the client folder as players have it and as it is to become\n"
    "      OUT:      the release folder to create (missing or empty)\n"
    "      DIR:      the previous release as served (its version.ini and files)\n"
    "      BYTES:    changed files up to this size go into one pack merged into data\\update.pak\n"
    "      NAME:     the updater's own program in the client folder (default update.exe)\n"
    "      KEY:      a secret key file from keygen; writes OUT/version.sig\n"
    "      DAYS:     how long the signature is valid (default 90, at most 3650)\n"
    "  mkrelease keygen KEY\n"
    "      writes a new secret key to KEY (owner only) and its public key to KEY.pub\n"
    "  mkrelease sign OUT KEY [--expires DAYS]\n"
    "      signs the release folder OUT anew (version.ini and every file it lists)\n"
    "  mkrelease verify ADDRESS [--key KEY.pub]\n"
    "      checks every file that ADDRESS/version.ini lists: served, its size, its CRC-32;\n"
    "      with --key also ADDRESS/version.sig and every file's signed SHA-256\n";

// An optional one-line problem is printed before the full usage text. The result is kExitUsage, so
// callers can return Usage(...) directly.
int Usage(std::FILE* err, const char* problem) {
    if (problem != nullptr) std::fprintf(err, "mkrelease: %s\n", problem);
    std::fputs(kUsage, err);
    return kExitUsage;
}

// "a.b.c" with each part 0..255; anything else is refused rather than packed
// into a version that differs from what was typed.
bool ParseVersion(const char* text, uint32_t* version) {
    // %3u reads at most three digits per part, and %n stores how many characters were consumed.
    unsigned parts[3];
    int used = 0;
    if (std::sscanf(text, "%3u.%3u.%3u%n", &parts[0], &parts[1], &parts[2], &used) != 3 ||
        text[used] != '\0') {
        return false;
    }
    // Three digits still allow 256 to 999, so each part is range-checked here: "1.300.0" is
    // refused.
    for (unsigned part : parts) {
        if (part > 255) return false;
    }
    *version = engine::PackVersion(parts[0], parts[1], parts[2]);
    return true;
}

// end == text refuses empty or non-numeric text, and *end refuses trailing characters. A leading
// '-' is refused because strtoull would accept it and wrap the value. Zero is refused, and the
// upper bound engine::kMaxPackDataBytes keeps the uint32_t cast lossless.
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

// The same rules as ParseBytes apply, with kMaxExpiryDays as the upper bound.
bool ParseDays(const char* text, uint32_t* days) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || text[0] == '-' || value == 0 || value > kMaxExpiryDays) {
        return false;
    }
    *days = static_cast<uint32_t>(value);
    return true;
}

// This message is shared by make and sign, so both report the same range.
constexpr char kDaysProblem[] = "--expires takes a number of days from 1 to 3650";

int RunMake(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    ReleaseOptions options;
    const char* folders[3] = {};
    int folder_count = 0;
    bool have_version = false;
    const char* key_path = nullptr;
    uint32_t days = kDefaultExpiryDays;
    bool have_days = false;
    // argv[0] is the program and argv[1] the command, so options start at index 2.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // A flag is taken only when a value follows it. "--sign" as the last word falls through to
        // the "--" branch and is reported as an unexpected argument.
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
        } else if (arg == "--sign" && has_value) {
            key_path = argv[++i];
        } else if (arg == "--expires" && has_value) {
            if (!ParseDays(argv[++i], &days)) return Usage(err, kDaysProblem);
            have_days = true;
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
    // --expires only sets how long a signature lasts, so it is refused when there is no --sign.
    if (have_days && key_path == nullptr) return Usage(err, "--expires goes with --sign");
    // The key is read first: a release is not made only to find it unusable.
    uint8_t secret_key[engine::kSecretKeyBytes];
    // A key that fails to load gives kExitFailed, not the usage code, because the command line
    // itself was well formed.
    if (key_path != nullptr && !LoadSecretKey(key_path, secret_key, err)) return kExitFailed;
    bool made = MakeRelease(options, out, err);
    // Signing runs only after the release was made successfully, and it signs the folder just
    // written.
    if (made && key_path != nullptr) {
        made = SignFolder(options.out_folder, secret_key, days, out, err);
    }
    // The key buffer is wiped on both the success and the failure path, whether or not a key was
    // loaded into it.
    engine::WipeSecretKey(secret_key);
    return made ? kExitOk : kExitFailed;
}

// keygen takes exactly one word after the command, so argc must be 3.
int RunKeygen(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    if (argc != 3) return Usage(err, "keygen takes the secret key file to write");
    return MakeKeyFiles(argv[2], out, err) ? kExitOk : kExitFailed;
}

// Bare words are OUT and then KEY; --expires may stand anywhere among them.
int RunSign(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    uint32_t days = kDefaultExpiryDays;
    const char* places[2] = {};
    int count = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--expires" && i + 1 < argc) {
            if (!ParseDays(argv[++i], &days)) return Usage(err, kDaysProblem);
        } else if (arg.compare(0, 2, "--") == 0 || count == 2) {
            return Usage(err, ("unexpected argument " + arg).c_str());
        } else {
            places[count++] = argv[i];
        }
    }
    if (count != 2) return Usage(err, "sign needs OUT and KEY");
    uint8_t secret_key[engine::kSecretKeyBytes];
    // places[1] is KEY and places[0] is OUT, in the order typed.
    if (!LoadSecretKey(places[1], secret_key, err)) return kExitFailed;
    const bool signed_ok = SignFolder(places[0], secret_key, days, out, err);
    engine::WipeSecretKey(secret_key);
    return signed_ok ? kExitOk : kExitFailed;
}

int RunVerify(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    const char* address = nullptr;
    engine::TrustedKeys keys;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--key" && i + 1 < argc) {
            // The limit is checked before loading, so an extra --key is refused before its file is
            // read.
            if (keys.configured == engine::kMaxTrustedKeys)
                return Usage(err, "verify takes at most two keys");
            if (!LoadPublicKey(argv[++i], &keys, err)) return kExitFailed;
        } else if (arg.compare(0, 2, "--") == 0 || address != nullptr) {
            return Usage(err, ("unexpected argument " + arg).c_str());
        } else {
            address = argv[i];
        }
    }
    if (address == nullptr) return Usage(err, "verify takes one address");
    // Trailing slashes are stripped so that file names can be joined with a single '/':
    // "srv/rel//" becomes "srv/rel".
    std::string base = address;
    while (!base.empty() && base.back() == '/') base.pop_back();
    // With no --key, nullptr is passed and only the listing checks run. Any nonzero result from
    // VerifyRelease becomes kExitFailed.
    return VerifyRelease(base, keys.configured > 0 ? &keys : nullptr, out) == 0 ? kExitOk
                                                                                : kExitFailed;
}

}  // namespace

int RunMkrelease(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    // With no command at all, only the usage text is printed, with no problem line.
    if (argc < 2) return Usage(err, nullptr);
    const std::string command = argv[1];
    if (command == "make") return RunMake(argc, argv, out, err);
    if (command == "keygen") return RunKeygen(argc, argv, out, err);
    if (command == "sign") return RunSign(argc, argv, out, err);
    if (command == "verify") return RunVerify(argc, argv, out, err);
    return Usage(err, ("unknown command " + command).c_str());
}

}  // namespace mkrelease
