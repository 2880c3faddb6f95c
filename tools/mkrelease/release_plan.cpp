// Name checks and the merge with the previous server manifest.
#include "tools/mkrelease/release_plan.h"

#include <cstring>
#include <set>

#include "engine/entry_name.h"
#include "engine/path_ops.h"
#include "engine/version.h"

namespace mkrelease {

namespace {

using engine::ActionKind;
using engine::ManifestEntry;

// The installed file an entry stands for, '\' taken as '/', so that entries
// written by hand with either separator are recognised.
std::string InstalledKey(const ManifestEntry& entry) {
    // The key is what InstalledName writes for the entry, or the raw entry name when InstalledName
    // returns false. Either way, it then gets the separator rewrite below.
    char installed[engine::kMaxNameBytes + 2];
    std::string key =
        engine::InstalledName(entry.name, installed, sizeof installed) ? installed : entry.name;
    // With '\' rewritten, "data\a.txt" and "data/a.txt" give the same key. The sets in
    // MergeWithPrevious then treat them as one file.
    for (char& c : key) {
        if (c == '\\') c = '/';
    }
    return key;
}

// Tests each prefix that ends just before a '/'. For "data/maps/x.map" it tries "data", then
// "data/maps". The whole key is never tested here; an exact match is caught through the touched
// set instead.
bool BelowAny(const std::string& key, const std::set<std::string>& folders) {
    for (size_t slash = key.find('/'); slash != std::string::npos;
         slash = key.find('/', slash + 1)) {
        if (folders.count(key.substr(0, slash)) != 0) return true;
    }
    return false;
}

// The result is copied into a std::string before the local buffer goes out of scope.
std::string VersionText(uint32_t version) {
    char text[engine::kVersionTextBytes];
    return engine::FormatVersion(version, text, sizeof text);
}

}  // namespace

// One byte of the name array holds the terminating '\0'. So the longest name is kMaxNameBytes - 1,
// the same limit MakeEntry and the length check in NameProblem enforce.
std::string NameTooLongProblem() {
    return "longer than the " + std::to_string(engine::kMaxNameBytes - 1) +
           " bytes a manifest name may have";
}

std::string NameProblem(const ManifestEntry& entry) {
    // strnlen stops at the array's end. A name with no '\0' inside the array reports kMaxNameBytes
    // and is then reported as too long.
    const size_t length = strnlen(entry.name, engine::kMaxNameBytes);
    if (length == 0) return "the name is empty";
    if (length >= engine::kMaxNameBytes) return NameTooLongProblem();
    // Checks run in order: empty, too long, engine acceptance, manifest grammar, address
    // characters. Only the first problem found is returned.
    if (!engine::IsEntryNameAccepted(entry)) {
        if (entry.action == ActionKind::ReplaceSelf) {
            return "the updater refuses it: an absolute path, a drive, '..', a control character "
                   "or "
                   "one of \" & | < > ^ % (it goes into the self-replacement script)";
        }
        return "the updater refuses it: an absolute path, a drive or ':', '..' or a control "
               "character";
    }
    // A manifest line ends its name at the first space or '='.
    if (std::strpbrk(entry.name, " =") != nullptr)
        return "a manifest name cannot hold a space or '='";
    // The name goes into the address unchanged.
    if (entry.action != ActionKind::DownLoad && std::strpbrk(entry.name, "?#%") != nullptr) {
        return "'?', '#' and '%' change the address the updater asks for";
    }
    return "";
}

// The whole entry is zeroed first, so the name bytes after the terminator and any fields not set
// here are zero.
bool MakeEntry(ActionKind action, const std::string& name, uint32_t version, int32_t size,
               uint32_t crc, ManifestEntry* entry) {
    std::memset(entry, 0, sizeof *entry);
    // An embedded '\0' would cut the stored name short, so it is refused rather than truncated. A
    // size below kMaxNameBytes leaves room for the terminator copied with size() + 1.
    if (name.size() >= engine::kMaxNameBytes || name.find('\0') != std::string::npos) return false;
    entry->action = action;
    entry->version = version;
    entry->size = size;
    entry->crc = crc;
    std::memcpy(entry->name, name.c_str(), name.size() + 1);
    return true;
}

// Complete, Remove and DownLoad entries have no file on this server. Any other action kind counts
// as one that must be served.
bool HasServedFile(const ManifestEntry& entry) {
    switch (entry.action) {
    case ActionKind::Complete:
    case ActionKind::Remove:
    case ActionKind::DownLoad:
        return false;
    default:
        return true;
    }
}

bool MergeWithPrevious(const engine::WorkList& previous, const ReleaseEntries& release,
                       uint32_t version, engine::WorkList* merged, std::string* error) {
    // Clients compare entry versions with their own: entries of this release
    // reach only clients below its version.
    if (previous.count > 0 || previous.version != 0) {
        // The check is skipped only for a previous list with no entries and version 0, as in a
        // first release. Example: previous 1.2.0 and new 1.2.0 is refused; 1.2.1 passes.
        if (version <= previous.version) {
            *error = "the new version " + VersionText(version) + " is not above the previous " +
                     VersionText(previous.version);
            return false;
        }
    }

    // touched collects the normalised keys of every release entry plus the packed names, which are
    // inserted as given. Every Remove key also goes into removed_folders, so anything below it
    // counts as superseded. shipped_names keeps exact, unnormalised names.
    std::set<std::string> touched;
    std::set<std::string> removed_folders;
    std::set<std::string> shipped_names;  // exact names of files served again
    for (const ManifestEntry& entry : release.entries) {
        touched.insert(InstalledKey(entry));
        if (entry.action == ActionKind::Remove) removed_folders.insert(InstalledKey(entry));
        if (HasServedFile(entry)) shipped_names.insert(entry.name);
    }
    for (const std::string& name : release.packed_names) touched.insert(name);

    merged->version = version;
    merged->count = 0;
    merged->overflowed = false;
    // Once kMaxEntries is reached, further entries are dropped and overflowed is set, so nothing
    // is written past the array. Both loops still finish, and the error is reported once
    // afterwards.
    const auto append = [&](const ManifestEntry& entry) {
        if (merged->count == engine::kMaxEntries) {
            merged->overflowed = true;
            return;
        }
        merged->entries[merged->count++] = entry;
    };

    for (int32_t i = 0; i < previous.count; ++i) {
        ManifestEntry entry = previous.entries[i];
        // Previous Complete entries are never carried over. Previous DownLoad entries skip the
        // supersede test and are always carried.
        if (entry.action == ActionKind::Complete) continue;
        if (entry.action != ActionKind::DownLoad) {
            const std::string key = InstalledKey(entry);
            // Example: a previous "data/a.txt" is superseded by a release Remove of "data",
            // because BelowAny finds the prefix "data".
            const bool superseded = touched.count(key) != 0 || BelowAny(key, removed_folders);
            // Such a CheckCRC entry keeps its old position but takes the size, CRC and version of
            // the matching served release entry. If several match, the last one wins. The release
            // entry itself is still appended below.
            if (superseded && entry.action == ActionKind::CheckCRC &&
                shipped_names.count(entry.name) != 0) {
                for (const ManifestEntry& fresh : release.entries) {
                    if (std::strcmp(fresh.name, entry.name) != 0 || !HasServedFile(fresh)) continue;
                    entry.size = fresh.size;
                    entry.crc = fresh.crc;
                    entry.version = version;
                }
            } else if (superseded) {
                continue;
            }
        }
        append(entry);
    }
    for (const ManifestEntry& entry : release.entries) append(entry);
    if (merged->overflowed) {
        *error = "the manifest would hold more than the " + std::to_string(engine::kMaxEntries) +
                 " entries the updater reads";
        return false;
    }

    // Summed in 64 bits so that many 32-bit sizes cannot overflow before the comparison. Example:
    // two entries of 0x50000000 bytes each total 0xA0000000, which is above kMaxReleaseBytes.
    int64_t total = 0;
    for (int32_t i = 0; i < merged->count; ++i) {
        const ManifestEntry& entry = merged->entries[i];
        if (entry.action != ActionKind::CheckCRC && HasServedFile(entry)) total += entry.size;
    }
    if (total > kMaxReleaseBytes) {
        *error = "a client that lacks every entry would download " + std::to_string(total) +
                 " bytes in one run; the updater counts at most " +
                 std::to_string(kMaxReleaseBytes);
        return false;
    }
    return true;
}

}  // namespace mkrelease
