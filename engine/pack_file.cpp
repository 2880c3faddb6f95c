// PackFile: reading an archive, appending files to it, and saving its index.
#include "engine/pack_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/file_ops.h"
#include "platform/system_error.h"

namespace engine {

namespace {

// Longest text of a message box about a name, terminator included; longer
// names are cut in the box only.
constexpr size_t kMaxMessageBytes = 512;

// One entry's share of the tables that follow the data: its index record plus its fixed-size name
// slot. It sizes the chunk buffer and the room checked before data is added.
constexpr uint32_t kPackEntryBytes = kPackIndexRecordBytes + kPackNameBytes;

// Little-endian whatever the host order: bytes 01 02 00 00 read as 0x201.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The inverse of ReadU32, so a value written and read back is unchanged.
void WriteU32(uint32_t value, uint8_t* p) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

// An empty archive: count 0, with index and names both starting right after the header, which is
// what OpenWith writes into an empty writable file.
PackHeader FreshHeader() {
    PackHeader header{};
    std::memcpy(header.magic, "PACK", 4);
    header.index_offset = kPackHeaderBytes;
    header.word12 = kPackHeaderBytes;
    header.names_offset = kPackHeaderBytes;
    return header;
}

// Used with stable_sort, so entries with equal hashes keep their order in the file.
bool HashLess(const PackEntry& a, const PackEntry& b) { return a.record.hash < b.record.hash; }

// Index and names are read and written this many entries at a time.
constexpr uint32_t kTableChunkEntries = 8192;

// The positions of added, stably sorted by hash: by hash, then in the order
// the names were added.
std::vector<uint32_t> AddedOrder(const std::vector<PackEntry>& added) {
    // Sorting positions instead of entries leaves added_ as it is, so the positions stored in
    // added_by_hash_ stay valid.
    std::vector<uint32_t> order(added.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&added](uint32_t a, uint32_t b) {
        return added[a].record.hash < added[b].record.hash;
    });
    return order;
}

// Calls visit for every entry in index order: the sorted entries, with each
// added one placed after every entry of an equal or lower hash.
template <typename Visit>
void VisitInIndexOrder(const std::vector<PackEntry>& entries, const std::vector<PackEntry>& added,
                       const std::vector<uint32_t>& added_order, Visit visit) {
    // A merge of two sorted runs; entries must already be in hash order. Example: entry hashes 3,
    // 5, 9 and added hashes 5, 1 visit 1 (added), 3, 5, 5 (added), 9.
    size_t i = 0;
    for (uint32_t at : added_order) {
        const PackEntry& next = added[at];
        while (i < entries.size() && entries[i].record.hash <= next.record.hash)
            visit(entries[i++]);
        visit(next);
    }
    for (; i < entries.size(); ++i) visit(entries[i]);
}

}  // namespace

// Eight four-byte fields at offsets 0 to 28. Words the code does not use are carried through, so a
// header read and encoded again keeps them.
void DecodePackHeader(const uint8_t* bytes, PackHeader* header) {
    std::memcpy(header->magic, bytes, 4);
    header->count = ReadU32(bytes + 4);
    header->index_offset = ReadU32(bytes + 8);
    header->word12 = ReadU32(bytes + 12);
    header->word16 = ReadU32(bytes + 16);
    header->names_offset = ReadU32(bytes + 20);
    header->word24 = ReadU32(bytes + 24);
    header->word28 = ReadU32(bytes + 28);
}

// Mirror of DecodePackHeader; bytes must have room for kPackHeaderBytes.
void EncodePackHeader(const PackHeader& header, uint8_t* bytes) {
    std::memcpy(bytes, header.magic, 4);
    WriteU32(header.count, bytes + 4);
    WriteU32(header.index_offset, bytes + 8);
    WriteU32(header.word12, bytes + 12);
    WriteU32(header.word16, bytes + 16);
    WriteU32(header.names_offset, bytes + 20);
    WriteU32(header.word24, bytes + 24);
    WriteU32(header.word28, bytes + 28);
}

