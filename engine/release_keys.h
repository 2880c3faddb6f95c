// Publisher keys and the check of a release signature (Ed25519 through
// libsodium): key texts as they stand in updatecfg.ini and in key files,
// signing a release, and every check a client makes before it trusts one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/release_signature.h"

namespace engine {

// libsodium's Ed25519 secret key: the 32-byte seed and the public key.
constexpr size_t kSecretKeyBytes = 64;

// Keys a client trusts at once: the current one and the next, for rotation.
constexpr int32_t kMaxTrustedKeys = 2;

// A public key's text: 64 lower-case hexadecimal digits.
constexpr size_t kPublicKeyTextBytes = 2 * kPublicKeyBytes + 1;

// First line of a secret key file; the second holds 128 hexadecimal digits.
constexpr char kSecretKeyHeader[] = "release-secret-key 1";

// Longest secret key file text: both lines with their line ends.
constexpr size_t kSecretKeyTextBytes = 160;

// The keys a client was configured with. A key text that is not a key still
// counts as configured: the run then requires a signature, and only the
// other key can satisfy it (a typo must never switch the check off).
struct TrustedKeys {
    int32_t configured = 0;  // key texts given, well formed or not
    int32_t count = 0;       // well-formed keys at the front of keys
    uint8_t keys[kMaxTrustedKeys][kPublicKeyBytes] = {};
};

// Adds one configured key text (blanks and line ends around it are ignored);
// an empty text is no key at all. Returns false for a text that is not a key,
// or a third key.
bool AddTrustedKey(TrustedKeys* keys, const char* text);

// The 64-digit text of a public key (kPublicKeyTextBytes with its NUL).
void PublicKeyText(const uint8_t (&key)[kPublicKeyBytes], char (&out)[kPublicKeyTextBytes]);

// A fresh key pair from the system's random source. False when libsodium
// could not start.
bool GenerateKeyPair(uint8_t (&public_key)[kPublicKeyBytes],
                     uint8_t (&secret_key)[kSecretKeyBytes]);

// The secret key file's text for a key; returns its length (0: no room).
size_t FormatSecretKey(const uint8_t (&secret_key)[kSecretKeyBytes], char* out, size_t capacity);

// Reads a secret key file's text: its header, 128 digits, and a public half
// that belongs to its seed. False for anything else.
bool ParseSecretKey(const char* text, size_t length, uint8_t (&secret_key)[kSecretKeyBytes]);

// Clears a secret key held in memory, in a way the compiler keeps.
void WipeSecretKey(uint8_t (&secret_key)[kSecretKeyBytes]);

// Sorts signature->files by name, sets its key from the secret key, and
// writes the whole signature text into out. Returns its length, or 0 when a
// field is outside its limit, a name is listed twice, or it does not fit.
size_t SignRelease(ReleaseSignature* signature, const uint8_t (&secret_key)[kSecretKeyBytes],
                   char* out, size_t capacity);

// What a client concludes from a signature.
enum class SignatureCheck {
    Ok,
    Malformed,         // not a well-formed signature text
    UnknownKey,        // signed by a key this client does not trust
    BadSignature,      // the signature does not verify with its key
    ManifestMismatch,  // version.ini differs from the signed bytes
    VersionMismatch,   // the signed version is not version.ini's
    Expired,           // the signature's time is over
    Rollback,          // the signed version is below the installed one
};

// What a check is given besides the signature text.
struct SignatureContext {
    const TrustedKeys* keys;
    const char* manifest;  // the exact bytes of version.ini as received
    size_t manifest_length;
    uint32_t manifest_version;  // the version its header states
    uint32_t local_version;     // the installed version (0 for none)
    int64_t now;                // seconds since 1970 UTC
};

// Parses the text into *out and checks it in this order: form, key, Ed25519
// signature over the signed part, version.ini's length and SHA-256, version,
// expiry, rollback. *parse receives the parse result (may be null).
SignatureCheck CheckReleaseSignature(const char* text, size_t length,
                                     const SignatureContext& context, ReleaseSignature* out,
                                     SignatureParse* parse);

// A short English text for a check result, for logs and message boxes.
const char* DescribeSignatureCheck(SignatureCheck result);

}  // namespace engine
