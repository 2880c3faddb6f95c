// Pack archives ("PACK"): the on-disk layout, the name hash, and PackFile,
// which reads an archive and appends files to it in place.
//
// An archive is outside input (packs come from the update server): Open
// checks the header and every entry against the file's size, and an archive
// that fails is treated like one that cannot be opened.
//
// Thread contract: a PackFile belongs to one thread (the update worker's);
// its message boxes block that thread until dismissed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/message_sink.h"
#include "platform/random_access_file.h"

namespace engine {

// Every name byte that is not zero is stored exclusive-or this key. 0xFF is
// never a byte of a code page 936 text, so no real name is ever stored with
// a zero in the middle.
constexpr uint8_t kPackNameKey = 0xFF;

constexpr uint32_t kPackHeaderBytes = 32;
constexpr uint32_t kPackIndexRecordBytes = 16;
constexpr uint32_t kPackNameBytes = 80;

// Names stored by add_data have at most this many bytes; a name of 79 fits
// its 80 bytes with the terminator but is refused, and reported when saved.
constexpr size_t kMaxPackNameChars = 78;

// The low 24 bits of an index record's size word are the data's length.
constexpr uint32_t kPackLengthMask = 0x00FFFFFF;
constexpr uint32_t kMaxPackDataBytes = kPackLengthMask;

// Files an archive may hold; an archive that claims more is refused, and
// add_data refuses to grow one past it. The index of this many entries takes
// 400 MB in memory.
constexpr uint32_t kMaxPackEntries = 1u << 22;

// Offsets are u32: data, index and names together must end below 4 GiB.
constexpr uint64_t kMaxPackFileBytes = 0xFFFFFFFFull;

// The system's text for an error, shown in an "error" box, terminator included.
constexpr size_t kMaxSystemTextBytes = 128;

// An archive's path, terminator included; a longer path is refused.
constexpr size_t kMaxPackPathBytes = 256;

// MergeFrom reads all of a source's data in one piece when it spans at most
// this many bytes, and file by file otherwise.
constexpr uint64_t kMaxMergeReadAheadBytes = 32 * 1024 * 1024;

// Appended data is gathered up to this many bytes before it is written, so
// a merge of many small files costs few writes.
constexpr size_t kPackWriteBufferBytes = 256 * 1024;

// The 32-byte header at offset 0; all words little-endian.
struct PackHeader {
    uint8_t magic[4];       // 0: the bytes "PACK"
    uint32_t count;         // 4: files in the archive
    uint32_t index_offset;  // 8: where the index starts; also the end of the data area
    uint32_t word12;        // 12: 32 in a new archive, carried unchanged otherwise
    uint32_t word16;        // 16: carried unchanged (0 in a new archive)
    uint32_t names_offset;  // 20: where the names start (index offset + count x 16)
    uint32_t word24;        // 24: carried unchanged (0 in a new archive)
    uint32_t word28;        // 28: carried unchanged (0 in a new archive)
};
static_assert(sizeof(PackHeader) == kPackHeaderBytes, "header layout");

// One 16-byte index record; the index is count of them, sorted by hash.
struct PackIndexRecord {
    uint32_t hash;       // 0: PackNameHash of the name
    uint32_t offset;     // 4: where the file's data starts in the archive
    uint32_t word8;      // 8: carried unchanged from the source archive
    uint32_t size_word;  // 12: low 24 bits the data's length, high 8 bits carried
};
static_assert(sizeof(PackIndexRecord) == kPackIndexRecordBytes, "index record layout");

// An entry in memory: its index record and its name, unscrambled and
// terminated (names table entry i belongs to index record i).
struct PackEntry {
    PackIndexRecord record;
    char name[kPackNameBytes];
};

inline uint32_t PackEntryLength(const PackEntry& entry) {
    return entry.record.size_word & kPackLengthMask;
}

void DecodePackHeader(const uint8_t* bytes, PackHeader* header);
void EncodePackHeader(const PackHeader& header, uint8_t* bytes);
void DecodePackIndexRecord(const uint8_t* bytes, PackIndexRecord* record);
void EncodePackIndexRecord(const PackIndexRecord& record, uint8_t* bytes);

// Scrambling and unscrambling are the same operation: every non-zero byte of
// the 80 is combined with kPackNameKey, zero bytes stay zero.
void ScramblePackName(const uint8_t* in, uint8_t* out);

// The case-insensitive (ASCII letters) hash the index is sorted by; the
// empty name hashes to 0x12345678.
uint32_t PackNameHash(const char* name);

// Why Open refused an archive.
enum class PackOpenResult {
    kOpened,
    kPathTooLong,       // the path does not fit kMaxPackPathBytes
    kCannotOpen,        // the system refused (missing folder, sharing, rights)
    kReadFailed,        // the header, index or names could not be read or written
    kTruncated,         // shorter than a header
    kBadMagic,          // does not start with "PACK"
    kTooManyEntries,    // count above kMaxPackEntries
    kIndexOutside,      // index before the data area or past the end of the file
    kNamesOutside,      // names table past the end of the file
    kDataOutside,       // an entry's data outside the data area
    kNameUnterminated,  // a name without its terminator in 80 bytes
};

// A short English description for tools and logs.
const char* DescribePackOpenResult(PackOpenResult result);

class PackFile {
public:
    explicit PackFile(MessageSink& sink);
    ~PackFile();
    PackFile(const PackFile&) = delete;
    PackFile& operator=(const PackFile&) = delete;