// Four little-endian words at offsets 0, 4, 8 and 12, in the same order EncodePackIndexRecord
// writes them.
void DecodePackIndexRecord(const uint8_t* bytes, PackIndexRecord* record) {
    record->hash = ReadU32(bytes);
    record->offset = ReadU32(bytes + 4);
    record->word8 = ReadU32(bytes + 8);
    record->size_word = ReadU32(bytes + 12);
}

void EncodePackIndexRecord(const PackIndexRecord& record, uint8_t* bytes) {
    WriteU32(record.hash, bytes);
    WriteU32(record.offset, bytes + 4);
    WriteU32(record.word8, bytes + 8);
    WriteU32(record.size_word, bytes + 12);
}

// The same call hides a name for writing and restores one read back, since XOR with one byte
// undoes itself. A zero byte stays zero, so terminator and padding survive, which is why add_data
// refuses names containing the key byte. All kPackNameBytes are processed, so in must have that
// many bytes.
void ScramblePackName(const uint8_t* in, uint8_t* out) {
    for (uint32_t i = 0; i < kPackNameBytes; ++i) {
        out[i] = in[i] == 0 ? 0 : static_cast<uint8_t>(in[i] ^ kPackNameKey);
    }
}

// ASCII capitals are folded, so "Data.PAK" and "data.pak" hash alike, while Find still tells them
// apart with strcmp. Each byte is weighted by its 1-based position k before the modular step, so
// the same bytes in another order give another sum.
uint32_t PackNameHash(const char* name) {
    const uint32_t kModulus = 0x8000000B;
    uint32_t hash = 0;
    for (uint32_t k = 1; name[k - 1] != '\0'; ++k) {
        // The byte counts as signed: bytes 128..255 are -128..-1.
        int32_t c = static_cast<int8_t>(name[k - 1]);
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        uint32_t sum = hash + static_cast<uint32_t>(c) * k;
        hash = (0u - 17u) * (sum % kModulus);
    }
    return hash ^ 0x12345678u;
}

// A value outside the enum falls through to "unknown".
const char* DescribePackOpenResult(PackOpenResult result) {
    switch (result) {
    case PackOpenResult::kOpened:
        return "opened";
    case PackOpenResult::kPathTooLong:
        return "the path is too long";
    case PackOpenResult::kCannotOpen:
        return "the file cannot be opened";
    case PackOpenResult::kReadFailed:
        return "the file cannot be read or written";
    case PackOpenResult::kTruncated:
        return "the file is shorter than a header";
    case PackOpenResult::kBadMagic:
        return "the file does not start with PACK";
    case PackOpenResult::kTooManyEntries:
        return "the header counts too many files";
    case PackOpenResult::kIndexOutside:
        return "the index lies outside the file";
    case PackOpenResult::kNamesOutside:
        return "the names table lies outside the file";
    case PackOpenResult::kDataOutside:
        return "a file's data lies outside the data area";
    case PackOpenResult::kNameUnterminated:
        return "a name has no terminator";
    }
    return "unknown";
}

// The object starts closed with a fresh header. sink_ is held by reference, so the sink must
// outlive the PackFile.
PackFile::PackFile(MessageSink& sink) : sink_(sink), header_(FreshHeader()) {}

// Destroying an open archive saves it first, through Close.
PackFile::~PackFile() { Close(); }

// Leaves the object closed with no entries and records why. Returning false lets each failure path
// end with "return Fail(...)". added_ and pending_ are already empty here because OpenWith's Close
// emptied them.
bool PackFile::Fail(PackOpenResult result, uint32_t error) {
    file_.Close();
    entries_.clear();
    hashes_.clear();
    open_result_ = result;
    last_error_ = error;
    return false;
}

// kReadWriteCreate creates a missing file, which then gets a fresh header below.
bool PackFile::Open(const char* path) {
    return OpenWith(path, platform::FileAccess::kReadWriteCreate);
}

