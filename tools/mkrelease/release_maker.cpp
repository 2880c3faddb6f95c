// Making a release: compare, copy with CRC, pack, merge, write version.ini.
#include "tools/mkrelease/release_maker.h"

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "engine/crc32.h"
#include "engine/manifest.h"
#include "engine/message_sink.h"
#include "engine/pack_file.h"
#include "engine/version.h"
#include "tools/common/console_text.h"
#include "tools/common/folder_tree.h"
#include "tools/mkrelease/folder_diff.h"
#include "tools/mkrelease/make_folders.h"
#include "tools/mkrelease/release_plan.h"

namespace mkrelease {

namespace {

using engine::ActionKind;
using engine::ManifestEntry;

// Copies and the pack's CRC pass both read in blocks of this size.
constexpr size_t kCopyBlockBytes = 64 * 1024;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// For example, EndsWith("a.wz", ".wz") is true; a text shorter than the tail is false.
bool EndsWith(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// Pack archive errors become lines on the error stream.
class StreamSink : public engine::MessageSink {
public:
    explicit StreamSink(std::FILE* err) : err_(err) {}
    // Newlines become spaces, so each message stays on one line after the caption.
    void Show(const char* text, const char* caption) override {
        std::string line = text;
        for (char& c : line) {
            if (c == '\n') c = ' ';
        }
        std::fprintf(err_, "mkrelease: %s: %s\n", caption, tools::ForConsole(line).c_str());
    }

private:
    std::FILE* err_;
};

// One release in the making; every failure is printed where it happens.
class Maker {
public:
    // options is held by reference, so it must outlive the Maker; MakeRelease keeps both on the
    // same stack.
    Maker(const ReleaseOptions& options, std::FILE* out, std::FILE* err)
        : options_(options), out_(out), err_(err), sink_(err) {}

    bool Run();

private:
    // Fail prints a message and returns false, so callers can write return Fail(...).
    bool Fail(const std::string& what) {
        std::fprintf(err_, "mkrelease: %s\n", what.c_str());
        return false;
    }
    bool FailName(const std::string& manifest_name, const std::string& problem) {
        return Fail(tools::ForConsole(manifest_name) + ": " + problem);
    }
    bool PrepareOutput();
    bool LoadPrevious();
    bool AddRemoved(const std::string& path);
    bool AddChanged(const std::string& path);
    bool BuildPack();
    bool CopyInto(const std::string& from, const std::string& manifest_name, int32_t* size,
                  uint32_t* crc);
    bool CopyEarlierFiles();
    bool WriteVersionFile();
    void PrintEntries();
    std::string OutPath(const std::string& manifest_name) const;

    // Each file chosen for the pack records where it is read from and the name it gets inside the
    // pack.
    struct Packed {
        std::string native;   // path in the new folder
        std::string archive;  // name inside the pack, '\' separated, code page 936
    };

    const ReleaseOptions& options_;
    std::FILE* out_;
    std::FILE* err_;
    StreamSink sink_;
    // previous_ stays empty when no previous folder is given. merged_ is filled only by
    // MergeWithPrevious.
    std::unique_ptr<engine::WorkList> previous_ = std::make_unique<engine::WorkList>();
    std::unique_ptr<engine::WorkList> merged_ = std::make_unique<engine::WorkList>();
    // The three groups are kept apart so that Run can join them in the required order.
    std::vector<ManifestEntry> removes_;
    std::vector<ManifestEntry> replaces_;
    std::vector<ManifestEntry> selves_;
    std::vector<Packed> packed_;
    ReleaseEntries release_;
    // CopyEarlierFiles skips every name in this set, so a file written by this release is never
    // overwritten with an older copy.
    std::set<std::string> shipped_;  // names of the files this release wrote into the folder
};

// An empty result means the name has no native form; CopyInto treats it as a path that cannot be
// created.
std::string Maker::OutPath(const std::string& manifest_name) const {
    std::string native;
    if (!tools::ManifestToNativeName(manifest_name, &native)) return "";
    return options_.out_folder + "/" + native;
}

bool Maker::PrepareOutput() {
    std::vector<tools::TreeItem> items;
    std::string error;
    // An existing folder must be empty; a missing one is created.
    if (IsFolder(options_.out_folder)) {
        if (!tools::ListTree(options_.out_folder, &items, &error)) return Fail(error);
        if (!items.empty()) {
            return Fail(options_.out_folder +
                        ": not empty; a release goes into a folder of its own");
        }
    }
    if (!MakeFolders(options_.out_folder)) return Fail(options_.out_folder + ": cannot be created");
    return true;
}

bool Maker::LoadPrevious() {
    if (options_.previous_folder.empty()) return true;
    const std::string path = options_.previous_folder + "/version.ini";
    if (!engine::LoadManifest(path.c_str(), previous_.get())) {
        return Fail(path + ": cannot be read, or holds an action the updater does not know");
    }
    if (previous_->overflowed) return Fail(path + ": longer than the updater reads");
    // Every entry of the previous manifest must pass the same name checks as the new ones.
    for (int32_t i = 0; i < previous_->count; ++i) {
        const std::string problem = NameProblem(previous_->entries[i]);
        if (!problem.empty())
            return FailName(previous_->entries[i].name, problem + " (in " + path + ")");
    }
    return true;
}

bool Maker::AddRemoved(const std::string& path) {
    std::string name;
    if (!tools::NativeToManifestName(path, &name))
        return Fail(path + ": the name has no code page 936 form");
    ManifestEntry entry;
    // A remove entry is built with 0 for both trailing values and carries no file.
    if (!MakeEntry(ActionKind::Remove, name, options_.version, 0, 0, &entry)) {
        return FailName(name, NameTooLongProblem());
    }
    const std::string problem = NameProblem(entry);
    if (!problem.empty()) return FailName(name, problem);
    removes_.push_back(entry);
    return true;
}

bool Maker::CopyInto(const std::string& from, const std::string& manifest_name, int32_t* size,
                     uint32_t* crc) {
    const std::string to = OutPath(manifest_name);
    // The name is recorded before copying; any failure below ends the whole run anyway.
    shipped_.insert(manifest_name);
    const size_t slash = to.rfind('/');
    // to always contains out_folder plus '/', so unless it is empty, rfind finds the parent folder
    // to create.
    if (to.empty() || !MakeFolders(to.substr(0, slash))) return Fail(to + ": cannot be created");
    File in(std::fopen(from.c_str(), "rb"));
    if (!in) return Fail(from + ": cannot be read");
    File copy(std::fopen(to.c_str(), "wb"));
    if (!copy) return Fail(to + ": cannot be created");
    std::unique_ptr<char[]> block(new char[kCopyBlockBytes]);
    int64_t total = 0;
    uint32_t sum = 0;
    size_t got;
    // The CRC starts at 0 and is chained block by block over the exact bytes written.
    while ((got = std::fread(block.get(), 1, kCopyBlockBytes, in.get())) > 0) {
        if (std::fwrite(block.get(), 1, got, copy.get()) != got) return Fail(to + ": write failed");
        sum = engine::Crc32(sum, block.get(), got);
        total += static_cast<int64_t>(got);
        // The size is checked after each block, so an oversized file stops early. Staying within
        // kMaxReleaseBytes keeps the int32_t cast below exact.
        if (total > kMaxReleaseBytes)
            return Fail(from + ": larger than the 2 GiB a manifest entry can announce");
    }
    if (std::ferror(in.get())) return Fail(from + ": read failed");
    // fclose is checked because buffered data may fail to write only at close. release() keeps the
    // deleter from closing the file a second time.
    if (std::fclose(copy.release()) != 0) return Fail(to + ": write failed");
    *size = static_cast<int32_t>(total);
    *crc = sum;
    return true;
}

bool Maker::AddChanged(const std::string& path) {
    std::string name;
    if (!tools::NativeToManifestName(path, &name))
        return Fail(path + ": the name has no code page 936 form");
    // The updater installs every ".wz" it receives as ".exe".
    if (EndsWith(path, ".wz")) {
        return FailName(name, "the updater would install a \".wz\" file as \".exe\"; rename it");
    }
    // self compares the native path with self_name, not the manifest name.
    const bool self = path == options_.self_name;
    const bool program = EndsWith(name, ".exe");
    // A program is shipped under a ".wz" name: "bin/game.exe" is written as "bin/game.wz".
    const std::string shipped = program ? name.substr(0, name.size() - 4) + ".wz" : name;
    const std::string source = options_.new_folder + "/" + path;

    ManifestEntry entry;
    if (!MakeEntry(self ? ActionKind::ReplaceSelf : ActionKind::Replace, shipped, options_.version,
                   0, 0, &entry)) {
        return FailName(shipped, NameTooLongProblem());
    }
    const std::string problem = NameProblem(entry);
    if (!problem.empty()) return FailName(shipped, problem);

    std::string archive = name;
    for (char& c : archive) {
        if (c == '/') c = '\\';  // never a second byte of a code page 936 character
    }
    // A file goes into the pack only when packing is on, it is neither the updater nor a program,
    // its archive name fits, and its size is within pack_max_bytes.
    if (options_.pack_max_bytes > 0 && !self && !program &&
        archive.size() <= engine::kMaxPackNameChars) {
        File probe(std::fopen(source.c_str(), "rb"));
        if (!probe) return Fail(source + ": cannot be read");
        std::fseek(probe.get(), 0, SEEK_END);
        // If ftell fails it returns -1, which skips the pack and copies the file instead.
        const long length = std::ftell(probe.get());
        if (length >= 0 && static_cast<uint64_t>(length) <= options_.pack_max_bytes) {
            packed_.push_back({source, archive});
            // A packed file gets no entry of its own; its name goes into packed_names for the
            // merge.
            release_.packed_names.push_back(name);
            return true;
        }
    }

    // The copy fills the entry's size and CRC, and the entry joins the self or replace group.
    if (!CopyInto(source, shipped, &entry.size, &entry.crc)) return false;
    (self ? selves_ : replaces_).push_back(entry);
    return true;
}

// The pack's name holds the release version, so each release writes a pack of its own.
std::string PackName(uint32_t version) {
    char text[engine::kVersionTextBytes];
    return std::string("update-") + engine::FormatVersion(version, text, sizeof text) + ".pak";
}

bool Maker::BuildPack() {
    if (packed_.empty()) return true;
    const std::string name = PackName(options_.version);
    const std::string path = OutPath(name);
    {
        // The pack lives in this scope, so it is destroyed before its file is read back for the
        // CRC.
        engine::PackFile pack(sink_);
        if (!pack.Open(path.c_str())) {
            return Fail(path + ": " + engine::DescribePackOpenResult(pack.open_result()));
        }
        // One byte more than the limit tells a file that grew since it was listed.
        std::vector<uint8_t> data(static_cast<size_t>(options_.pack_max_bytes) + 1);
        for (const Packed& item : packed_) {
            File in(std::fopen(item.native.c_str(), "rb"));
            if (!in) return Fail(item.native + ": cannot be read");
            // A single read of up to the limit plus one byte is made; more than pack_max_bytes
            // means the file grew after it was listed.
            const size_t got = std::fread(data.data(), 1, data.size(), in.get());
            if (std::ferror(in.get()) || got > options_.pack_max_bytes) {
                return Fail(item.native + ": changed while it was read");
            }
            const uint32_t length = static_cast<uint32_t>(got);
            // No Fail call is needed here: the pack reports its own errors through sink_.
            if (!pack.add_data(item.archive.c_str(), data.data(), length, 0, length)) return false;
        }
        if (!pack.Close()) return Fail(path + ": write failed");
    }
    // The pack counts as shipped, so CopyEarlierFiles never replaces it.
    shipped_.insert(name);
    ManifestEntry entry;
    // The merge entry starts from the values given to MakeEntry; its CRC is then chained over the
    // whole pack file.
    MakeEntry(ActionKind::Merge, name, options_.version, 0, 0, &entry);
    File in(std::fopen(path.c_str(), "rb"));
    if (!in) return Fail(path + ": cannot be read");
    std::unique_ptr<char[]> block(new char[kCopyBlockBytes]);
    int64_t total = 0;
    size_t got;
    while ((got = std::fread(block.get(), 1, kCopyBlockBytes, in.get())) > 0) {
        entry.crc = engine::Crc32(entry.crc, block.get(), got);
        total += static_cast<int64_t>(got);
    }
    if (total > kMaxReleaseBytes)
        return Fail(path + ": larger than the 2 GiB a manifest entry can announce");
    // The cast to int32_t is exact because the total was checked just above.
    entry.size = static_cast<int32_t>(total);
    // The merge entry goes into the replace group, which comes after removes and before the
    // updater's own entry.
    replaces_.push_back(entry);
    return true;
}

// Files still listed from earlier releases come from the previous server
// folder, checked against what the manifest announces for them.
bool Maker::CopyEarlierFiles() {
    for (int32_t i = 0; i < merged_->count; ++i) {
        const ManifestEntry& entry = merged_->entries[i];
        // Entries without a served file, and files this release already wrote, are skipped.
        if (!HasServedFile(entry) || shipped_.count(entry.name) != 0) continue;
        std::string native;
        if (!tools::ManifestToNativeName(entry.name, &native)) {
            return FailName(entry.name, "has no form in this system's file names");
        }
        int32_t size = 0;
        uint32_t crc = 0;
        if (!CopyInto(options_.previous_folder + "/" + native, entry.name, &size, &crc))
            return false;
        // The size must always match. A CRC of 0 in the manifest skips the CRC check: size 10 with
        // CRC 0 accepts any 10-byte copy.
        if (size != entry.size || (entry.crc != 0 && crc != entry.crc)) {
            return FailName(entry.name,
                            "the copy in the previous release does not match its size or CRC-32");
        }
    }
    return true;
}

bool Maker::WriteVersionFile() {
    const std::string path = options_.out_folder + "/version.ini";
    if (!engine::WriteManifest(*merged_, path.c_str())) return Fail(path + ": cannot be written");
    File written(std::fopen(path.c_str(), "rb"));
    if (!written) return Fail(path + ": cannot be read back");
    std::fseek(written.get(), 0, SEEK_END);
    // The size is checked only after writing, because it is known only then.
    if (std::ftell(written.get()) > static_cast<long>(engine::kMaxManifestBytes)) {
        // Not left behind: a folder with a version.ini looks ready to serve.
        written.reset();
        std::remove(path.c_str());
        return Fail(path + ": longer than the " + std::to_string(engine::kMaxManifestBytes) +
                    " bytes the updater reads");
    }
    return true;
}

void Maker::PrintEntries() {
    // The total counts every served file except CheckCRC entries, so it is what a client that
    // lacks everything would download.
    int64_t bytes = 0;
    for (int32_t i = 0; i < merged_->count; ++i) {
        const ManifestEntry& entry = merged_->entries[i];
        char version[engine::kVersionTextBytes];
        std::fprintf(out_, "%-11s %s %d %08x %s\n",
                     engine::ActionKeyword(static_cast<int32_t>(entry.action)),
                     engine::FormatVersion(entry.version, version, sizeof version), entry.size,
                     entry.crc, tools::ForConsole(entry.name).c_str());
        if (HasServedFile(entry) && entry.action != ActionKind::CheckCRC) bytes += entry.size;
    }
    char version[engine::kVersionTextBytes];
    std::fprintf(out_, "version %s: %d entries, %lld bytes for a client that lacks them all\n",
                 engine::FormatVersion(merged_->version, version, sizeof version), merged_->count,
                 static_cast<long long>(bytes));
}

bool Maker::Run() {
    // Output checks come first, so a bad OUT folder or previous manifest fails before any file is
    // compared or copied.
    if (!PrepareOutput() || !LoadPrevious()) return false;
    FolderChanges changes;
    std::string error;
    if (!CompareFolders(options_.old_folder, options_.new_folder, &changes, &error))
        return Fail(error);
    for (const std::string& path : changes.removed) {
        if (!AddRemoved(path)) return false;
    }
    for (const std::string& path : changes.changed) {
        if (!AddChanged(path)) return false;
    }
    if (!BuildPack()) return false;

    // Removes first, so that a path that turned from a file into a folder
    // (or back) is cleared before its new form is installed; the updater's
    // own replacement last, since the run ends when it is applied.
    for (const auto* group : {&removes_, &replaces_, &selves_}) {
        release_.entries.insert(release_.entries.end(), group->begin(), group->end());
    }
    // The merge needs the previous manifest and the new entries in their final order.
    if (!MergeWithPrevious(*previous_, release_, options_.version, merged_.get(), &error))
        return Fail(error);
    // version.ini is written last, only after every file it lists is in the folder.
    if (!CopyEarlierFiles() || !WriteVersionFile()) return false;
    PrintEntries();
    return true;
}

}  // namespace

// Each call builds a fresh Maker, so no state carries over from one release to the next.
bool MakeRelease(const ReleaseOptions& options, std::FILE* out, std::FILE* err) {
    Maker maker(options, out, err);
    return maker.Run();
}

}  // namespace mkrelease