    // Opens the archive at path for reading and writing (sharing reading
    // only), creating it as an empty archive when missing or empty. False,
    // with the file closed, when it cannot be opened or is malformed; see
    // open_result() and last_error().
    bool Open(const char* path);
    // Opens an existing archive for reading only, for tools: nothing is
    // created, changed or saved, and add_data fails.
    bool OpenForReading(const char* path);
    bool IsOpen() const { return file_.IsOpen(); }
    PackOpenResult open_result() const { return open_result_; }
    // The system error code of the last failure (a malformed archive gives
    // platform::CorruptFileError()).
    uint32_t last_error() const { return last_error_; }

    // The entry named exactly (case-sensitive) name, or null.
    const PackEntry* Find(const char* name);

    // Stores length bytes of data under name at the end of the data area.
    // A name already present keeps its place in the index and points at the
    // new data; the old bytes stay behind as dead space. word8 and size_word
    // are the source record's (the length replaces the size word's low 24
    // bits). Fails with a message box for a name of 79 bytes or more, a name
    // holding the key byte, or a failed write; fails at once on an archive
    // that is not open for writing.
    bool add_data(const char* name, const void* data, uint32_t length, uint32_t word8,
                  uint32_t size_word);

    // add_data of every entry of source, in its index order; an entry this
    // archive already holds with the same record and bytes is left as it is,
    // so a repeated merge changes nothing.
    bool MergeFrom(PackFile& source);

    // Writes the index, the names and the header when anything changed.
    // False when a write failed (the archive on disk is then inconsistent).
    bool Save();

    // Save, then close the file and free the index; the result is Save's
    // (true for an archive that was never opened).
    bool Close();

    // The entries in index order. Valid until the next add_data or Close.
    const std::vector<PackEntry>& Entries();

    // Reads entry's data into buffer (PackEntryLength bytes).
    bool ReadEntry(const PackEntry& entry, uint8_t* buffer);

    const PackHeader& header() const { return header_; }

private:
    bool OpenWith(const char* path, platform::FileAccess access);
    bool Fail(PackOpenResult result, uint32_t error);
    bool ReadSpan(uint64_t position, uint8_t* buffer, size_t length);
    bool LoadIndex(uint64_t file_size);
    PackEntry* FindMutable(const char* name, uint32_t hash);
    bool HoldsAlready(const char* name, const uint8_t* bytes, uint32_t length, uint32_t word8,
                      uint32_t size_word);
    bool AppendData(const void* data, uint32_t length);
    bool FlushPending();
    void ShowLastError();
    void OrderEntries();
    void IndexHashes();

    MessageSink& sink_;
    PackHeader header_{};
    uint32_t data_end_ = 0;  // where the next added data goes
    platform::RandomAccessFile file_;
    bool writable_ = false;  // opened with Open, not OpenForReading
    PackOpenResult open_result_ = PackOpenResult::kCannotOpen;
    uint32_t last_error_ = 0;

    // The index is entries_ (sorted by hash, stable) merged with added_:
    // names new since the last ordering, each placed after every entry of an
    // equal hash already present, and among themselves in the order they
    // were added. added_by_hash_ finds them by hash; they are sorted (stably)
    // only when the index is saved or listed, so adding n names costs
    // O(n log n) in all, not one sort of the whole index per name.
    std::vector<PackEntry> entries_;
    std::vector<uint32_t> hashes_;  // entries_' hashes, searched without touching the entries
    std::vector<PackEntry> added_;
    std::unordered_multimap<uint32_t, uint32_t> added_by_hash_;

    // Appended data not yet written, starting at pending_offset_.
    std::vector<uint8_t> pending_;
    uint32_t pending_offset_ = 0;
};

}  // namespace engine