// Read-only access never writes, so an empty file opened this way fails as kTruncated.
bool PackFile::OpenForReading(const char* path) {
    return OpenWith(path, platform::FileAccess::kRead);
}

bool PackFile::OpenWith(const char* path, platform::FileAccess access) {
    // Saves and forgets any archive opened before, so one object can be reopened on another path.
    Close();
    header_ = FreshHeader();
    if (std::strlen(path) >= kMaxPackPathBytes) {
        return Fail(PackOpenResult::kPathTooLong, platform::NameTooLongError());
    }
    const bool writable = access != platform::FileAccess::kRead;
    // Lets a read-only archive be opened for writing.
    if (writable) platform::ClearReadOnly(path);
    if (!file_.Open(path, access)) {
        return Fail(PackOpenResult::kCannotOpen, platform::LastErrorCode());
    }
    uint64_t size = 0;
    if (!file_.Size(&size)) return Fail(PackOpenResult::kReadFailed, platform::LastErrorCode());
    uint8_t bytes[kPackHeaderBytes];
    // An empty writable file gets a header on disk at once, so even if nothing is ever added it
    // reads back as a valid empty archive.
    if (size == 0 && writable) {
        EncodePackHeader(header_, bytes);
        if (!file_.WriteAt(0, bytes, sizeof bytes)) {
            return Fail(PackOpenResult::kReadFailed, platform::LastErrorCode());
        }
    } else {
        if (size < kPackHeaderBytes) {
            return Fail(PackOpenResult::kTruncated, platform::CorruptFileError());
        }
        if (!file_.ReadAt(0, bytes, sizeof bytes)) {
            return Fail(PackOpenResult::kReadFailed, platform::LastErrorCode());
        }
        DecodePackHeader(bytes, &header_);
        if (!LoadIndex(size)) return false;
    }
    // New data starts where the old index begins: the old index and names are overwritten by data
    // and written again after it by Save. Example: with an index at 5000, the first added file
    // goes to offset 5000.
    data_end_ = header_.index_offset;
    writable_ = writable;
    open_result_ = PackOpenResult::kOpened;
    last_error_ = 0;
    return true;
}

