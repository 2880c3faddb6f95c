// The commands behind the pak tool's command line.
#include "tools/pak/pak_commands.h"

#include <cstring>
#include <memory>
#include <vector>

#include "engine/pack_file.h"
#include "platform/file_ops.h"
#include "platform/file_system.h"
#include "platform/system_error.h"
#include "tools/common/console_text.h"
#include "tools/common/folder_tree.h"
#include "tools/pak/archive_name.h"
#include "tools/pak/console_sink.h"
#include "tools/pak/pak_verify.h"

namespace pak {

namespace {

// Printed to the error stream, with exit code kExitUsage, whenever RunPak gets an unknown command
// or the wrong number of arguments.
const char kUsage[] =
    "usage:\n"
    "  pak create ARCHIVE FOLDER   store every file below FOLDER in a new ARCHIVE\n"
    "  pak list ARCHIVE            show every entry: hash, offset, length, name\n"
    "  pak extract ARCHIVE FOLDER  write every entry as a file below FOLDER\n"
    "  pak merge TARGET SOURCE     add every file of SOURCE to TARGET (created when missing)\n"
    "  pak verify ARCHIVE          check header, offsets, lengths, names and order\n";

// Lets File close its stream on every return path; Extract releases it instead, so it can check
// what fclose returns.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Paths of the regular files below folder, relative to it, sorted bytewise.
bool ListFilesBelow(const std::string& folder, std::vector<std::string>* files) {
    std::vector<tools::TreeItem> items;
    std::string error;
    // ListTree's error text is dropped; the caller only reports that listing failed. Folders are
    // left out, so only file paths reach the result.
    if (!tools::ListTree(folder, &items, &error)) return false;
    files->clear();
    for (const tools::TreeItem& item : items) {
        if (!item.is_directory) files->push_back(item.path);
    }
    return true;
}

// Holds the two output streams and a sink that sends PackFile's messages to err, each on one line.
class Command {
public:
    Command(std::FILE* out, std::FILE* err) : out_(out), err_(err), sink_(err) {}

    int Create(const char* archive, const char* folder);
    int List(const char* archive);
    int Extract(const char* archive, const char* folder);
    int Merge(const char* target, const char* source);

private:
    // Returns kExitFailed so that callers can end with return Error(...).
    int Error(const char* subject, const char* problem) {
        std::fprintf(err_, "pak: %s: %s\n", subject, problem);
        return kExitFailed;
    }
    int OpenFailed(const char* path, const engine::PackFile& pack);
    bool OpenExisting(engine::PackFile* pack, const char* path);
    bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* data);

    std::FILE* out_;
    std::FILE* err_;
    ConsoleSink sink_;
};

// Only the two results that come from a failing system open or read get the system's text for
// pack.last_error() appended in parentheses; every other result is described alone.
int Command::OpenFailed(const char* path, const engine::PackFile& pack) {
    std::string problem = engine::DescribePackOpenResult(pack.open_result());
    if (pack.open_result() == engine::PackOpenResult::kCannotOpen ||
        pack.open_result() == engine::PackOpenResult::kReadFailed) {
        char text[engine::kMaxSystemTextBytes];
        platform::SystemErrorText(pack.last_error(), text, sizeof text);
        problem = problem + " (" + text + ")";
    }
    return Error(path, problem.c_str());
}

bool Command::OpenExisting(engine::PackFile* pack, const char* path) {
    // A missing path gets its own plain message before OpenForReading is tried.
    if (platform::QueryPathType(path) == platform::PathType::Missing) {
        Error(path, "no such archive");
        return false;
    }
    if (!pack->OpenForReading(path)) {
        OpenFailed(path, *pack);
        return false;
    }
    return true;
}

// Reads at most one byte more than an entry can hold, to tell a file that
// is too large.
bool Command::ReadWholeFile(const std::string& path, std::vector<uint8_t>* data) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        Error(path.c_str(), "cannot be read");
        return false;
    }
    // A file exactly kMaxPackDataBytes long fills all but the last byte and passes; one byte
    // longer fills the buffer and is refused. The vector is reused across files, so this also
    // replaces the size left by the previous one.
    data->resize(size_t{engine::kMaxPackDataBytes} + 1);
    size_t got = std::fread(data->data(), 1, data->size(), file.get());
    // A short count from fread only means end of file; ferror is what tells a failed read apart.
    if (std::ferror(file.get())) {
        Error(path.c_str(), "cannot be read");
        return false;
    }
    if (got > engine::kMaxPackDataBytes) {
        Error(path.c_str(), "larger than the 16,777,215 bytes an entry can hold");
        return false;
    }
    data->resize(got);
    return true;
}

