// Reading and writing "version.ini": a header line "version = a.b.c", then one
// line per entry, "name = Keyword(a.b.c, size, done, crc)".
#include "engine/manifest.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "engine/version.h"
#include "platform/file_attributes.h"

namespace engine {

namespace {

const char* const kKeywords[kActionKindCount] = {
    "Complete", "ExecuteExit", "ReplaceSelf", "Execute",  "Replace",
    "Merge",    "CheckCRC",    "Remove",      "DownLoad",
};

// The C library's white space: what a blank in a scanf format skips.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Scans one line, [p, end), with the conventions of scanf: a blank in the
// pattern skips any white space, numbers may be signed, %x takes "0x". No
// field ever reaches past the line.
class LineScanner {
public:
    LineScanner(const char* p, const char* end) : p_(p), end_(end) {}

    void SkipBlanks() {
        while (p_ < end_ && IsBlank(*p_)) ++p_;
    }

    bool AtEnd() const { return p_ == end_; }

    bool Literal(char c) {
        if (p_ == end_ || *p_ != c) return false;
        ++p_;
        return true;
    }

    bool Literal(const char* text) {
        for (; *text != 0; ++text) {
            if (*text == ' ') {
                SkipBlanks();
            } else if (!Literal(*text)) {
                return false;
            }
        }
        return true;
    }

    // Like %[^stops]: one or more characters up to one of stops.
    bool Span(const char* stops, const char** start, size_t* length) {
        const char* begin = p_;
        while (p_ < end_ && std::strchr(stops, *p_) == nullptr) ++p_;
        *start = begin;
        *length = static_cast<size_t>(p_ - begin);
        return *length > 0;
    }

    // Like %d and %x. Digits beyond the range wrap modulo 2^32.
    bool Number(int base, uint32_t* value) {
        SkipBlanks();
        bool negative = false;
        if (p_ < end_ && (*p_ == '+' || *p_ == '-')) negative = *p_++ == '-';
        if (base == 16 && end_ - p_ >= 3 && p_[0] == '0' && (p_[1] | 0x20) == 'x' &&
            Digit(p_[2], base) >= 0) {
            p_ += 2;
        }
        if (p_ == end_ || Digit(*p_, base) < 0) return false;
        uint32_t result = 0;
        for (int d; p_ < end_ && (d = Digit(*p_, base)) >= 0; ++p_) {
            result = result * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
        }
        *value = negative ? 0u - result : result;
        return true;
    }

private:
    static int Digit(char c, int base) {
        if (c >= '0' && c <= '9') return c - '0';
        if (base == 16 && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
        return -1;
    }

    const char* p_;
    const char* end_;
};

// "version = %d.%d.%d"; parts that do not match stay 0. *whole tells whether
// the line held all three parts and nothing after them.
uint32_t ParseHeader(const char* text, const char* line_end, bool* whole) {
    LineScanner scan(text, line_end);
    uint32_t parts[3] = {0, 0, 0};
    int read = 0;
    if (scan.Literal("version = ")) {
        for (int i = 0; i < 3; ++i) {
            if ((i > 0 && !scan.Literal('.')) || !scan.Number(10, &parts[i])) break;
            ++read;
        }
    }
    scan.SkipBlanks();
    *whole = read == 3 && scan.AtEnd();
    return PackVersion(parts[0], parts[1], parts[2]);
}

// kEntry: the line gave an entry; *whole of ParseEntry then says whether the
// line also ended as an entry ends, with ")" and nothing but blanks after it.
enum class LineResult { kSkipped, kEntry, kUnknownKeyword };

// " %[^= ] = %[^(](%d.%d.%d, %d, %d, %x)": a line with fewer than name,
// keyword and the three version parts is skipped, as is one whose name does
// not fit the name field.
LineResult ParseEntry(const char* line, const char* line_end, ManifestEntry* entry, bool* whole) {
    LineScanner scan(line, line_end);
    const char* name;
    size_t name_length;
    const char* keyword;
    size_t keyword_length;
    scan.SkipBlanks();
    if (!scan.Span("= ", &name, &name_length) || !scan.Literal(" = ") ||
        !scan.Span("(", &keyword, &keyword_length) || !scan.Literal('(')) {
        return LineResult::kSkipped;
    }
    uint32_t parts[3];
    if (!scan.Number(10, &parts[0]) || !scan.Literal('.') || !scan.Number(10, &parts[1]) ||
        !scan.Literal('.') || !scan.Number(10, &parts[2])) {
        return LineResult::kSkipped;
    }
    if (name_length >= kMaxNameBytes) return LineResult::kSkipped;

    int32_t action = -1;
    for (int32_t i = 0; i < kActionKindCount && keyword_length <= kMaxKeywordChars; ++i) {
        if (std::strlen(kKeywords[i]) == keyword_length &&
            std::memcmp(kKeywords[i], keyword, keyword_length) == 0) {
            action = i;
            break;
        }
    }
    if (action < 0) return LineResult::kUnknownKeyword;

    entry->action = static_cast<ActionKind>(action);
    entry->version = PackVersion(parts[0], parts[1], parts[2]);
    uint32_t numbers[3] = {0, 0, 0};  // size, done, crc: 0 when missing
    bool numbers_whole = true;
    for (int i = 0; i < 3; ++i) {
        if (!scan.Literal(", ")) break;
        if (!scan.Number(i < 2 ? 10 : 16, &numbers[i])) {
            numbers_whole = false;
            break;
        }
    }
    scan.SkipBlanks();
    bool closed = scan.Literal(')');
    scan.SkipBlanks();
    *whole = numbers_whole && closed && scan.AtEnd();
    entry->size = static_cast<int32_t>(numbers[0]);
    entry->done = static_cast<int32_t>(numbers[1]);
    entry->crc = numbers[2];
    std::memcpy(entry->name, name, name_length);
    entry->name[name_length] = 0;
    return LineResult::kEntry;
}

const char* FindLineFeed(const char* p, const char* end) {
    const void* lf = std::memchr(p, '\n', static_cast<size_t>(end - p));
    return lf != nullptr ? static_cast<const char*>(lf) : end;
}

// Formatting for the writer, into a buffer that is flushed in large pieces.
class ManifestPrinter {
public:
    explicit ManifestPrinter(std::FILE* file) : file_(file) {}