bool PackFile::LoadIndex(uint64_t file_size) {
    // Every structural check reports the platform's corrupt-file code rather than an I/O error.
    const uint32_t corrupt = platform::CorruptFileError();
    if (std::memcmp(header_.magic, "PACK", 4) != 0) return Fail(PackOpenResult::kBadMagic, corrupt);
    const uint32_t count = header_.count;
    // The count is bounded before it sizes the reserve and the reads below.
    if (count > kMaxPackEntries) return Fail(PackOpenResult::kTooManyEntries, corrupt);
    // Added data goes to the index offset: an index inside the header would
    // let it overwrite the header.
    if (header_.index_offset < kPackHeaderBytes ||
        uint64_t{header_.index_offset} + uint64_t{count} * kPackIndexRecordBytes > file_size) {
        return Fail(PackOpenResult::kIndexOutside, corrupt);
    }
    // 64-bit sums, so a large offset plus the table size cannot wrap past the file size.
    if (uint64_t{header_.names_offset} + uint64_t{count} * kPackNameBytes > file_size) {
        return Fail(PackOpenResult::kNamesOutside, corrupt);
    }

    // Index and names are read a chunk at a time into one reused buffer,
    // each entry built once in place.
    entries_.reserve(count);
    // One buffer holds kTableChunkEntries index records followed by as many name slots. Only one
    // chunk of raw tables is in memory at a time, whatever the count.
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[kTableChunkEntries * kPackEntryBytes]);
    uint8_t* const index = chunk.get();
    uint8_t* const names = chunk.get() + kTableChunkEntries * kPackIndexRecordBytes;
    bool sorted = true;
    for (uint32_t first = 0; first < count; first += kTableChunkEntries) {
        // The last chunk is shorter: a count of 20000 reads 8192, 8192, then 3616 entries.
        const uint32_t n = std::min(count - first, kTableChunkEntries);
        if (!file_.ReadAt(header_.index_offset + uint64_t{first} * kPackIndexRecordBytes, index,
                          size_t{n} * kPackIndexRecordBytes) ||
            !file_.ReadAt(header_.names_offset + uint64_t{first} * kPackNameBytes, names,
                          size_t{n} * kPackNameBytes)) {
            return Fail(PackOpenResult::kReadFailed, platform::LastErrorCode());
        }
        for (uint32_t i = 0; i < n; ++i) {
            PackEntry entry;
            DecodePackIndexRecord(index + size_t{i} * kPackIndexRecordBytes, &entry.record);
            ScramblePackName(names + size_t{i} * kPackNameBytes,
                             reinterpret_cast<uint8_t*>(entry.name));
            // The terminator must lie inside the unscrambled slot. A name that fills all
            // kPackNameBytes fails the open instead of being read past its end.
            char* end = static_cast<char*>(std::memchr(entry.name, 0, kPackNameBytes));
            if (end == nullptr) return Fail(PackOpenResult::kNameUnterminated, corrupt);
            // Whatever follows the terminator is not part of the name, and is
            // written back as zeros.
            std::memset(end, 0, static_cast<size_t>(entry.name + kPackNameBytes - end));
            // Each file's bytes must end at or before the index, which is the end of the data
            // area. Otherwise appending at index_offset would overwrite them.
            if (uint64_t{entry.record.offset} + PackEntryLength(entry) > header_.index_offset) {
                return Fail(PackOpenResult::kDataOutside, corrupt);
            }
            // One descending step is enough to force the sort below.
            if (!entries_.empty() && entry.record.hash < entries_.back().record.hash)
                sorted = false;
            entries_.push_back(entry);
        }
    }
    // An archive written elsewhere may be out of order; the first name added
    // would sort it anyway, and Find needs the order from the start.
    if (!sorted) std::stable_sort(entries_.begin(), entries_.end(), HashLess);
    // hashes_ mirrors entries_ one to one, so Find can binary-search plain numbers.
    IndexHashes();
    return true;
}

// The hash is computed once and shared by both lookups in FindMutable.
const PackEntry* PackFile::Find(const char* name) { return FindMutable(name, PackNameHash(name)); }

// Searches two places. First the sorted entries_, through lower_bound on hashes_, walking every
// entry of equal hash and comparing names exactly. Then the files added since the last ordering,
// through added_by_hash_. The pointer refers into a vector and holds only until entries_ or added_
// change.
PackEntry* PackFile::FindMutable(const char* name, uint32_t hash) {
    auto at = std::lower_bound(hashes_.begin(), hashes_.end(), hash);
    for (; at != hashes_.end() && *at == hash; ++at) {
        PackEntry& entry = entries_[static_cast<size_t>(at - hashes_.begin())];
        if (std::strcmp(entry.name, name) == 0) return &entry;
    }
    auto range = added_by_hash_.equal_range(hash);
    for (auto added = range.first; added != range.second; ++added) {
        PackEntry& entry = added_[added->second];
        if (std::strcmp(entry.name, name) == 0) return &entry;
    }
    return nullptr;
}

