// Reading the server entries and backups of updatecfg.ini into fixed tables.
#include "config/server_list.h"

#include <cstdio>

#include "config/ini_file.h"

namespace config {

namespace {

constexpr char kCountSection[] = "svrscount";
constexpr char kBackupSection[] = "backup";
// "server%d" and "address%d" with any 32-bit number, and the terminator.
constexpr size_t kNameBytes = 24;

void ReadBackups(ServerList* list) {
    int32_t count = ReadConfigInt(kUpdateConfigFile, kBackupSection, "count", 0);
    // A count of 300 reads 256 addresses; a count of 0 or less reads none.
    if (count > kMaxBackupAddresses) count = kMaxBackupAddresses;
    list->BackupCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        char key[kNameBytes];
        std::snprintf(key, sizeof key, "address%d", static_cast<int>(i));
        ReadConfigString(kUpdateConfigFile, kBackupSection, key, "", list->BackupList[i],
                         kBackupAddressBytes);
        // Set after each read, so BackupCount always equals the addresses actually stored.
        list->BackupCount = i + 1;
    }
}

void ReadEntry(int32_t entry, ServerList* list) {
    char section[kNameBytes];
    std::snprintf(section, sizeof section, "server%d", static_cast<int>(entry));
    ReadConfigString(kUpdateConfigFile, section, "title", kDefaultServerTitle, list->Titles[entry],
                     kTitleBytes);

    int32_t count = ReadConfigInt(kUpdateConfigFile, section, "count", 0);
    ServerGroup& group = list->ServerGroups[entry];
    // Entries share AddressTable in order: when entry 0 filled slots 0 to 2, entry 1 starts at
    // slot 3.
    group.FirstAddress = list->AddressTotal;
    group.AddressCount = 0;
    // Stops once all 64 slots are filled; AddressCount counts only the addresses read, so the
    // group never reaches past AddressTotal.
    for (int32_t j = 0; j < count && list->AddressTotal < kAddressSlots; ++j) {
        char key[kNameBytes];
        std::snprintf(key, sizeof key, "address%d", static_cast<int>(j));
        ReadConfigString(kUpdateConfigFile, section, key, "",
                         list->AddressTable[list->AddressTotal], kAddressBytes);
        ++list->AddressTotal;
        ++group.AddressCount;
    }
}

}  // namespace

int32_t LoadServerList(ServerList* list) {
    *list = ServerList();
    // Backups are read even when there are no server entries.
    ReadBackups(list);

    int32_t count = ReadConfigInt(kUpdateConfigFile, kCountSection, "count", 0);
    // Without entries, ServerCount and cursel stay 0.
    if (count < 1) return 0;
    if (count > kMaxServerEntries) count = kMaxServerEntries;
    list->ServerCount = count;
    for (int32_t i = 0; i < count; ++i) ReadEntry(i, list);

    int32_t cursel = ReadConfigInt(kUpdateConfigFile, kCountSection, "cursel", 0);
    // A stored selection outside the entries read, e.g. 5 with 2 entries, falls back to 0.
    list->cursel = (cursel < 0 || cursel >= count) ? 0 : cursel;
    return count;
}

void SaveCurrentSelection(int32_t index) {
    char text[kNameBytes];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(index));
    // The result of the write is ignored.
    WriteConfigString(kUpdateConfigFile, kCountSection, "cursel", text);
}

int32_t ChooseAddress(const ServerList& list, int32_t entry, uint32_t now_seconds) {
    if (entry < 0 || entry >= list.ServerCount) return kNoAddress;
    const ServerGroup& group = list.ServerGroups[entry];
    // Rejects a group whose slots would lie outside the filled part of AddressTable.
    if (group.AddressCount <= 0 || group.FirstAddress < 0 ||
        group.FirstAddress + group.AddressCount > list.AddressTotal) {
        return kNoAddress;
    }
    // With FirstAddress 3, AddressCount 2 and now_seconds 1001, 1001 mod 2 is 1, giving slot 4.
    return group.FirstAddress +
           static_cast<int32_t>(now_seconds % static_cast<uint32_t>(group.AddressCount));
}

}  // namespace config