    void Text(const char* text, size_t length) {
        while (length > 0) {
            if (used_ == sizeof buffer_) Flush();
            size_t n = sizeof buffer_ - used_;
            if (n > length) n = length;
            std::memcpy(buffer_ + used_, text, n);
            used_ += n;
            text += n;
            length -= n;
        }
    }
    void Text(const char* text) { Text(text, std::strlen(text)); }

    void Unsigned(uint32_t value, uint32_t base) {
        char digits[10];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0);
        char out[10];
        for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
        Text(out, static_cast<size_t>(n));
    }

    void Signed(int32_t value) {
        if (value < 0) Text("-", 1);
        Unsigned(value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value), 10);
    }

    void Version(uint32_t v) {
        Unsigned(VersionMajor(v), 10);
        Text(".", 1);
        Unsigned(VersionMinor(v), 10);
        Text(".", 1);
        Unsigned(VersionPatch(v), 10);
    }

    // False when any write failed.
    bool Flush() {
        if (used_ > 0 && std::fwrite(buffer_, 1, used_, file_) != used_) ok_ = false;
        used_ = 0;
        return ok_;
    }

private:
    std::FILE* file_;
    char buffer_[8192];
    size_t used_ = 0;
    bool ok_ = true;
};

}  // namespace

const char* ActionKeyword(int32_t action) {
    return action >= 0 && action < kActionKindCount ? kKeywords[action] : nullptr;
}

bool ActionFromNumber(int32_t number, ActionKind* action) {
    if (number < 0 || number >= kActionKindCount) return false;
    *action = static_cast<ActionKind>(number);
    return true;
}

namespace {

// A line is blank when it holds nothing but white space.
bool IsBlankLine(const char* p, const char* end) {
    for (; p < end; ++p) {
        if (!IsBlank(*p)) return false;
    }
    return true;
}

// Notes the first fault only; the line's text without its line ends.
void NoteFault(ManifestCheck* check, ManifestFault fault, int32_t line, const char* p,
               const char* end) {
    if (check == nullptr || check->fault != ManifestFault::None) return;
    check->fault = fault;
    check->line = line;
    while (p < end && (*p == '\n' || *p == '\r')) ++p;
    while (end > p && (end[-1] == '\n' || end[-1] == '\r')) --end;
    size_t n = static_cast<size_t>(end - p);
    if (n > kMaxCheckLineBytes - 1) n = kMaxCheckLineBytes - 1;
    std::memcpy(check->text, p, n);
    check->text[n] = 0;
}

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

}  // namespace