int Command::Create(const char* archive, const char* folder) {
    // An existing archive is never written to here; adding to one is what merge does.
    if (platform::QueryPathType(archive) != platform::PathType::Missing) {
        return Error(archive, "already exists; choose a new archive name");
    }
    std::vector<std::string> files;
    if (!ListFilesBelow(folder, &files)) return Error(folder, "cannot list every folder below it");

    // Every name is checked before the archive is created, so a bad one
    // leaves nothing behind.
    std::vector<std::string> names(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        if (!NativeToArchiveName(files[i], &names[i])) {
            return Error(files[i].c_str(), "the name has no form in code page 936");
        }
        if (names[i].size() > engine::kMaxPackNameChars) {
            return Error(files[i].c_str(), "the name is longer than 78 bytes in code page 936");
        }
    }
    engine::PackFile pack(sink_);
    if (!pack.Open(archive)) return OpenFailed(archive, pack);
    std::vector<uint8_t> data;
    bool ok = true;
    for (size_t i = 0; i < files.size() && ok; ++i) {
        ok = ReadWholeFile(std::string(folder) + "/" + files[i], &data) &&
             pack.add_data(names[i].c_str(), data.data(), static_cast<uint32_t>(data.size()), 0,
                           static_cast<uint32_t>(data.size()));
    }
    // Close comes first in the expression, so it runs even after a failed read or add, and the
    // archive is closed before std::remove deletes it.
    ok = pack.Close() && ok;
    if (!ok) {
        std::remove(archive);
        return Error(archive, "not created");
    }
    std::fprintf(out_, "%s: %zu files stored\n", archive, files.size());
    return kExitOk;
}

int Command::List(const char* archive) {
    engine::PackFile pack(sink_);
    if (!OpenExisting(&pack, archive)) return kExitFailed;
    const std::vector<engine::PackEntry>& entries = pack.Entries();
    // The index offset is shown as the end of the data area, the same bound pak verify checks each
    // entry's data against.
    std::fprintf(out_, "%s: %zu files, data area ends at %u\n", archive, entries.size(),
                 pack.header().index_offset);
    std::fprintf(out_, "hash     offset     length   name\n");
    for (const engine::PackEntry& entry : entries) {
        std::fprintf(out_, "%08X %-10u %-8u %s\n", entry.record.hash, entry.record.offset,
                     engine::PackEntryLength(entry), tools::ForConsole(entry.name).c_str());
    }
    return kExitOk;
}

