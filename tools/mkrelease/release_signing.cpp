// Key files and signing a release folder; secret key bytes never reach a stream.
#include "tools/mkrelease/release_signing.h"

#include <ctime>
#include <memory>
#include <set>

#include "engine/crc32.h"
#include "engine/file_hash.h"
#include "engine/manifest.h"
#include "engine/version.h"
#include "tools/common/console_text.h"
#include "tools/mkrelease/release_plan.h"
#include "tools/mkrelease/secret_file.h"

namespace mkrelease {
namespace {

// With this deleter, a File closes its stream on every return path. Written files are closed
// through release(), so fclose's result can be checked without the deleter closing the stream a
// second time.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

constexpr int64_t kSecondsPerDay = 86400;

// Reads at most limit bytes of the file; false when it cannot be read or is
// longer.
bool ReadSmallFile(const std::string& path, size_t limit, std::string* text) {
    // Reads up to limit + 1 bytes so that overlength can be detected. With limit 10, a 10-byte
    // file passes; an 11-byte file gives got 11 > 10 and returns false. On false, text still holds
    // the bytes read, which is why LoadSecretKey wipes it whatever the outcome.
    File in(std::fopen(path.c_str(), "rb"));
    if (!in) return false;
    text->assign(limit + 1, '\0');
    const size_t got = std::fread(&(*text)[0], 1, limit + 1, in.get());
    if (std::ferror(in.get()) || got > limit) return false;
    text->resize(got);
    return true;
}

// Wipes a string that held key material before it is freed.
void Wipe(std::string* text) {
    for (char& c : *text) c = '\0';
}

// Returns false so that callers can write return Fail(...).
bool Fail(std::FILE* err, const std::string& what) {
    std::fprintf(err, "mkrelease: %s\n", what.c_str());
    return false;
}

// Size, CRC-32 and SHA-256 of a file in one pass.
bool MeasureFile(const std::string& path, engine::SignedFile* file, uint32_t* crc) {
    File in(std::fopen(path.c_str(), "rb"));
    if (!in) return false;
    std::unique_ptr<char[]> block(new char[engine::kHashBlockBytes]);
    engine::Sha256Stream sha;
    int64_t size = 0;
    uint32_t sum = 0;
    size_t got;
    while ((got = std::fread(block.get(), 1, engine::kHashBlockBytes, in.get())) > 0) {
        sha.Add(block.get(), got);
        sum = engine::Crc32(sum, block.get(), got);
        size += static_cast<int64_t>(got);
    }
    if (std::ferror(in.get())) return false;
    sha.Finish(file->sha256);
    file->size = size;
    *crc = sum;
    return true;
}

// Falls back to the plain number of seconds when gmtime cannot represent the time, or the text
// does not fit the 32-byte buffer.
std::string DateText(int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    char text[32] = "";
    // One thread: gmtime's shared result is read at once.
    const std::tm* parts = std::gmtime(&time);
    if (parts == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", parts) == 0)
        return std::to_string(seconds);
    return text;
}

}  // namespace

std::string PublicKeyPath(const std::string& key_path) { return key_path + ".pub"; }

// Refuses when either file can be opened; each temporary File closes at once. The secret key is
// written first and the public key second. If the public key cannot be written, the secret file is
// removed again, so no half pair remains.
bool MakeKeyFiles(const std::string& key_path, std::FILE* out, std::FILE* err) {
    const std::string public_path = PublicKeyPath(key_path);
    if (File(std::fopen(key_path.c_str(), "rb")) || File(std::fopen(public_path.c_str(), "rb"))) {
        return Fail(
            err, key_path + " or " + public_path + " exists already; a key is never overwritten");
    }
    uint8_t public_key[engine::kPublicKeyBytes];
    uint8_t secret_key[engine::kSecretKeyBytes];
    if (!engine::GenerateKeyPair(public_key, secret_key))
        return Fail(err, "no key could be made: the system's random source failed");
    char text[engine::kSecretKeyTextBytes];
    const size_t length = engine::FormatSecretKey(secret_key, text, sizeof text);
    const bool written = length > 0 && WriteSecretFile(key_path, text, length);
    // The secret text and key are cleared before written is tested, so they are wiped on success
    // and failure alike.
    for (char& c : text) c = '\0';
    engine::WipeSecretKey(secret_key);
    if (!written) return Fail(err, key_path + ": cannot be created");

    char public_text[engine::kPublicKeyTextBytes];
    engine::PublicKeyText(public_key, public_text);
    File pub(std::fopen(public_path.c_str(), "wb"));
    if (!pub || std::fprintf(pub.get(), "%s\n", public_text) < 0 ||
        std::fclose(pub.release()) != 0) {
        std::remove(key_path.c_str());  // a secret key without its public half is no use
        return Fail(err, public_path + ": cannot be written");
    }
    std::fprintf(out, "secret key: %s (keep it off the update servers)\npublic key: %s\n%s\n",
                 key_path.c_str(), public_path.c_str(), public_text);
    return true;
}

// The text is wiped whether or not it parsed. Neither message includes file contents; they only
// tell an unreadable file from one that did not parse.
bool LoadSecretKey(const std::string& path, uint8_t (&secret_key)[engine::kSecretKeyBytes],
                   std::FILE* err) {
    std::string text;
    const bool read = ReadSmallFile(path, engine::kSecretKeyTextBytes, &text);
    const bool parsed = read && engine::ParseSecretKey(text.data(), text.size(), secret_key);
    Wipe(&text);
    if (!read) return Fail(err, path + ": cannot be read as a secret key file");
    if (!parsed) return Fail(err, path + ": not a secret key made by mkrelease keygen");
    return true;
}

bool LoadPublicKey(const std::string& path, engine::TrustedKeys* keys, std::FILE* err) {
    std::string text;
    if (!ReadSmallFile(path, engine::kPublicKeyTextBytes + 2, &text))
        return Fail(err, path + ": cannot be read as a public key file");
    // A call that reports success but leaves keys->count at 0 is refused as well.
    if (!engine::AddTrustedKey(keys, text.c_str()) || keys->count == 0)
        return Fail(err, path + ": not a public key (64 hexadecimal digits)");
    return true;
}

bool SignFolder(const std::string& folder, const uint8_t (&secret_key)[engine::kSecretKeyBytes],
                uint32_t expiry_days, std::FILE* out, std::FILE* err) {
    const std::string manifest_path = folder + "/version.ini";
    std::string manifest;
    if (!ReadSmallFile(manifest_path, engine::kMaxManifestBytes, &manifest))
        return Fail(err, manifest_path + ": cannot be read, or longer than the updater reads");
    std::unique_ptr<engine::WorkList> list = std::make_unique<engine::WorkList>();
    if (!engine::ParseManifest(manifest.data(), manifest.size(), list.get()) || list->overflowed) {
        return Fail(err, manifest_path +
                             ": holds an action the updater does not know, or too "
                             "many entries");
    }
    std::unique_ptr<engine::ReleaseSignature> signature =
        std::make_unique<engine::ReleaseSignature>();
    signature->version = list->version;
    signature->signed_at = static_cast<int64_t>(std::time(nullptr));
    // kSecondsPerDay is 64-bit, so the product is computed in 64 bits. Example: 90 days adds
    // 7,776,000 seconds to signed_at.
    signature->expires = signature->signed_at + kSecondsPerDay * expiry_days;
    signature->manifest_size = static_cast<int64_t>(manifest.size());
    engine::Sha256(manifest.data(), manifest.size(), signature->manifest_sha256);

    std::set<std::string> listed;
    for (int32_t i = 0; i < list->count; ++i) {
        const engine::ManifestEntry& entry = list->entries[i];
        if (!HasServedFile(entry)) continue;
        const std::string shown = tools::ForConsole(entry.name);
        const std::string problem = NameProblem(entry);
        if (!problem.empty()) return Fail(err, shown + ": " + problem);
        std::string native;
        if (!tools::ManifestToNativeName(entry.name, &native))
            return Fail(err, shown + ": has no form in this system's file names");
        engine::SignedFile file{};
        uint32_t crc = 0;
        if (!MeasureFile(folder + "/" + native, &file, &crc))
            return Fail(err, shown + ": cannot be read in " + folder);
        // Signing vouches for the bytes; bytes the manifest does not describe
        // would be refused by every client anyway.
        if (file.size != entry.size || (entry.crc != 0 && crc != entry.crc)) {
            return Fail(err, shown + ": does not match the size or CRC-32 version.ini announces");
        }
        // A name listed twice, such as a carried CheckCRC entry beside the file served again, is
        // measured and checked against each entry but signed only once.
        if (!listed.insert(entry.name).second) continue;
        // snprintf cuts the name to the field's size and always terminates it.
        std::snprintf(file.name, sizeof file.name, "%s", entry.name);
        signature->files[signature->file_count++] = file;
    }

    std::unique_ptr<char[]> text(new char[engine::kMaxSignatureTextBytes]);
    const size_t length = engine::SignRelease(signature.get(), secret_key, text.get(),
                                              engine::kMaxSignatureTextBytes);
    if (length == 0) return Fail(err, "the signature could not be made");
    const std::string path = folder + "/" + engine::kSignatureName;
    File sig(std::fopen(path.c_str(), "wb"));
    if (!sig || std::fwrite(text.get(), 1, length, sig.get()) != length ||
        std::fclose(sig.release()) != 0) {
        return Fail(err, path + ": cannot be written");
    }
    char version[engine::kVersionTextBytes];
    char key[engine::kPublicKeyTextBytes];
    engine::PublicKeyText(signature->key, key);
    std::fprintf(out, "signed version %s: version.ini and %d files, key %s, valid until %s\n",
                 engine::FormatVersion(signature->version, version, sizeof version),
                 signature->file_count, key, DateText(signature->expires).c_str());
    return true;
}

}  // namespace mkrelease
