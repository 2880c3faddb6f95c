// The server list of updatecfg.ini read into its tables, the saved selection,
// and the clock-based choice of one address of an entry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/server_list.h"
#include "tests/support/game_folder.h"

namespace {

using config::ChooseAddress;
using config::LoadServerList;
using config::ServerList;

// "[server<entry>] count=<n>" with addresses named "s<entry>-<j>".
std::string Entry(int entry, int count, const char* title = nullptr) {
    // The count line is written exactly as given, even when it is 0 or negative, so a case can
    // test how the loader treats such counts; a count of 0 or below makes the loop write no
    // address lines.
    std::string text = "[server" + std::to_string(entry) + "]\r\n";
    if (title != nullptr) text += std::string("title=") + title + "\r\n";
    text += "count=" + std::to_string(count) + "\r\n";
    for (int j = 0; j < count; ++j) {
        text += "address" + std::to_string(j) + "=s" + std::to_string(entry) + "-" +
                std::to_string(j) + "\r\n";
    }
    return text;
}

// The count is taken as text, so values such as "-2" reach the file unchanged; an empty cursel
// leaves out the key, so the loader's handling of a missing cursel is what gets tested.
std::string Counts(const std::string& count, const std::string& cursel = "") {
    std::string text = "[svrscount]\r\ncount=" + count + "\r\n";
    if (!cursel.empty()) text += "cursel=" + cursel + "\r\n";
    return text;
}

class ServerListTest : public ::testing::Test {
protected:
    // SetUp enters a fresh game folder before every test, so the updatecfg.ini that Load writes is
    // the file that LoadServerList and SaveCurrentSelection see.
    void SetUp() override { ASSERT_TRUE(folder_.Enter()); }
    // An empty ini writes nothing and keeps whatever file is already there, which lets a test
    // reread a file that SaveCurrentSelection changed. The return value of LoadServerList must
    // equal the ServerCount it stores.
    std::unique_ptr<ServerList> Load(const std::string& ini) {
        if (!ini.empty()) {
            EXPECT_TRUE(folder_.Write("updatecfg.ini", ini));
        }
        auto list = std::make_unique<ServerList>();
        EXPECT_EQ(LoadServerList(list.get()), list->ServerCount);
        return list;
    }
    testsupport::GameFolder folder_;
};

// This is the expected layout of one entry: how many addresses it kept, and the AddressTable slot
// that holds its first one.
struct Group {
    int count;
    int first;
};

// Each case pairs a file text with the ServerCount, cursel, per-entry groups and AddressTotal that
// the loader must produce from it.
struct ListCase {
    const char* name;
    std::string ini;
    int server_count;
    int cursel;
    std::vector<Group> groups;
    int address_total;
};

// Every entry's addresses are its own consecutive slots, in reading order.
void ExpectTables(const ServerList& list, const ListCase& c) {
    ASSERT_EQ(list.ServerCount, c.server_count);
    EXPECT_EQ(list.cursel, c.cursel);
    EXPECT_EQ(list.AddressTotal, c.address_total);
    // This checks the case table itself, so that ServerGroups and groups are only indexed up to a
    // count on which both agree.
    ASSERT_EQ(static_cast<int>(c.groups.size()), c.server_count);
    for (int i = 0; i < c.server_count; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(list.ServerGroups[i].AddressCount, c.groups[i].count);
        EXPECT_EQ(list.ServerGroups[i].FirstAddress, c.groups[i].first);
        for (int j = 0; j < c.groups[i].count; ++j) {
            // Entry i's address j was written as "s<i>-<j>", so slot first+j must hold that text;
            // with first 60 and count 4, slots 60 to 63 hold s1-0 to s1-3.
            std::string expected = "s" + std::to_string(i) + "-" + std::to_string(j);
            EXPECT_STREQ(list.AddressTable[c.groups[i].first + j], expected.c_str());
        }
    }
}

TEST_F(ServerListTest, TablesFromTheFile) {
    // The table shows these rules. A count of 0 or below reads no entries. A cursel outside 0 to
    // count-1 falls back to 0, including 2 in "three entries" once only two entries are read. An
    // entry with zero or negative addresses takes no slot, so the next entry starts at the same
    // slot.
    const ListCase cases[] = {
        {"no file", "", 0, 0, {}, 0},
        {"no count", "[server0]\r\ncount=1\r\naddress0=a\r\n", 0, 0, {}, 0},
        {"count 0", Counts("0") + Entry(0, 1), 0, 0, {}, 0},
        {"negative count", Counts("-2") + Entry(0, 1), 0, 0, {}, 0},
        {"one entry", Counts("1") + Entry(0, 2), 1, 0, {{2, 0}}, 2},
        {"two entries", Counts("2", "1") + Entry(0, 1) + Entry(1, 3), 2, 1, {{1, 0}, {3, 1}}, 4},
        {"cursel -1", Counts("2", "-1") + Entry(0, 1) + Entry(1, 1), 2, 0, {{1, 0}, {1, 1}}, 2},
        {"cursel = count", Counts("2", "2") + Entry(0, 1) + Entry(1, 1), 2, 0, {{1, 0}, {1, 1}}, 2},
        // Only two server buttons exist: a third entry is not read and takes no slot.
        {"three entries",
         Counts("3", "2") + Entry(0, 1) + Entry(1, 1) + Entry(2, 5),
         2,
         0,
         {{1, 0}, {1, 1}},
         2},
        {"entry without address",
         Counts("2") + Entry(0, 0) + Entry(1, 2),
         2,
         0,
         {{0, 0}, {2, 0}},
         2},
        {"negative address count",
         Counts("2") + Entry(0, -4) + Entry(1, 1),
         2,
         0,
         {{0, 0}, {1, 0}},
         1},
        // 64 slots: the second entry keeps only the four that still fit.
        {"more than 64 addresses",
         Counts("2") + Entry(0, 60) + Entry(1, 10),
         2,
         0,
         {{60, 0}, {4, 60}},
         64},
        {"first entry fills the table",
         Counts("2") + Entry(0, 100) + Entry(1, 3),
         2,
         0,
         {{64, 0}, {0, 64}},
         64},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed before each case, so the "no file" case does not read the file left
        // by the previous case.
        folder_.Remove("updatecfg.ini");
        auto list = Load(c.ini);
        ExpectTables(*list, c);
    }
}

TEST_F(ServerListTest, TitlesAndAddressesWithDefaultsAndCuts) {
    // Both strings are longer than their fields, so they must come back cut: 255 bytes for an
    // address and 31 for a title, each leaving room for the terminating zero.
    std::string long_address(300, 'h');
    std::string long_title(40, 't');
    // Entry 0 has no title line and no address1 line. Slots follow the order of the entries, so
    // entry 1's only address lands in slot 3, after entry 0's three slots.
    auto list = Load(Counts("2") + "[server0]\r\ncount=3\r\naddress0=" + long_address +
                     "\r\naddress2=http://127.0.0.1:8080/up\r\n" +
                     "[server1]\r\ntitle=" + long_title + "\r\ncount=1\r\naddress0=电信\r\n");
    ASSERT_EQ(list->ServerCount, 2);
    // Entry 0 has no title line, so it must carry the fixed default title bytes.
    EXPECT_STREQ(list->Titles[0],
                 "\xc7\xe0\xcf\xf6\xc3\xce\xc2\xbc\xc9\xfd\xbc\xb6\xb7\xfe\xce\xf1\xc6\xf7");
    EXPECT_EQ(std::string(list->Titles[1]), long_title.substr(0, 31));
    EXPECT_EQ(std::string(list->AddressTable[0]), long_address.substr(0, 255));
    EXPECT_STREQ(list->AddressTable[1], "");  // missing, handed on empty
    EXPECT_STREQ(list->AddressTable[2], "http://127.0.0.1:8080/up");
    EXPECT_STREQ(list->AddressTable[3], "\xb5\xe7\xd0\xc5");  // GBK bytes passed on unchanged

    // 40 bytes of double-byte characters: cut within the 32-byte field to a
    // prefix (Wine stops before a character that would not fit whole).
    std::string chinese_title;
    // Twenty double-byte characters make 40 bytes, so the limit falls inside a character. The
    // checks accept 30 or 31 bytes, as long as the result is a leading part of the original bytes.
    for (int i = 0; i < 20; ++i) chinese_title += "服";
    list = Load(Counts("1") + "[server0]\r\ntitle=" + chinese_title + "\r\ncount=0\r\n");
    std::string title = list->Titles[0];
    EXPECT_LE(title.size(), 31u);
    EXPECT_GE(title.size(), 30u);
    EXPECT_EQ(title, chinese_title.substr(0, title.size()));
}

TEST_F(ServerListTest, BackupAddresses) {
    struct Case {
        const char* count;
        int expected;
    };
    // Counts of 0 or below give no backups, and 300 is cut to kMaxBackupAddresses. All 300 address
    // lines are always written, so only the count decides how many are read.
    const Case cases[] = {
        {"0", 0}, {"-1", 0}, {"2", 2}, {"40", 40}, {"300", config::kMaxBackupAddresses}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::string ini = std::string("[backup]\r\ncount=") + c.count + "\r\n";
        for (int i = 0; i < 300; ++i) {
            ini += "address" + std::to_string(i) + "=b" + std::to_string(i) + "\r\n";
        }
        auto list = Load(ini);
        EXPECT_EQ(list->ServerCount, 0);  // backups are read even without entries
        ASSERT_EQ(list->BackupCount, c.expected);
        for (int i = 0; i < c.expected; ++i) {
            EXPECT_EQ(std::string(list->BackupList[i]), "b" + std::to_string(i));
        }
    }

    // The 1100-byte backup keeps 1023 bytes plus the terminator. With count=2 and only address0
    // present, the second backup comes back empty, and the count stays 2.
    std::string long_backup(1100, 'b');
    auto list = Load("[backup]\r\ncount=2\r\naddress0=" + long_backup + "\r\n");
    ASSERT_EQ(list->BackupCount, 2);
    EXPECT_EQ(std::string(list->BackupList[0]), long_backup.substr(0, 1023));
    EXPECT_STREQ(list->BackupList[1], "");
}

TEST_F(ServerListTest, SavedSelectionIsReadBack) {
    // The comment line and the [run] section around [svrscount] show that saving cursel leaves the
    // other lines of the file in place.
    std::string ini = "; kept\r\n[run]\r\ngame_exe=game.exe -x\r\n" + Counts("2", "0") +
                      Entry(0, 1) + Entry(1, 1);
    ASSERT_TRUE(folder_.Write("updatecfg.ini", ini));
    config::SaveCurrentSelection(1);
    EXPECT_EQ(Load("")->cursel, 1);

    std::string text;
    ASSERT_TRUE(folder_.Read("updatecfg.ini", &text));
    EXPECT_NE(text.find("cursel=1"), std::string::npos);
    EXPECT_NE(text.find("game_exe=game.exe -x"), std::string::npos);

    // Saving 0 after 1 shows that the key is overwritten, not only added the first time.
    config::SaveCurrentSelection(0);
    EXPECT_EQ(Load("")->cursel, 0);
}

TEST_F(ServerListTest, SavingWithoutFileCreatesIt) {
    // With no updatecfg.ini present, saving creates one that holds a [svrscount] section with the
    // cursel.
    config::SaveCurrentSelection(1);
    std::string text;
    ASSERT_TRUE(folder_.Read("updatecfg.ini", &text));
    EXPECT_NE(text.find("[svrscount]"), std::string::npos);
    EXPECT_NE(text.find("cursel=1"), std::string::npos);
}

// Two entries: slots 0 for entry 0, slots 1 to 3 for entry 1, and an entry without addresses.
ServerList ChoiceList() {
    // Only the group table and the counts are filled in; these tests compare slot numbers, not
    // address text.
    ServerList list;
    list.ServerCount = 2;
    list.ServerGroups[0] = {1, 0};
    list.ServerGroups[1] = {3, 1};
    list.AddressTotal = 4;
    return list;
}

TEST(ChooseAddressTest, ClockPicksASlotOfTheEntry) {
    auto list = std::make_unique<ServerList>(ChoiceList());
    struct Case {
        int entry;
        uint32_t now;
        int slot;
    };
    // The slot is FirstAddress plus the unsigned time mod AddressCount. For entry 1 (first 1,
    // count 3): t=7 gives 1+1=2, t=9 gives 1+0=1, t=11 gives 1+2=3. Entry 0 has one address, so
    // every time picks slot 0. Entries 2 and -1 lie outside ServerCount.
    const Case cases[] = {
        {1, 7, 2},
        {1, 9, 1},
        {1, 10, 2},
        {1, 11, 3},
        {1, 0, 1},
        {1, 0xFFFFFFFFu, 1},  // unsigned: 4294967295 mod 3 = 0
        {1, 0x80000000u, 3},  // 2147483648 mod 3 = 2, not a negative remainder
        {0, 12345, 0},
        {2, 7, config::kNoAddress},
        {-1, 7, config::kNoAddress},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << c.entry << " t " << c.now);
        EXPECT_EQ(ChooseAddress(*list, c.entry, c.now), c.slot);
    }
}

