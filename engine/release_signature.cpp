// Reading and writing the text of version.sig; every field checked against its limit.
#include "engine/release_signature.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "engine/version.h"

namespace engine {
namespace {

// Lower case only, matching ParseHex, so every byte value has one spelling in a signature text.
constexpr char kHexDigits[] = "0123456789abcdef";

// Longest decimal number a field takes: 19 digits fit int64_t.
constexpr size_t kMaxDecimalDigits = 19;

// One line of the text, without its LF.
struct Line {
    // Points into the whole text; the line is not NUL-terminated.
    const char* text;
    size_t length;
};

// TooLong: no LF within kMaxSignatureLineBytes bytes; Unterminated: the text ends, short of that,
// without an LF.
enum class LineState { Line, End, TooLong, Unterminated };

// Walks the text line by line; every line must end with LF.
class LineReader {
public:
    LineReader(const char* text, size_t length) : text_(text), length_(length) {}

    LineState Next(Line* line) {
        if (position_ >= length_) return LineState::End;
        const size_t left = length_ - position_;
        // The LF must lie within the first kMaxSignatureLineBytes bytes, so a line's content is at
        // most one byte shorter. When exactly that many bytes remain and none is an LF, the result
        // is TooLong, not Unterminated.
        const size_t window = left < kMaxSignatureLineBytes ? left : kMaxSignatureLineBytes;
        const void* end = std::memchr(text_ + position_, '\n', window);
        if (end == nullptr) {
            return window == kMaxSignatureLineBytes ? LineState::TooLong : LineState::Unterminated;
        }
        line->text = text_ + position_;
        line->length = static_cast<size_t>(static_cast<const char*>(end) - line->text);
        // start_ keeps the offset of the line just returned; the parser uses it as the end of the
        // signed part.
        start_ = position_;
        position_ += line->length + 1;
        return LineState::Line;
    }

    size_t LineStart() const { return start_; }
    // True only once the last LF read was the text's final byte.
    bool AtEnd() const { return position_ == length_; }

private:
    const char* text_;
    size_t length_;
    size_t position_ = 0;
    size_t start_ = 0;
};

// A cursor over one line's bytes.
struct Cursor {
    const char* p;
    const char* end;

    bool Literal(const char* word) {
        const size_t n = std::strlen(word);
        // The length check comes first, so memcmp never reads past the line; on a mismatch p stays
        // where it was.
        if (static_cast<size_t>(end - p) < n || std::memcmp(p, word, n) != 0) return false;
        p += n;
        return true;
    }

    // A decimal number without sign or leading zeros (0 itself is "0"),
    // at most max.
    bool Number(int64_t max, int64_t* value) {
        const char* start = p;
        int64_t result = 0;
        while (p < end && *p >= '0' && *p <= '9') {
            if (static_cast<size_t>(p - start) == kMaxDecimalDigits) return false;
            result = result * 10 + (*p - '0');
            ++p;
        }
        // Empty, leading-zero and too-large numbers fail: "0" passes, "007" and an empty field do
        // not. p has already moved on failure, so the line is abandoned, not retried.
        if (p == start || (*start == '0' && p - start > 1) || result > max) return false;
        *value = result;
        return true;
    }

    // Up to the next blank or the end of the line.
    size_t Word() {
        const char* start = p;
        while (p < end && *p != ' ') ++p;
        return static_cast<size_t>(p - start);
    }

    bool AtEnd() const { return p == end; }
};

// Three dot-separated parts, each 0 to 255 without leading zeros, as in "1.2.30".
bool ParseVersionField(Cursor* c, uint32_t* version) {
    int64_t parts[3];
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && !c->Literal(".")) return false;
        if (!c->Number(255, &parts[i])) return false;
    }
    *version = PackVersion(static_cast<uint32_t>(parts[0]), static_cast<uint32_t>(parts[1]),
                           static_cast<uint32_t>(parts[2]));
    return true;
}

bool ParseHexWord(Cursor* c, uint8_t* out, size_t size) {
    const char* start = c->p;
    const size_t length = c->Word();
    // ParseHex requires exactly 2 * size digits: 64 for a key, 128 for a signature.
    return ParseHex(start, length, out, size);
}

// A name as a manifest line can hold it: no blank, '=' or control byte.
bool ParseName(Cursor* c, char (&name)[kMaxNameBytes]) {
    const char* start = c->p;
    const size_t length = static_cast<size_t>(c->end - start);
    // The name takes the rest of the line; length below kMaxNameBytes leaves room for the NUL.
    // byte <= ' ' covers the space, every control byte and NUL; bytes from 0x80 up pass unchanged.
    if (length == 0 || length >= kMaxNameBytes) return false;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char byte = static_cast<unsigned char>(start[i]);
        if (byte <= ' ' || byte == 0x7f || byte == '=') return false;
    }
    std::memcpy(name, start, length);
    name[length] = '\0';
    c->p = c->end;
    return true;
}

