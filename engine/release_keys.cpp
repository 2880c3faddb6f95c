// Ed25519 keys, signing and the client's checks, all through libsodium.
#include "engine/release_keys.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "engine/file_hash.h"

namespace engine {
namespace {

// Ties the header's sizes to libsodium's, so every buffer declared with kPublicKeyBytes,
// kSecretKeyBytes or kSignatureBytes is exactly what the crypto_sign calls below read and write.
static_assert(kPublicKeyBytes == crypto_sign_PUBLICKEYBYTES, "Ed25519 public key size");
static_assert(kSecretKeyBytes == crypto_sign_SECRETKEYBYTES, "Ed25519 secret key size");
static_assert(kSignatureBytes == crypto_sign_BYTES, "Ed25519 signature size");

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Blanks are trimmed from both ends first, so a text of only blanks is empty and leaves both
// counters unchanged. A parsed key goes into keys[count], so well-formed keys stay packed at the
// front: a malformed first text and a good second one give configured 2, count 1, with the good
// key in keys[0].
bool AddTrustedKey(TrustedKeys* keys, const char* text) {
    const char* start = text;
    const char* end = text + std::strlen(text);
    while (start < end && IsBlank(*start)) ++start;
    while (end > start && IsBlank(end[-1])) --end;
    if (start == end) return true;
    // configured rises before the parse, so a text that is not a key still uses up one of the
    // kMaxTrustedKeys places.
    if (keys->configured == kMaxTrustedKeys) return false;
    ++keys->configured;
    // A failed parse may leave bytes in keys[count], but count does not cover that slot, so the
    // next key overwrites it.
    if (!ParseHex(start, static_cast<size_t>(end - start), keys->keys[keys->count],
                  kPublicKeyBytes)) {
        return false;
    }
    ++keys->count;
    return true;
}

void PublicKeyText(const uint8_t (&key)[kPublicKeyBytes], char (&out)[kPublicKeyTextBytes]) {
    HexText(key, kPublicKeyBytes, out);
}

bool GenerateKeyPair(uint8_t (&public_key)[kPublicKeyBytes],
                     uint8_t (&secret_key)[kSecretKeyBytes]) {
    if (!PrepareSodium()) return false;
    return crypto_sign_keypair(public_key, secret_key) == 0;
}

// The text is the header line, then 128 lower-case digits, each line ending in LF: 20 + 1 + 128 +
// 1 = 150 bytes, which fits kSecretKeyTextBytes with its NUL.
size_t FormatSecretKey(const uint8_t (&secret_key)[kSecretKeyBytes], char* out, size_t capacity) {
    char hex[2 * kSecretKeyBytes + 1];
    HexText(secret_key, kSecretKeyBytes, hex);
    const int written = std::snprintf(out, capacity, "%s\n%s\n", kSecretKeyHeader, hex);
    // The stack copy of the digits is cleared before the length check, so it is wiped on the
    // failing path too.
    sodium_memzero(hex, sizeof hex);
    if (written < 0 || static_cast<size_t>(written) >= capacity) return 0;
    return static_cast<size_t>(written);
}

bool ParseSecretKey(const char* text, size_t length, uint8_t (&secret_key)[kSecretKeyBytes]) {
    if (!PrepareSodium()) return false;
    const size_t header = std::strlen(kSecretKeyHeader);
    // Checking for at least the header length plus one lets text[position] below be read. Only an
    // optional CR may stand before the LF. After the LF, blanks before the digits are not trimmed,
    // only those after them, and exactly 128 lower-case digits must remain.
    if (length < header + 1 || std::memcmp(text, kSecretKeyHeader, header) != 0) return false;
    size_t position = header;
    if (text[position] == '\r') ++position;
    if (position >= length || text[position] != '\n') return false;
    ++position;
    size_t digits = length - position;
    while (digits > 0 && IsBlank(text[position + digits - 1])) --digits;
    if (!ParseHex(text + position, digits, secret_key, kSecretKeyBytes)) return false;
    // The public half must be the one the seed gives, or every signature
    // would name a key that cannot verify it.
    uint8_t public_key[kPublicKeyBytes];
    uint8_t again[kSecretKeyBytes];
    // libsodium's secret key is the seed followed by the public key, so re-deriving from its seed
    // and comparing all 64 bytes with sodium_memcmp, which runs in constant time, rejects a file
    // whose halves do not belong together.
    crypto_sign_seed_keypair(public_key, again, secret_key);
    const bool sound = sodium_memcmp(again, secret_key, kSecretKeyBytes) == 0;
    sodium_memzero(again, sizeof again);
    return sound;
}

void WipeSecretKey(uint8_t (&secret_key)[kSecretKeyBytes]) {
    sodium_memzero(secret_key, kSecretKeyBytes);
}

size_t SignRelease(ReleaseSignature* signature, const uint8_t (&secret_key)[kSecretKeyBytes],
                   char* out, size_t capacity) {
    if (!PrepareSodium()) return 0;
    // The count is checked before it sizes the vector; a negative count would turn into a huge
    // size_t.
    if (signature->file_count < 0 || signature->file_count > kMaxSignedFiles) return 0;
    SignedFile* first = signature->files;
    SignedFile* last = signature->files + signature->file_count;
    // Sorted through an index: a SignedFile is large to move around.
    std::vector<int32_t> order(static_cast<size_t>(signature->file_count));
    std::iota(order.begin(), order.end(), 0);
    // Names sort by strcmp, the same order the parser demands and FindSignedFile searches; for
    // names b, a, c the order becomes 1, 0, 2.
    std::sort(order.begin(), order.end(), [first](int32_t a, int32_t b) {
        return std::strcmp(first[a].name, first[b].name) < 0;
    });
    std::unique_ptr<SignedFile[]> sorted(new SignedFile[order.size()]);
    for (size_t i = 0; i < order.size(); ++i) sorted[i] = first[order[i]];
    std::copy(sorted.get(), sorted.get() + order.size(), first);
    // Duplicates sit next to each other after the sort; returning 0 here leaves files already
    // reordered.
    for (SignedFile* file = first; file + 1 < last; ++file) {
        if (std::strcmp(file->name, file[1].name) == 0) return 0;
    }
    // The key field is derived from the secret key rather than taken from the caller, so it names
    // the key that signs.
    crypto_sign_ed25519_sk_to_pk(signature->key, secret_key);
    const size_t length = FormatSignedPart(*signature, out, capacity);
    if (length == 0) return 0;
    crypto_sign_detached(signature->signature, nullptr, reinterpret_cast<unsigned char*>(out),
                         length, secret_key);
    signature->signed_length = length;
    return AppendSignatureLine(*signature, out, length, capacity);
}

SignatureCheck CheckReleaseSignature(const char* text, size_t length,
                                     const SignatureContext& context, ReleaseSignature* out,
                                     SignatureParse* parse) {
    const SignatureParse parsed = ParseReleaseSignature(text, length, out);
    if (parse != nullptr) *parse = parsed;
    if (parsed != SignatureParse::Ok) return SignatureCheck::Malformed;
    bool trusted = false;
    // Only the count well-formed keys are compared, so configured texts that did not parse trust
    // nothing; with count 0 every well-formed signature ends as UnknownKey.
    for (int32_t i = 0; i < context.keys->count && !trusted; ++i) {
        trusted = std::memcmp(context.keys->keys[i], out->key, kPublicKeyBytes) == 0;
    }
    if (!trusted) return SignatureCheck::UnknownKey;
    // The key is checked before the signature, so an untrusted text is reported as UnknownKey even
    // when its signature would not verify either.
    if (!PrepareSodium() ||
        crypto_sign_verify_detached(out->signature, reinterpret_cast<const unsigned char*>(text),
                                    out->signed_length, out->key) != 0) {
        return SignatureCheck::BadSignature;
    }
    uint8_t digest[kDigestBytes];
    Sha256(context.manifest, context.manifest_length, digest);
    if (static_cast<int64_t>(context.manifest_length) != out->manifest_size ||
        std::memcmp(digest, out->manifest_sha256, kDigestBytes) != 0) {
        return SignatureCheck::ManifestMismatch;
    }
    if (out->version != context.manifest_version) return SignatureCheck::VersionMismatch;
    // A signature is already expired at the exact second expires names.
    if (context.now >= out->expires) return SignatureCheck::Expired;
    // Versions compare as packed integers; an equal version passes, and a local version of 0 never
    // gives Rollback.
    if (out->version < context.local_version) return SignatureCheck::Rollback;
    return SignatureCheck::Ok;
}

const char* DescribeSignatureCheck(SignatureCheck result) {
    switch (result) {
    case SignatureCheck::Ok:
        return "signature verified";
    case SignatureCheck::Malformed:
        return "the release signature is missing or malformed";
    case SignatureCheck::UnknownKey:
        return "the release is signed by a key this client does not trust";
    case SignatureCheck::BadSignature:
        return "the release signature does not verify";
    case SignatureCheck::ManifestMismatch:
        return "version.ini differs from the signed one";
    case SignatureCheck::VersionMismatch:
        return "the signed version is not the version of version.ini";
    case SignatureCheck::Expired:
        return "the release signature has expired";
    case SignatureCheck::Rollback:
        return "the signed version is older than the installed one";
    }
    return "the release signature is not valid";
}

}  // namespace engine