int Command::Extract(const char* archive, const char* folder) {
    engine::PackFile pack(sink_);
    if (!OpenExisting(&pack, archive)) return kExitFailed;
    int result = kExitOk;
    size_t written = 0;
    std::vector<uint8_t> data;
    // A bad entry is reported and skipped while the rest are still written; once any entry fails,
    // result stays kExitFailed.
    for (const engine::PackEntry& entry : pack.Entries()) {
        const std::string shown = tools::ForConsole(entry.name);
        std::string local;
        // The name is checked as stored, before it is converted to a local path.
        if (!IsSafeArchiveName(entry.name)) {
            result = Error(shown.c_str(), "skipped: not a path below the folder");
            continue;
        }
        if (!tools::ManifestToLocalPath(entry.name, &local)) {
            result = Error(shown.c_str(), "skipped: the name has no form on this system");
            continue;
        }
        const std::string path = std::string(folder) + "/" + local;
        // Sized to the entry's length so ReadEntry can fill it directly; the buffer is reused from
        // entry to entry.
        data.resize(engine::PackEntryLength(entry));
        if (!pack.ReadEntry(entry, data.data())) {
            result = Error(shown.c_str(), "cannot be read from the archive");
            continue;
        }
        File file(platform::CreateParentFolders(path.c_str()) ? std::fopen(path.c_str(), "wb")
                                                              : nullptr);
        bool stored = file && std::fwrite(data.data(), 1, data.size(), file.get()) == data.size();
        // file is tested before release, so a failed fopen skips fclose; release hands the stream
        // to fclose so the File does not close it again, and a failed close marks the entry
        // unwritten.
        stored = file && std::fclose(file.release()) == 0 && stored;
        if (!stored) {
            result = Error(path.c_str(), "cannot be written");
            continue;
        }
        ++written;
    }
    std::fprintf(out_, "%s: %zu of %zu files written below %s\n", archive, written,
                 pack.Entries().size(), folder);
    return result;
}

// The source is opened for reading only; Open on the target creates it when it is missing, as in
// Create.
int Command::Merge(const char* target, const char* source) {
    engine::PackFile from(sink_);
    if (!OpenExisting(&from, source)) return kExitFailed;
    engine::PackFile into(sink_);
    if (!into.Open(target)) return OpenFailed(target, into);
    bool merged = into.MergeFrom(from);
    // Close runs whether or not the merge succeeded; the message names the failed step, and names
    // the save when both failed.
    bool saved = into.Close();
    if (!merged || !saved)
        return Error(target, saved ? "merge failed" : "the index could not be saved");
    // Reopened for reading so that the total in the summary comes from the saved index.
    into.OpenForReading(target);
    std::fprintf(out_, "%s: %zu files merged from %s, %zu files in all\n", target,
                 from.Entries().size(), source, into.Entries().size());
    return kExitOk;
}

}  // namespace

bool IsSafeArchiveName(const std::string& name) {
    if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
    size_t part_start = 0;
    // The scan runs one past the end, where a separator is assumed, so the last part is checked
    // like the others; e.g. "a\.." fails at i = 4, while "a..b" and "..." pass because only a part
    // that is exactly ".." is refused.
    for (size_t i = 0; i <= name.size(); ++i) {
        const unsigned char c = i < name.size() ? static_cast<unsigned char>(name[i]) : '\\';
        // Bytes are compared unsigned, so code page 936 bytes of 0x80 and above pass; control
        // bytes and ':' fail wherever they appear.
        if (c < 0x20 || c == ':') return false;
        if (c != '\\' && c != '/') continue;
        // Bytes are scanned one by one: a second byte that looks like '\'
        // can only split a part in two, never hide a real "..".
        if (name.compare(part_start, i - part_start, "..") == 0) return false;
        part_start = i + 1;
    }
    return true;
}

int RunPak(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    const std::string command = argc > 1 ? argv[1] : "";
    Command run(out, err);
    // Each command needs its exact argument count; extra or missing arguments print the usage
    // text.
    if (command == "create" && argc == 4) return run.Create(argv[2], argv[3]);
    if (command == "list" && argc == 3) return run.List(argv[2]);
    if (command == "extract" && argc == 4) return run.Extract(argv[2], argv[3]);
    if (command == "merge" && argc == 4) return run.Merge(argv[2], argv[3]);
    if (command == "verify" && argc == 3) {
        // The archive name starts the line that VerifyArchive finishes with its summary, e.g.
        // "a.pak: 3 files, no problems".
        std::fprintf(out, "%s: ", argv[2]);
        return VerifyArchive(argv[2], out) == 0 ? kExitOk : kExitFailed;
    }
    std::fputs(kUsage, err);
    return kExitUsage;
}

}  // namespace pak