// "size hash" as the manifest and file lines have them.
bool ParseSizeAndHash(Cursor* c, int64_t* size, uint8_t (&sha256)[kDigestBytes]) {
    // Exactly one space separates size and digest; the size may be at most kMaxSignedFileSize.
    return c->Number(kMaxSignedFileSize, size) && c->Literal(" ") &&
           ParseHexWord(c, sha256, kDigestBytes);
}

// The fields before the file list, in their order.
enum class Field { Header, Version, Signed, Expires, Key, Manifest, Files };

bool ParseFixedField(Field field, Cursor* c, ReleaseSignature* out) {
    switch (field) {
    case Field::Header:
        // Every fixed line must match its prefix exactly, single spaces around '=' included, and
        // have nothing after its value.
        return c->Literal(kSignatureHeader) && c->AtEnd();
    case Field::Version:
        return c->Literal("version = ") && ParseVersionField(c, &out->version) && c->AtEnd();
    case Field::Signed:
        return c->Literal("signed = ") && c->Number(kMaxSignatureTime, &out->signed_at) &&
               c->AtEnd();
    case Field::Expires:
        return c->Literal("expires = ") && c->Number(kMaxSignatureTime, &out->expires) &&
               c->AtEnd();
    case Field::Key:
        return c->Literal("key = ") && ParseHexWord(c, out->key, kPublicKeyBytes) && c->AtEnd();
    case Field::Manifest:
        return c->Literal("manifest = ") &&
               ParseSizeAndHash(c, &out->manifest_size, out->manifest_sha256) && c->AtEnd();
    // ParseReleaseSignature parses file lines itself and calls this only while field is not Files.
    case Field::Files:
        return false;
    }
    return false;
}

}  // namespace

void HexText(const uint8_t* data, size_t size, char* out) {
    for (size_t i = 0; i < size; ++i) {
        // Each byte becomes its high nibble then its low nibble, so 0xa5 gives "a5"; out needs 2 *
        // size + 1 bytes.
        out[2 * i] = kHexDigits[data[i] >> 4];
        out[2 * i + 1] = kHexDigits[data[i] & 15];
    }
    out[2 * size] = '\0';
}

bool ParseHex(const char* text, size_t text_length, uint8_t* out, size_t size) {
    // The text must be exactly 2 * size lower-case digits; on false, out may already hold some
    // decoded bytes.
    if (text_length != 2 * size) return false;
    for (size_t i = 0; i < text_length; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        if (i % 2 == 0) {
            // An even index sets the high nibble and an odd one ORs in the low: "a5" gives 0xa0,
            // then 0xa5.
            out[i / 2] = static_cast<uint8_t>(digit << 4);
        } else {
            out[i / 2] = static_cast<uint8_t>(out[i / 2] | digit);
        }
    }
    return true;
}

SignatureParse ParseReleaseSignature(const char* text, size_t length, ReleaseSignature* out) {
    // Reset first, so a failed parse leaves no file count or signed length from an earlier text.
    out->file_count = 0;
    out->signed_length = 0;
    if (length > kMaxSignatureTextBytes) return SignatureParse::TooLong;
    // A NUL anywhere makes the whole text BadLine before any line is read.
    if (std::memchr(text, '\0', length) != nullptr) return SignatureParse::BadLine;
    LineReader reader(text, length);
    Field field = Field::Header;
    Line line;
    LineState state;
    // The fixed fields take one line each, in Field order; once Manifest is read, field is Files
    // and every later line is a file line until the signature line.
    while ((state = reader.Next(&line)) == LineState::Line) {
        Cursor c{line.text, line.text + line.length};
        if (field != Field::Files) {
            if (!ParseFixedField(field, &c, out)) {
                return field == Field::Header ? SignatureParse::BadHeader : SignatureParse::BadLine;
            }
            field = static_cast<Field>(static_cast<int>(field) + 1);
            continue;
        }
        if (c.Literal("signature = ")) {
            if (!ParseHexWord(&c, out->signature, kSignatureBytes) || !c.AtEnd() ||
                !reader.AtEnd()) {
                return SignatureParse::BadLine;
            }
            // The signed part is every byte before "signature = ", the preceding LF included;
            // CheckReleaseSignature verifies exactly this length.
            out->signed_length = reader.LineStart();
            return SignatureParse::Ok;
        }
        // Checked before files[file_count] is touched, so the array is never written past its end.
        if (out->file_count == kMaxSignedFiles) return SignatureParse::TooManyFiles;
        SignedFile& file = out->files[out->file_count];
        if (!c.Literal("file = ") || !ParseSizeAndHash(&c, &file.size, file.sha256) ||
            !c.Literal(" ") || !ParseName(&c, file.name)) {
            return SignatureParse::BadLine;
        }
        // Names must rise strictly by strcmp: "a" then "b" passes, "b" then "a" is BadLine, "a"
        // twice is DuplicateName. FindSignedFile's binary search depends on this order.
        if (out->file_count > 0) {
            const int order = std::strcmp(out->files[out->file_count - 1].name, file.name);
            if (order == 0) return SignatureParse::DuplicateName;
            if (order > 0) return SignatureParse::BadLine;  // names come sorted
        }
        ++out->file_count;
    }
    // state is now End or Unterminated: an empty text gives BadHeader, a text that stops anywhere
    // after its header line gives BadLine.
    if (state == LineState::TooLong) return SignatureParse::TooLong;
    // The text ended before its signature line, or in a line without its LF.
    return field == Field::Header ? SignatureParse::BadHeader : SignatureParse::BadLine;
}