TEST(ChooseAddressTest, NoAddressOutsideTheEntry) {
    auto list = std::make_unique<ServerList>(ChoiceList());
    list->ServerGroups[0] = {0, 0};  // an entry without addresses offers none
    EXPECT_EQ(ChooseAddress(*list, 0, 5), config::kNoAddress);
    // At t=5 the choice is 2+(5 mod 3)=4, which is not below AddressTotal 4, so kNoAddress comes
    // back instead of an unfilled slot.
    list->ServerGroups[1] = {3, 2};  // reaching past the filled slots
    EXPECT_EQ(ChooseAddress(*list, 1, 5), config::kNoAddress);
}

TEST_F(ServerListTest, ChoiceStaysInsideEntriesCutByTheTable) {
    // Entry 0 takes slots 0 to 61, leaving two of the 64 for entry 1's five addresses. Whatever
    // the clock, each choice must land on 62 or 63 and hold one of entry 1's own names.
    auto list = Load(Counts("2") + Entry(0, 62) + Entry(1, 5));
    ASSERT_EQ(list->ServerGroups[1].AddressCount, 2);
    for (uint32_t t = 0; t < 1000; t += 7) {
        int slot = ChooseAddress(*list, 1, t);
        EXPECT_GE(slot, 62);
        EXPECT_LT(slot, 64);
        EXPECT_EQ(std::string(list->AddressTable[slot]).rfind("s1-", 0), 0u);
    }
}

}  // namespace
