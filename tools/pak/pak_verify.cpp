// Reads an archive's header, index and names as stored (no reordering) and
// checks every rule of the layout.
#include "tools/pak/pak_verify.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "engine/pack_file.h"
#include "platform/random_access_file.h"
#include "platform/system_error.h"
#include "tools/common/console_text.h"

namespace pak {

namespace {

// Counts every problem but prints only the first kMaxShownProblems, one per line; VerifyArchive
// then prints how many more there were.
class Report {
public:
    explicit Report(std::FILE* out) : out_(out) {}
    void Problem(const char* format, ...) {
        // The count rises even when the line is not printed, so the total stays exact.
        if (++problems_ > kMaxShownProblems) return;
        va_list args;
        va_start(args, format);
        std::vfprintf(out_, format, args);
        va_end(args);
        std::fputc('\n', out_);
    }
    int problems() const { return problems_; }

private:
    std::FILE* out_;
    int problems_ = 0;
};

// The checks that decide whether the tables can be read at all.
bool CheckHeader(const engine::PackHeader& header, uint64_t size, Report* report) {
    // Each check here ends the verification when it fails, except the names placement, because the
    // later reads depend on the count and offsets being in range.
    if (std::memcmp(header.magic, "PACK", 4) != 0) {
        report->Problem("does not start with PACK");
        return false;
    }
    const uint64_t count = header.count;
    // The count is bounded first so the products below stay small, and they are taken in 64 bits,
    // so an offset plus a table cannot wrap around.
    if (count > engine::kMaxPackEntries) {
        report->Problem("counts %llu files, more than the limit of %u",
                        static_cast<unsigned long long>(count), engine::kMaxPackEntries);
        return false;
    }
    // The index must start after the header and end within the file; e.g. with count 2 it needs 2
    // * kPackIndexRecordBytes bytes from index_offset on, all inside size.
    if (header.index_offset < engine::kPackHeaderBytes ||
        header.index_offset + count * engine::kPackIndexRecordBytes > size) {
        report->Problem("index at %u for %llu files lies outside the file of %llu bytes",
                        header.index_offset, static_cast<unsigned long long>(count),
                        static_cast<unsigned long long>(size));
        return false;
    }
    if (header.names_offset + count * engine::kPackNameBytes > size) {
        report->Problem("names table at %u for %llu files lies outside the file of %llu bytes",
                        header.names_offset, static_cast<unsigned long long>(count),
                        static_cast<unsigned long long>(size));
        return false;
    }
    // A names table elsewhere can still be read, so this is reported but the entries are checked
    // anyway.
    if (header.names_offset != header.index_offset + count * engine::kPackIndexRecordBytes) {
        report->Problem("names table at %u, not right after the index (%llu)", header.names_offset,
                        static_cast<unsigned long long>(header.index_offset +
                                                        count * engine::kPackIndexRecordBytes));
    }
    return true;
}

void CheckEntries(const engine::PackHeader& header, const std::vector<uint8_t>& index,
                  const std::vector<uint8_t>& names, Report* report) {
    uint32_t previous_hash = 0;
    for (uint32_t i = 0; i < header.count; ++i) {
        engine::PackIndexRecord record;
        engine::DecodePackIndexRecord(&index[size_t{i} * engine::kPackIndexRecordBytes], &record);
        char name[engine::kPackNameBytes];
        // ScramblePackName turns the stored bytes into the name that every later check reads.
        engine::ScramblePackName(&names[size_t{i} * engine::kPackNameBytes],
                                 reinterpret_cast<uint8_t*>(name));
        // Without a terminator inside kPackNameBytes the name cannot be read as a string, so the
        // entry's other checks are skipped and previous_hash keeps the last checked entry's hash.
        if (std::memchr(name, 0, sizeof name) == nullptr) {
            report->Problem("entry %u: name without terminator", i);
            continue;
        }
        const std::string shown = tools::ForConsole(name);
        // Only the bits in kPackLengthMask are the data length; the rest of size_word is not
        // checked.
        const uint32_t length = record.size_word & engine::kPackLengthMask;
        // The data must lie between the header and the index: offset at least kPackHeaderBytes,
        // offset plus length at most index_offset, summed in 64 bits so it cannot wrap.
        if (record.offset < engine::kPackHeaderBytes ||
            uint64_t{record.offset} + length > header.index_offset) {
            report->Problem(
                "entry %u (%s): data at %u, %u bytes, outside the data area ending at %u", i,
                shown.c_str(), record.offset, length, header.index_offset);
        }
        if (std::strlen(name) > engine::kMaxPackNameChars) {
            report->Problem("entry %u (%s): name longer than %u bytes", i, shown.c_str(),
                            static_cast<unsigned>(engine::kMaxPackNameChars));
        }
        if (record.hash != engine::PackNameHash(name)) {
            report->Problem("entry %u (%s): hash %08X, the name hashes to %08X", i, shown.c_str(),
                            record.hash, engine::PackNameHash(name));
        }
        // Equal hashes pass; e.g. hashes 10, 10, 7: the second entry passes and the third is
        // reported against 10.
        if (i > 0 && record.hash < previous_hash) {
            report->Problem("entry %u (%s): hash %08X below the previous entry's %08X", i,
                            shown.c_str(), record.hash, previous_hash);
        }
        previous_hash = record.hash;
    }
}

}  // namespace

int VerifyArchive(const char* path, std::FILE* out) {
    Report report(out);
    platform::RandomAccessFile file;
    uint64_t size = 0;
    uint8_t bytes[engine::kPackHeaderBytes];
    // Each stage runs only when the one before it succeeded, and a failed stage adds exactly one
    // problem.
    if (!file.Open(path, platform::FileAccess::kRead) || !file.Size(&size)) {
        char text[engine::kMaxSystemTextBytes];
        platform::SystemErrorText(platform::LastErrorCode(), text, sizeof text);
        report.Problem("cannot be read: %s", text);
    } else if (size < engine::kPackHeaderBytes) {
        report.Problem("%llu bytes, shorter than the %u-byte header",
                       static_cast<unsigned long long>(size), engine::kPackHeaderBytes);
    } else if (!file.ReadAt(0, bytes, sizeof bytes)) {
        report.Problem("the header cannot be read");
    } else {
        engine::PackHeader header;
        engine::DecodePackHeader(bytes, &header);
        if (CheckHeader(header, size, &report)) {
            // These sizes come from a count that CheckHeader has bounded, and both tables were
            // shown to lie inside the file.
            std::vector<uint8_t> index(size_t{header.count} * engine::kPackIndexRecordBytes);
            std::vector<uint8_t> names(size_t{header.count} * engine::kPackNameBytes);
            if (!file.ReadAt(header.index_offset, index.data(), index.size()) ||
                !file.ReadAt(header.names_offset, names.data(), names.size())) {
                report.Problem("the index or the names cannot be read");
            } else {
                CheckEntries(header, index, names, &report);
            }
            // Prints only for a clean archive, continuing the line RunPak started, so the output
            // reads "ARCHIVE: N files, no problems".
            if (report.problems() == 0) std::fprintf(out, "%u files, ", header.count);
        }
    }
    // Problems beyond the first kMaxShownProblems were counted but not printed; this line gives
    // how many.
    if (report.problems() > kMaxShownProblems) {
        std::fprintf(out, "... and %d more\n", report.problems() - kMaxShownProblems);
    }
    if (report.problems() == 0) {
        std::fprintf(out, "no problems\n");
    } else {
        std::fprintf(out, "%d problem%s\n", report.problems(), report.problems() == 1 ? "" : "s");
    }
    // Zero means the archive passed every check; RunPak turns any other count into kExitFailed.
    return report.problems();
}

}  // namespace pak
