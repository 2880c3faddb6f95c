// config.ini [Client]: RunType and the three settings, with their defaults,
// written back as the game client expects them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "config/client_config.h"
#include "tests/support/game_folder.h"

namespace {

// Each test starts in a fresh game folder entered by Enter, which must succeed; config.ini is read
// and written there.
class ClientConfigTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.Enter()); }
    testsupport::GameFolder folder_;
};

// RunType is 0 when the file, the key or the [Client] section is missing. Among these cases
// GameTakesAccount is true only for 1; 2 does not take the account.
TEST_F(ClientConfigTest, RunType) {
    struct Case {
        const char* name;
        const char* ini;  // null: no config.ini
        int run_type;
        bool takes_account;
    };
    const Case cases[] = {
        {"no file", nullptr, 0, false},
        {"no key", "[Client]\r\nFullScreen=1\r\n", 0, false},
        {"0", "[Client]\r\nRunType=0\r\n", 0, false},
        {"1", "[Client]\r\nRunType=1\r\n", 1, true},
        {"2", "[Client]\r\nRunType=2\r\n", 2, false},
        {"other section", "[Game]\r\nRunType=1\r\n", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share the fixture's folder, so config.ini is removed first to keep one case's
        // file from reaching the next.
        folder_.Remove("config.ini");
        if (c.ini != nullptr) {
            ASSERT_TRUE(folder_.Write("config.ini", c.ini));
        }
        EXPECT_EQ(config::ReadRunType(), c.run_type);
        EXPECT_EQ(config::GameTakesAccount(), c.takes_account);
    }
}

// With nothing set both flags are off and CapPath is "DURed". Any nonzero number, 5 and -1
// included, reads as on; CapPath comes back as written, drive path or not.
TEST_F(ClientConfigTest, SettingsWithDefaults) {
    struct Case {
        const char* name;
        const char* ini;
        bool full_screen;
        bool high_resolution;
        const char* cap_path;
    };
    const Case cases[] = {
        {"no file", nullptr, false, false, "DURed"},
        {"set", "[Client]\r\nFullScreen=1\r\nHighResolution=1\r\nCapPath=D:\\Shots\r\n", true, true,
         "D:\\Shots"},
        {"5 counts as on", "[Client]\r\nFullScreen=5\r\nHighResolution=-1\r\n", true, true,
         "DURed"},
        {"off", "[Client]\r\nFullScreen=0\r\nHighResolution=0\r\nCapPath=\\pics\r\n", false, false,
         "\\pics"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder_.Remove("config.ini");
        if (c.ini != nullptr) {
            ASSERT_TRUE(folder_.Write("config.ini", c.ini));
        }
        config::ClientSettings settings = config::LoadClientSettings();
        EXPECT_EQ(settings.FullScreen, c.full_screen);
        EXPECT_EQ(settings.HighResolution, c.high_resolution);
        EXPECT_STREQ(settings.CapPath, c.cap_path);
    }
}

// FullScreen=5 loads as on and is saved as 1. RunType and Volume are not part of the settings, yet
// they must survive the save.
TEST_F(ClientConfigTest, SavedAsZeroOrOneAndOtherKeysKept) {
    ASSERT_TRUE(
        folder_.Write("config.ini", "[Client]\r\nRunType=1\r\nFullScreen=5\r\nVolume=7\r\n"));
    config::ClientSettings settings = config::LoadClientSettings();
    settings.HighResolution = true;
    std::snprintf(settings.CapPath, sizeof settings.CapPath, "%s", "截图");
    ASSERT_TRUE(config::SaveClientSettings(settings));

    std::string text;
    ASSERT_TRUE(folder_.Read("config.ini", &text));
    EXPECT_NE(text.find("FullScreen=1"), std::string::npos);
    EXPECT_NE(text.find("HighResolution=1"), std::string::npos);
    EXPECT_NE(text.find("CapPath=\xbd\xd8\xcd\xbc"), std::string::npos);  // GBK bytes as given
    EXPECT_NE(text.find("RunType=1"), std::string::npos);
    EXPECT_NE(text.find("Volume=7"), std::string::npos);

    // Loading again shows the saved values round-trip, the CapPath bytes unchanged.
    config::ClientSettings again = config::LoadClientSettings();
    EXPECT_TRUE(again.FullScreen);
    EXPECT_TRUE(again.HighResolution);
    EXPECT_STREQ(again.CapPath, "\xbd\xd8\xcd\xbc");
}

TEST_F(ClientConfigTest, SaveCreatesTheFileAndCutsTheFolder) {
    // Saving with no config.ini must create it with a [Client] section; both flags of a
    // default-constructed value are expected to save as 0.
    config::ClientSettings settings;
    std::string long_path(299, 'p');
    std::snprintf(settings.CapPath, sizeof settings.CapPath, "%s", long_path.c_str());
    ASSERT_TRUE(config::SaveClientSettings(settings));

    std::string text;
    ASSERT_TRUE(folder_.Read("config.ini", &text));
    EXPECT_NE(text.find("[Client]"), std::string::npos);
    EXPECT_NE(text.find("FullScreen=0"), std::string::npos);
    EXPECT_NE(text.find("HighResolution=0"), std::string::npos);
    // A 299-character folder is saved and comes back with 298 characters, one shorter.
    EXPECT_EQ(config::LoadClientSettings().CapPath, std::string(298, 'p'));
}

}  // namespace
