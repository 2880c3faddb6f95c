// Publisher keys and signed releases: mkrelease keygen, the signing behind
// make --sign and sign, and reading the key files both take.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/release_keys.h"

namespace mkrelease {

// A signature is valid this long unless --expires says otherwise.
constexpr uint32_t kDefaultExpiryDays = 90;
// Longest validity --expires takes: ten years.
constexpr uint32_t kMaxExpiryDays = 3650;

// The public key file beside a secret key file: KEY.pub.
std::string PublicKeyPath(const std::string& key_path);

// Writes a new key pair: the secret key to key_path (owner only, never over
// an existing file) and its public key text, one line, to KEY.pub. Prints
// the public key to out; problems to err.
bool MakeKeyFiles(const std::string& key_path, std::FILE* out, std::FILE* err);

// Reads a secret key file; a problem goes to err (never the key).
bool LoadSecretKey(const std::string& path, uint8_t (&secret_key)[engine::kSecretKeyBytes],
                   std::FILE* err);

// Reads a public key file (one line, as it goes into updatecfg.ini).
bool LoadPublicKey(const std::string& path, engine::TrustedKeys* keys, std::FILE* err);

// Signs the release in folder: version.ini's exact bytes, and the size and
// SHA-256 of every file it lists, each checked first against the size and
// CRC-32 the manifest announces. Writes folder/version.sig; prints a summary
// to out and problems to err.
bool SignFolder(const std::string& folder, const uint8_t (&secret_key)[engine::kSecretKeyBytes],
                uint32_t expiry_days, std::FILE* out, std::FILE* err);

}  // namespace mkrelease