const char* DescribeSignatureParse(SignatureParse result) {
    switch (result) {
    case SignatureParse::Ok:
        return "well formed";
    case SignatureParse::TooLong:
        return "longer than a release signature can be";
    case SignatureParse::BadHeader:
        return "not a release signature";
    case SignatureParse::BadLine:
        return "a line is missing, misplaced or malformed";
    case SignatureParse::TooManyFiles:
        return "lists more files than a manifest can";
    case SignatureParse::DuplicateName:
        return "lists a file twice";
    }
    return "malformed";
}

size_t FormatSignedPart(const ReleaseSignature& signature, char* out, size_t capacity) {
    char version[kVersionTextBytes];
    char key[2 * kPublicKeyBytes + 1];
    char digest[2 * kDigestBytes + 1];
    // The numeric fields are checked against the parser's limits first; outside them nothing is
    // formatted and the result is 0.
    if (signature.signed_at < 0 || signature.signed_at > kMaxSignatureTime ||
        signature.expires < 0 || signature.expires > kMaxSignatureTime ||
        signature.manifest_size < 0 || signature.manifest_size > kMaxSignedFileSize ||
        signature.file_count < 0 || signature.file_count > kMaxSignedFiles) {
        return 0;
    }
    HexText(signature.key, kPublicKeyBytes, key);
    HexText(signature.manifest_sha256, kDigestBytes, digest);
    // The layout matches ParseFixedField line for line: each field's prefix, one space on each
    // side of '=', LF endings.
    int written =
        std::snprintf(out, capacity,
                      "%s\nversion = %s\nsigned = %" PRId64 "\nexpires = %" PRId64
                      "\nkey = %s\nmanifest = "
                      "%" PRId64 " %s\n",
                      kSignatureHeader, FormatVersion(signature.version, version, sizeof version),
                      signature.signed_at, signature.expires, key, signature.manifest_size, digest);
    if (written < 0 || static_cast<size_t>(written) >= capacity) return 0;
    size_t length = static_cast<size_t>(written);
    for (int32_t i = 0; i < signature.file_count; ++i) {
        const SignedFile& file = signature.files[i];
        if (file.size < 0 || file.size > kMaxSignedFileSize) return 0;
        HexText(file.sha256, kDigestBytes, digest);
        written = std::snprintf(out + length, capacity - length, "file = %" PRId64 " %s %s\n",
                                file.size, digest, file.name);
        // A file line that does not fit in full gives 0, never a truncated text; file names are
        // written as they stand.
        if (written < 0 || static_cast<size_t>(written) >= capacity - length) return 0;
        length += static_cast<size_t>(written);
    }
    return length;
}

size_t AppendSignatureLine(const ReleaseSignature& signature, char* out, size_t length,
                           size_t capacity) {
    char hex[2 * kSignatureBytes + 1];
    HexText(signature.signature, kSignatureBytes, hex);
    // Guards the subtraction below: with length >= capacity, capacity - length would wrap around
    // as size_t.
    if (length >= capacity) return 0;
    const int written = std::snprintf(out + length, capacity - length, "signature = %s\n", hex);
    if (written < 0 || static_cast<size_t>(written) >= capacity - length) return 0;
    return length + static_cast<size_t>(written);
}

const SignedFile* FindSignedFile(const ReleaseSignature& signature, const char* name) {
    int32_t low = 0;
    int32_t high = signature.file_count;
    while (low < high) {
        // Written as low + (high - low) / 2 to stay within int32_t. Five files searched for
        // files[3]: middle 2 is lower, so low 3; middle 4 is higher, so high 4; middle 3 matches.
        const int32_t middle = low + (high - low) / 2;
        const int order = std::strcmp(signature.files[middle].name, name);
        if (order == 0) return &signature.files[middle];
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return nullptr;
}

}  // namespace engine