bool PackFile::add_data(const char* name, const void* data, uint32_t length, uint32_t word8,
                        uint32_t size_word) {
    // Only an archive opened for writing takes data.
    if (!IsOpen() || !writable_) return false;
    char message[kMaxMessageBytes];
    const uint32_t hash = PackNameHash(name);
    PackEntry* entry = FindMutable(name, hash);
    const size_t name_length = std::strlen(name);
    // Name checks apply only to new names; an existing entry is matched by its stored name and
    // keeps it.
    if (entry == nullptr && name_length > kMaxPackNameChars) {
        std::snprintf(message, sizeof message, "FileName Too Long\n%s", name);
        sink_.Show(message, "add_data Failed");
        return false;
    }
    // The key byte would be stored as 0 and cut the name short when read back.
    if (entry == nullptr && std::memchr(name, kPackNameKey, name_length) != nullptr) {
        std::snprintf(message, sizeof message, "FileName Invalid\n%s", name);
        sink_.Show(message, "add_data Failed");
        return false;
    }
    // Counts the new entry if there is one. The check covers the data plus the tables Save will
    // write after it: data_end_ + length + entries × kPackEntryBytes must stay within
    // kMaxPackFileBytes.
    const uint64_t entries_after = entries_.size() + added_.size() + (entry == nullptr ? 1 : 0);
    if (length > kMaxPackDataBytes || entries_after > kMaxPackEntries ||
        uint64_t{data_end_} + length + entries_after * kPackEntryBytes > kMaxPackFileBytes) {
        last_error_ = platform::FileTooLargeError();
        platform::SystemErrorText(last_error_, message, kMaxSystemTextBytes);
        sink_.Show(message, "error");
        return false;
    }

    // The file's offset is taken before AppendData moves data_end_ past its bytes.
    const uint32_t offset = data_end_;
    if (!AppendData(data, length)) {
        ShowLastError();
        return false;
    }
    // The position stored in added_by_hash_ is added_.size() before emplace_back, which is exactly
    // the new element's index.
    if (entry == nullptr) {
        added_by_hash_.emplace(hash, static_cast<uint32_t>(added_.size()));
        added_.emplace_back();
        entry = &added_.back();
        entry->record.hash = hash;
        std::memcpy(entry->name, name, name_length + 1);
    }
    // An existing entry is repointed at the new bytes; its old bytes stay in the data area with
    // nothing referring to them.
    entry->record.offset = offset;
    entry->record.word8 = word8;
    // The bits under kPackLengthMask hold the length; the caller's other bits of size_word are
    // kept.
    entry->record.size_word = (size_word & ~kPackLengthMask) | length;
    return true;
}

// pending_ always holds the bytes of [pending_offset_, data_end_) in one run, since every append
// lands at data_end_. If the new bytes would overflow the buffer, it is flushed first. Example:
// with room for 10 more bytes and 20 to add, the buffer is flushed and the 20 bytes start a new
// run.
bool PackFile::AppendData(const void* data, uint32_t length) {
    if (pending_.size() + length > kPackWriteBufferBytes && !FlushPending()) return false;
    if (length >= kPackWriteBufferBytes) {
        if (!file_.WriteAt(data_end_, data, length)) return false;
    } else {
        if (pending_.empty()) {
            pending_offset_ = data_end_;
            pending_.reserve(kPackWriteBufferBytes);
        }
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        pending_.insert(pending_.end(), bytes, bytes + length);
    }
    // data_end_ also advances for buffered bytes, so later files get offsets past bytes not yet on
    // disk.
    data_end_ += length;
    return true;
}

bool PackFile::FlushPending() {
    if (pending_.empty()) return true;
    bool written = file_.WriteAt(pending_offset_, pending_.data(), pending_.size());
    pending_.clear();
    return written;
}

// The code is taken first because the calls that format and show it could replace it.
void PackFile::ShowLastError() {
    last_error_ = platform::LastErrorCode();
    char text[kMaxSystemTextBytes];
    platform::SystemErrorText(last_error_, text, sizeof text);
    sink_.Show(text, "error");
}

// A merge that is repeated (the process was killed after the merged archive
// took the old one's place but before the manifest said so) finds every
// file already there: storing it again would only grow the archive with
// dead copies, so an entry whose record and bytes are the same is left be.
bool PackFile::HoldsAlready(const char* name, const uint8_t* bytes, uint32_t length, uint32_t word8,
                            uint32_t size_word) {
    // The record must match the way add_data would store it: the same word8, and size_word with
    // the length merged into its low bits.
    const PackEntry* entry = FindMutable(name, PackNameHash(name));
    if (entry == nullptr || entry->record.word8 != word8 ||
        entry->record.size_word != ((size_word & ~kPackLengthMask) | length)) {
        return false;
    }
    // Zero bytes leave nothing to compare.
    if (length == 0) return true;
    if (!FlushPending()) return false;
    std::unique_ptr<uint8_t[]> held(new (std::nothrow) uint8_t[length]);
    // A failed allocation or read gives false, so the file is stored again rather than skipped.
    return held && ReadEntry(*entry, held.get()) && std::memcmp(held.get(), bytes, length) == 0;
}

