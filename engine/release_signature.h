// The release signature "version.sig": a text served beside version.ini that
// binds the exact bytes of version.ini, the size and SHA-256 of every file the
// release serves, the release version and an expiry time to one Ed25519 key.
// This file holds its in-memory form, the parser and the writer; keys,
// signing and checking live in release_keys.h. Format: docs/signing.md.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/manifest.h"

namespace engine {

// Served beside version.ini, fetched from the same address.
constexpr char kSignatureName[] = "version.sig";

// First line of every signature text; a new layout gets a new number.
constexpr char kSignatureHeader[] = "release-signature 1";

// Sizes of the binary values (libsodium's Ed25519 and SHA-256).
constexpr size_t kPublicKeyBytes = 32;
constexpr size_t kSignatureBytes = 64;
constexpr size_t kDigestBytes = 32;

// Files one signature lists: every entry of a manifest at most.
constexpr int32_t kMaxSignedFiles = kMaxEntries;

// Longest line: "file = ", a 19-digit size, a 64-digit hash, a 255-byte
// name, blanks and LF, with room to spare; a longer one is malformed.
constexpr size_t kMaxSignatureLineBytes = 384;

// Longest signature text: the fixed lines and a full file list.
constexpr size_t kMaxSignatureTextBytes =
    (8 + static_cast<size_t>(kMaxSignedFiles)) * kMaxSignatureLineBytes;

// Times are whole seconds since 1970-01-01 UTC, at most the end of year 9999.
constexpr int64_t kMaxSignatureTime = 253402300799;

// Sizes are what a manifest entry can announce (signed 32-bit).
constexpr int64_t kMaxSignedFileSize = 2147483647;

// One served file: its name exactly as version.ini lists it (code page 936
// bytes), its length and its SHA-256.
struct SignedFile {
    int64_t size;
    uint8_t sha256[kDigestBytes];
    char name[kMaxNameBytes];
};

// A parsed signature. About 760 KB: keep it on the heap.
struct ReleaseSignature {
    uint32_t version = 0;               // packed a.b.c of the release
    int64_t signed_at = 0;              // when it was signed
    int64_t expires = 0;                // not valid at or after this time
    uint8_t key[kPublicKeyBytes] = {};  // the public key that signed it
    int64_t manifest_size = 0;          // length of version.ini in bytes
    uint8_t manifest_sha256[kDigestBytes] = {};
    int32_t file_count = 0;                   // valid entries at the front of files
    SignedFile files[kMaxSignedFiles];        // sorted by name, each name once
    uint8_t signature[kSignatureBytes] = {};  // Ed25519 over the signed part
    size_t signed_length = 0;                 // bytes of the text the signature covers
};

// Why a text is not a well-formed signature.
enum class SignatureParse {
    Ok,
    TooLong,        // over kMaxSignatureTextBytes, or a line over its limit
    BadHeader,      // not a release signature of a layout this build reads
    BadLine,        // a field missing, repeated, out of order, or not of its form
    TooManyFiles,   // more than kMaxSignedFiles
    DuplicateName,  // a file listed twice
};

// Parses text (length bytes; NUL bytes are malformed) into *out. Lines end
// with LF; fields come in the order the writer writes them, each of its form
// and within its limit; the signature line is the last and covers every byte
// before it. Anything else is refused with the first problem found.
SignatureParse ParseReleaseSignature(const char* text, size_t length, ReleaseSignature* out);

// A short English text for a parse result, for logs and message boxes.
const char* DescribeSignatureParse(SignatureParse result);

// Writes the signed part of *signature (every line but the last) into out
// (capacity bytes), files in the order given. Returns its length, or 0 when
// it would not fit or a field is outside its limit.
size_t FormatSignedPart(const ReleaseSignature& signature, char* out, size_t capacity);

// Appends the signature line for signature->signature at out + length.
// Returns the new length, or 0 when it would not fit.
size_t AppendSignatureLine(const ReleaseSignature& signature, char* out, size_t length,
                           size_t capacity);

// The signed file of that name, or nullptr (binary search: files are sorted).
const SignedFile* FindSignedFile(const ReleaseSignature& signature, const char* name);

// Lower-case hexadecimal of size bytes into out (2 * size + 1 bytes).
void HexText(const uint8_t* data, size_t size, char* out);

// Exactly 2 * size lower-case hexadecimal digits into out; false otherwise.
bool ParseHex(const char* text, size_t text_length, uint8_t* out, size_t size);

}  // namespace engine
