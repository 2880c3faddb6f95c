// The update server entries and backup addresses of updatecfg.ini, the tables
// they are read into, the saved selection, and the choice of one address.
//
// Sections: [svrscount] count, cursel; [server<i>] title, count, address<j>;
// [backup] count, address<j> (numbers decimal from 0). Read once when the
// main window opens; the tables then stay as they are for the window's life.
//
// Limits and what happens beyond them (docs/configuration.md):
// - entries beyond kMaxServerEntries (the window has two server buttons) are
//   not read at all and take no address slots;
// - addresses that no longer fit kAddressSlots are not read, and the entry's
//   AddressCount counts only the addresses it got, so an entry never reaches
//   into a slot that is not its own;
// - an entry with a count of 0 or less gets AddressCount 0, and ChooseAddress
//   gives kNoAddress for it: no update can start on it;
// - backup addresses beyond kMaxBackupAddresses are not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace config {

constexpr int32_t kMaxServerEntries = 2;
constexpr int32_t kAddressSlots = 64;
constexpr size_t kAddressBytes = 256;
constexpr size_t kTitleBytes = 32;
// The update worker takes the backups as one block of these slots and keeps
// at most this many: the window checks at compile time that both agree.
constexpr int32_t kMaxBackupAddresses = 256;
constexpr size_t kBackupAddressBytes = 1024;

constexpr char kDefaultServerTitle[] = "青霄梦录升级服务器";

// The slot ChooseAddress gives when an entry has no address to offer.
constexpr int32_t kNoAddress = -1;

struct ServerGroup {
    int32_t AddressCount = 0;  // addresses of the entry, in consecutive slots
    int32_t FirstAddress = 0;  // slot of the first one in AddressTable
};

// About 17 KB, and the backups' 256 KB on the heap.
struct ServerList {
    int32_t ServerCount = 0;  // entries read, 0 (no server list) to kMaxServerEntries
    int32_t cursel = 0;       // stored selection, within the entries (0 without any)
    char Titles[kMaxServerEntries][kTitleBytes] = {};  // captions of the server buttons
    ServerGroup ServerGroups[kMaxServerEntries];
    char AddressTable[kAddressSlots][kAddressBytes] = {};
    int32_t AddressTotal = 0;  // slots filled, entry 0's first
    // One contiguous block of BackupCount addresses, as the update worker takes it.
    std::unique_ptr<char[][kBackupAddressBytes]> BackupList{
        new char[kMaxBackupAddresses][kBackupAddressBytes]()};
    int32_t BackupCount = 0;
};

// Fills list from updatecfg.ini in the current directory (missing keys give
// the defaults: no entries, no backups, the default title, empty addresses)
// and returns ServerCount.
int32_t LoadServerList(ServerList* list);

// Writes [svrscount] cursel as the decimal index. A file that cannot be
// written keeps its old value; nobody depends on the outcome.
void SaveCurrentSelection(int32_t index);

// The slot of the address an update of entry `entry` uses at calendar time
// now_seconds (seconds since 1970 UTC, as an unsigned 32-bit number):
// FirstAddress + now_seconds mod AddressCount, so the same second always
// picks the same address and successive seconds walk through the entry's
// addresses. kNoAddress when the entry does not exist or has no address.
int32_t ChooseAddress(const ServerList& list, int32_t entry, uint32_t now_seconds);

}  // namespace config