bool PackFile::MergeFrom(PackFile& source) {
    // Merging into itself is refused because it would read and append to the same file.
    // Writability is checked by add_data.
    if (&source == this || !source.IsOpen() || !IsOpen()) return false;
    // Entries() folds the source's own added files in first, so they are merged too.
    const std::vector<PackEntry>& entries = source.Entries();
    // The source's files are read in one piece when their span is small
    // enough, instead of one read per file.
    uint64_t first = UINT64_MAX;
    uint64_t end = 0;
    // The span leaves out empty files, whose offsets carry no bytes.
    for (const PackEntry& entry : entries) {
        if (PackEntryLength(entry) == 0) continue;
        first = std::min<uint64_t>(first, entry.record.offset);
        end = std::max<uint64_t>(end, uint64_t{entry.record.offset} + PackEntryLength(entry));
    }
    added_.reserve(added_.size() + entries.size());
    added_by_hash_.reserve(added_.size() + entries.size());
    std::vector<uint8_t> data;
    std::unique_ptr<uint8_t[]> span;
    // Files at 32..132 and 500..520 give one read of 488 bytes from offset 32. With no non-empty
    // file, end stays 0 and the per-file path is taken; that path is also taken when the span
    // exceeds kMaxMergeReadAheadBytes.
    const bool whole = end > first && end - first <= kMaxMergeReadAheadBytes;
    if (whole) {
        span.reset(new uint8_t[end - first]);
        if (!source.ReadSpan(first, span.get(), static_cast<size_t>(end - first))) {
            ShowLastError();
            return false;
        }
    }
    for (const PackEntry& entry : entries) {
        const uint32_t length = PackEntryLength(entry);
        const uint8_t* bytes = nullptr;
        if (whole && length > 0) {
            // The file's bytes sit at its offset minus the span's start.
            bytes = span.get() + (entry.record.offset - first);
        } else if (length > 0) {
            data.resize(length);
            if (!source.ReadEntry(entry, data.data())) {
                ShowLastError();
                return false;
            }
            bytes = data.data();
        }
        if (HoldsAlready(entry.name, bytes, length, entry.record.word8, entry.record.size_word)) {
            continue;
        }
        // The merge stops at the first file that cannot be added. Files added before it stay in
        // this archive and are written by the next Save or Close.
        if (!add_data(entry.name, bytes, length, entry.record.word8, entry.record.size_word))
            return false;
    }
    return true;
}

// Flushing first puts bytes still held in pending_ on disk before they are read back, which
// matters when reading this same archive.
bool PackFile::ReadSpan(uint64_t position, uint8_t* buffer, size_t length) {
    return FlushPending() && file_.ReadAt(position, buffer, length);
}

bool PackFile::ReadEntry(const PackEntry& entry, uint8_t* buffer) {
    return ReadSpan(entry.record.offset, buffer, PackEntryLength(entry));
}

// Folding the added files in can move entries, so pointers from Find do not survive this call.
const std::vector<PackEntry>& PackFile::Entries() {
    OrderEntries();
    return entries_;
}

// Afterwards added_ is empty and hashes_ is rebuilt, so Find searches only the sorted entries.
void PackFile::OrderEntries() {
    if (added_.empty()) return;
    std::vector<PackEntry> merged;
    merged.reserve(entries_.size() + added_.size());
    VisitInIndexOrder(entries_, added_, AddedOrder(added_),
                      [&merged](const PackEntry& entry) { merged.push_back(entry); });
    entries_.swap(merged);
    added_.clear();
    added_by_hash_.clear();
    IndexHashes();
}

void PackFile::IndexHashes() {
    hashes_.resize(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) hashes_[i] = entries_[i].record.hash;
}

