// switch.ini [switch]: the two switches and their defaults.
#include <gtest/gtest.h>

#include "config/switches.h"
#include "tests/support/game_folder.h"

namespace {

// Without switch.ini, or with only another section, bUpdateTimeandSelect defaults to 1 and nbgtype
// to 0. A missing key keeps its default while the other key is still read, and negative values
// pass through unchanged.
TEST(SwitchesTest, LoadedWithDefaults) {
    testsupport::GameFolder folder;
    ASSERT_TRUE(folder.Enter());
    struct Case {
        const char* name;
        const char* ini;  // null: no switch.ini
        int update_time_and_select;
        int nbgtype;
    };
    const Case cases[] = {
        {"no file", nullptr, 1, 0},
        {"other section", "[Switch2]\r\nnbgtype=3\r\n", 1, 0},
        {"both", "[switch]\r\nbUpdateTimeandSelect=0\r\nnbgtype=2\r\n", 0, 2},
        {"only nbgtype", "[switch]\r\nnbgtype=5\r\n", 1, 5},
        {"negative", "[switch]\r\nbUpdateTimeandSelect=-3\r\nnbgtype=-1\r\n", -3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed on every round, so a no-file case never sees the switch.ini from the
        // case before it.
        folder.Remove("switch.ini");
        if (c.ini != nullptr) {
            ASSERT_TRUE(folder.Write("switch.ini", c.ini));
        }
        config::Switches switches = config::LoadSwitches();
        EXPECT_EQ(switches.bUpdateTimeandSelect, c.update_time_and_select);
        EXPECT_EQ(switches.nbgtype, c.nbgtype);
    }
}

}  // namespace
