// The version manifest "version.ini": its entries, parsing, merging and writing.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace engine {

// What to do with an entry. The number is the keyword's position in the
// keyword table and is what a CheckCRC entry keeps in `done` as its fallback.
enum class ActionKind : int32_t {
    Complete = 0,     // finished; not written to the local manifest
    ExecuteExit = 1,  // run the downloaded program and end the updater
    ReplaceSelf = 2,  // replace the updater itself through a script
    Execute = 3,      // downloaded, then left pending
    Replace = 4,      // copy the downloaded file over the installed one
    Merge = 5,        // merge the downloaded pack into data\update.pak
    CheckCRC = 6,     // verify the installed file; on mismatch take done's action
    Remove = 7,       // delete the file or directory
    DownLoad = 8,     // ask the player to download by hand from the page in name
};

constexpr int32_t kActionKindCount = 9;

// Longest keyword, "ExecuteExit"; a longer one is never in the table.
constexpr size_t kMaxKeywordChars = 11;

// Largest remote manifest: the size of the buffer that receives it.
constexpr size_t kMaxManifestBytes = 102400;

// Name field: at most 255 characters and the terminator. A line whose name is
// longer is skipped, never cut into a different path.
constexpr size_t kMaxNameBytes = 256;

// Entries a work list (and a parsed remote manifest) holds.
constexpr int32_t kMaxEntries = 2560;

// Longest entry line WriteManifest writes: a 255-character name, the longest
// keyword, every number at its widest, and CR LF.
constexpr size_t kMaxManifestLineBytes = 320;

// Largest manifest text read or parsed: a full work list at its widest, so the
// local manifest always reads back whole even when it outgrew the remote one
// (its lines are normalised and its progress numbers grow).
constexpr size_t kMaxManifestFileBytes = 32 + kMaxEntries * kMaxManifestLineBytes;

// The keyword of a valid action ("Replace", ...), or nullptr for a number
// outside the table.
const char* ActionKeyword(int32_t action);

// True when number is an ActionKind (0..8); sets *action then.
bool ActionFromNumber(int32_t number, ActionKind* action);

// One entry line of the manifest, fields in file order.
struct ManifestEntry {
    ActionKind action;         // what to do
    uint32_t version;          // packed a.b.c at which the entry was published
    int32_t size;              // bytes of the file to download
    int32_t done;              // bytes downloaded; for CheckCRC: the fallback action number
    char name[kMaxNameBytes];  // relative path ('\' or '/'), or a page address for DownLoad
    uint32_t crc;              // CRC-32 of the complete file; 0 = not verified
};
static_assert(sizeof(ManifestEntry) == 276, "entry layout");

// Entries in order with their version: the parsed form of a manifest, and the
// worker's work list. About 700 KB: keep it on the heap or in a heap object,
// never on a thread's stack.
struct WorkList {
    uint32_t version = 0;  // packed header version
    int32_t count = 0;     // valid entries at the front of entries
    // Set when entries were left out: more entries than kMaxEntries, or a
    // manifest text cut at kMaxManifestFileBytes. The list is then incomplete and
    // an update run must fail instead of applying part of it. Never cleared by
    // the functions below except by a fresh parse.
    bool overflowed = false;
    ManifestEntry entries[kMaxEntries];
};

// Bytes of an offending line kept by ManifestCheck (longer lines are cut there).
constexpr size_t kMaxCheckLineBytes = 96;

// Why a manifest text did not read whole. A manifest that does not is never
// taken: its entries before the fault would be applied and the version
// raised past the ones after it, which then no later run would fetch.
enum class ManifestFault : int32_t {
    None = 0,
    NoHeader,        // the first line is not "version = a.b.c"
    UnreadableLine,  // a non-blank line that is not an entry (or a name too long)
    UnknownKeyword,  // an entry whose keyword is not in the table
    TooLong,         // more entries or bytes than a work list holds
};

// The first fault of a text, with its 1-based line number and the start of
// the line (NUL-terminated, cut at kMaxCheckLineBytes - 1 bytes).
struct ManifestCheck {
    ManifestFault fault = ManifestFault::None;
    int32_t line = 0;
    char text[kMaxCheckLineBytes] = {};
};

// Parses a manifest text of length bytes (it ends earlier at a NUL) into
// *list, replacing what it held. A UTF-8 byte-order mark before the header is
// skipped. Unparseable lines are skipped; a line whose keyword is not in the
// table stops the parse, keeping the entries before it, and makes the result
// false. Line ends may be LF or CR LF. When check is given it receives the
// first fault that keeps the text from reading whole.
bool ParseManifest(const char* text, size_t length, WorkList* list, ManifestCheck* check = nullptr);

// The same over a NUL-terminated text (only its first kMaxManifestFileBytes
// bytes are parsed; a longer text sets overflowed). A text longer than that
// limit is parsed up to its last whole line within it and marked overflowed.
bool ParseManifest(const char* text, WorkList* list, ManifestCheck* check = nullptr);

// Reads at most kMaxManifestFileBytes of the file at path (text mode) and
// parses them into *list. False when the file cannot be opened (the list is
// left as it was) or when an unknown keyword stopped the parse. A longer file
// is cut after its last whole line within the limit and marked overflowed.
bool LoadManifest(const char* path, WorkList* list, ManifestCheck* check = nullptr);

// Merges the remote manifest into the work list: a pending entry with the
// same action and name takes only the remote entry's version when both CRCs
// are equal and non-zero (the progress stays), else the remote entry whole
// (the download starts afresh); the matched remote entry is then cleared. Then every
// remote entry newer than work->version (unsigned), and every CheckCRC entry,
// is appended. *remote is consumed. The caller then sets work->version to the
// remote version. Entries that do not fit mark work as overflowed.
void MergeRemote(WorkList* work, WorkList* remote);

// Writes the list as the local manifest at path (text mode: CR LF on
// Windows), leaving out Complete entries and entries whose action is not in
// the table. A read-only file is made writable first. False when the file
// cannot be opened or a write to it fails (the system error code is then
// current).
bool WriteManifest(const WorkList& list, const char* path);

}  // namespace engine