// A closed archive has nothing to save.
bool PackFile::Save() {
    if (!IsOpen()) return true;
    // The data must be on disk before the tables that follow it are written.
    if (!FlushPending()) {
        last_error_ = platform::LastErrorCode();
        return false;
    }
    const uint32_t count = static_cast<uint32_t>(entries_.size() + added_.size());
    // No data appended since the tables were last written and no new entries: the file already
    // holds this index. A replaced file appends data, so it moves data_end_ and is saved.
    if (data_end_ == header_.index_offset && header_.count == count) return true;
    if (uint64_t{data_end_} + uint64_t{count} * kPackEntryBytes > kMaxPackFileBytes) {
        last_error_ = platform::FileTooLargeError();
        return false;
    }

    // header_ changes only once every write has succeeded, so after a failed Save it still
    // describes the last saved layout.
    PackHeader header = header_;
    header.index_offset = data_end_;
    header.count = count;
    // The names follow the records directly. Example: with data_end_ 5000 and 10 entries, the
    // index starts at 5000 and the names at 5000 + 10 × kPackIndexRecordBytes.
    header.names_offset = data_end_ + count * kPackIndexRecordBytes;
    // The index, then the names, in index order, written a chunk at a time
    // straight from the entries (no ordered copy of the whole index is made).
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[kTableChunkEntries * kPackNameBytes]);
    uint64_t position = header.index_offset;
    size_t filled = 0;
    bool written = true;
    // Gathers pieces and writes the chunk when it no longer has room for a name slot, the largest
    // piece. After a failed write, written stays false and the && skips every later write.
    auto put = [&](const uint8_t* bytes, size_t length) {
        std::memcpy(chunk.get() + filled, bytes, length);
        filled += length;
        if (filled + kPackNameBytes > kTableChunkEntries * kPackNameBytes) {
            written = written && file_.WriteAt(position, chunk.get(), filled);
            position += filled;
            filled = 0;
        }
    };
    // One order serves both passes, so the n-th name written belongs to the n-th record.
    const std::vector<uint32_t> added_order = AddedOrder(added_);
    VisitInIndexOrder(entries_, added_, added_order, [&put](const PackEntry& entry) {
        uint8_t record[kPackIndexRecordBytes];
        EncodePackIndexRecord(entry.record, record);
        put(record, sizeof record);
    });
    // The warning does not stop the save; the name is still written as it is.
    VisitInIndexOrder(entries_, added_, added_order, [&](const PackEntry& entry) {
        // add_data never stores such a name; one read from an archive still
        // fits its 80 bytes with the terminator, so it is kept as it is.
        if (std::strlen(entry.name) > kMaxPackNameChars) {
            char message[kMaxMessageBytes];
            std::snprintf(message, sizeof message, "FileName Too Long\n%s", entry.name);
            sink_.Show(message, "Save File Failed");
        }
        uint8_t name[kPackNameBytes];
        ScramblePackName(reinterpret_cast<const uint8_t*>(entry.name), name);
        put(name, sizeof name);
    });
    written = written && file_.WriteAt(position, chunk.get(), filled);
    position += filled;
    uint8_t header_bytes[kPackHeaderBytes];
    EncodePackHeader(header, header_bytes);
    // Truncate cuts off any old tables left past the new end. The header is written only after the
    // index and names it points to, and then the file is flushed.
    if (!written || !file_.Truncate(position) ||
        !file_.WriteAt(0, header_bytes, sizeof header_bytes) || !file_.Flush()) {
        last_error_ = platform::LastErrorCode();
        return false;
    }
    // data_end_ now equals index_offset again, so a Save with no further change returns at once,
    // and the next added file overwrites this index.
    header_ = header;
    return true;
}

// Everything is cleared whether or not the save succeeded; the result tells the caller which it
// was.
bool PackFile::Close() {
    bool saved = Save();
    file_.Close();
    entries_.clear();
    hashes_.clear();
    added_.clear();
    added_by_hash_.clear();
    pending_.clear();
    return saved;
}

}  // namespace engine