bool ParseManifest(const char* text, size_t length, WorkList* list, ManifestCheck* check) {
    if (check != nullptr) *check = ManifestCheck();
    list->version = 0;
    list->count = 0;
    list->overflowed = false;
    const void* nul = std::memchr(text, 0, length);
    if (nul != nullptr) length = static_cast<size_t>(static_cast<const char*>(nul) - text);
    if (length >= 3 && std::memcmp(text, kByteOrderMark, 3) == 0) {
        // Editors on Windows put it before the header when saving as UTF-8.
        text += 3;
        length -= 3;
    }
    if (length > kMaxManifestFileBytes) {
        // Only whole lines of the allowed part are parsed: a cut line could
        // name another file or carry another number.
        list->overflowed = true;
        length = kMaxManifestFileBytes;
        while (length > 0 && text[length - 1] != '\n') --length;
    }
    if (length == 0) {
        NoteFault(check, ManifestFault::NoHeader, 1, text, text);
        return true;
    }

    const char* end = text + length;
    // The first line is the header whatever it holds; entries start at the
    // first line feed after the first character.
    const char* p = FindLineFeed(text + 1, end);
    bool header_whole = false;
    list->version = ParseHeader(text, p, &header_whole);
    if (!header_whole) NoteFault(check, ManifestFault::NoHeader, 1, text, p);
    int32_t line = 1;
    while (p < end) {
        const char* line_end = FindLineFeed(p + 1, end);
        ++line;
        ManifestEntry entry;
        bool whole = false;
        LineResult result = ParseEntry(p, line_end, &entry, &whole);
        if (result == LineResult::kUnknownKeyword) {
            NoteFault(check, ManifestFault::UnknownKeyword, line, p, line_end);
            return false;
        }
        if (result == LineResult::kEntry) {
            if (!whole) NoteFault(check, ManifestFault::UnreadableLine, line, p, line_end);
            if (list->count == kMaxEntries) {
                list->overflowed = true;
                NoteFault(check, ManifestFault::TooLong, line, p, line_end);
                return true;
            }
            list->entries[list->count++] = entry;
        } else if (!IsBlankLine(p, line_end)) {
            NoteFault(check, ManifestFault::UnreadableLine, line, p, line_end);
        }
        p = line_end;
    }
    if (list->overflowed) NoteFault(check, ManifestFault::TooLong, line, end, end);
    return true;
}

bool ParseManifest(const char* text, WorkList* list, ManifestCheck* check) {
    return ParseManifest(text, strnlen(text, kMaxManifestFileBytes + 1), list, check);
}

bool LoadManifest(const char* path, WorkList* list, ManifestCheck* check) {
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return false;
    // One byte more than the limit tells a longer file from one that fits.
    std::unique_ptr<char[]> text(new (std::nothrow) char[kMaxManifestFileBytes + 1]);
    if (!text) {
        std::fclose(file);
        return false;
    }
    size_t got = std::fread(text.get(), 1, kMaxManifestFileBytes + 1, file);
    std::fclose(file);
    return ParseManifest(text.get(), got, list, check);
}

void MergeRemote(WorkList* work, WorkList* remote) {
    for (int32_t i = 0; i < work->count; ++i) {
        ManifestEntry& w = work->entries[i];
        for (int32_t j = 0; j < remote->count; ++j) {
            ManifestEntry& r = remote->entries[j];
            if (w.action != r.action || std::strcmp(w.name, r.name) != 0) continue;
            // Progress is kept only for the same file: equal, non-zero
            // crcs. Without a crc a partial download of the old file would
            // become the start of the new one and mixed bytes installed.
            if (w.crc == r.crc && r.crc != 0) {
                w.version = r.version;
            } else {
                w = r;
            }
            std::memset(&r, 0, sizeof r);
        }
    }
    for (int32_t j = 0; j < remote->count; ++j) {
        const ManifestEntry& r = remote->entries[j];
        if (r.version <= work->version && r.action != ActionKind::CheckCRC) continue;
        if (work->count == kMaxEntries) {
            work->overflowed = true;
            break;
        }
        work->entries[work->count++] = r;
    }
    if (remote->overflowed) work->overflowed = true;
}

bool WriteManifest(const WorkList& list, const char* path) {
    platform::MakeWritable(path);
    std::FILE* file = std::fopen(path, "w+");
    if (file == nullptr) return false;

    ManifestPrinter out(file);
    out.Text("version = ");
    out.Version(list.version);
    out.Text("\n");
    int32_t count = list.count < kMaxEntries ? list.count : kMaxEntries;
    for (int32_t i = 0; i < count; ++i) {
        const ManifestEntry& e = list.entries[i];
        const char* keyword = ActionKeyword(static_cast<int32_t>(e.action));
        if (e.action == ActionKind::Complete || keyword == nullptr) continue;
        out.Text(e.name, strnlen(e.name, kMaxNameBytes - 1));
        out.Text(" = ");
        out.Text(keyword);
        out.Text("(");
        out.Version(e.version);
        out.Text(", ");
        out.Signed(e.size);
        out.Text(", ");
        out.Signed(e.done);
        out.Text(", ");
        out.Unsigned(e.crc, 16);
        out.Text(")\n");
    }
    bool written = out.Flush();
    // A full disk shows up at the latest when the last buffer is flushed.
    bool closed = std::fclose(file) == 0;
    return written && closed;
}

}  // namespace engine
