// [Sign] key0 and key1, and the reading rules they rely on: the same table
// passes through Windows' private-profile services (under Wine) and through
// the reader of other systems, so update-cli reads a game folder as
// update.exe does.
#include "config/sign_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/ini_file.h"
#include "tests/support/file_helpers.h"

namespace {

class SignKeysTest : public ::testing::Test {
protected:
    // The constructor moves into the scratch folder and the destructor moves back, because the
    // readers open updatecfg.ini by relative name. Without the move back, the changed folder would
    // stay in effect for later tests.
    SignKeysTest() : folder_("sign-keys"), previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder_.Path());
    }
    ~SignKeysTest() override { std::filesystem::current_path(previous_); }

    void WriteConfig(const std::string& text) {
        ASSERT_TRUE(testsupport::WriteFileBytes(folder_.Sub("updatecfg.ini"), text));
    }

    testsupport::ScratchFolder folder_;
    std::filesystem::path previous_;
};

const std::string kKey0(64, 'a');
const std::string kKey1(64, 'b');

TEST_F(SignKeysTest, ReadsBothKeysByTheRulesOfTheProfileServices) {
    // The cases show these rules. Section and key names match regardless of case and of blanks
    // around them. Surrounding quotes are dropped. The first of two equal keys wins. A key in
    // another section is ignored. A value is cut to kSignKeyTextBytes-1 bytes.
    struct Case {
        const char* what;
        std::string file;
        std::string key0;
        std::string key1;
    } const cases[] = {
        {"both keys", "[Sign]\nkey0=" + kKey0 + "\nkey1=" + kKey1 + "\n", kKey0, kKey1},
        {"CR LF, blanks, other sections around",
         "[svrscount]\r\ncount=1\r\n[ sign ]\r\n  KEY0 = " + kKey0 + "  \r\n[Other]\r\nkey1=x\r\n",
         kKey0, ""},
        {"quotes removed", "[Sign]\nkey1=\"" + kKey1 + "\"\n", "", kKey1},
        {"first of two keys", "[Sign]\nkey0=" + kKey0 + "\nkey0=" + kKey1 + "\n", kKey0, ""},
        {"no section", "[Signs]\nkey0=" + kKey0 + "\n", "", ""},
        {"no file", "", "", ""},
        {"cut at its limit", "[Sign]\nkey0=" + std::string(200, 'c') + "\n",
         std::string(config::kSignKeyTextBytes - 1, 'c'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty file text means the case runs with no updatecfg.ini at all.
        if (c.file.empty()) {
            std::filesystem::remove(folder_.Sub("updatecfg.ini"));
        } else {
            WriteConfig(c.file);
        }
        const config::SignKeyTexts texts = config::ReadSignKeyTexts();
        EXPECT_EQ(std::string(texts.Key[0]), c.key0);
        EXPECT_EQ(std::string(texts.Key[1]), c.key1);
    }
}

TEST_F(SignKeysTest, NumbersAndDefaults) {
    // A key that is not a number reads as 0, not as the default; only a missing key yields the
    // default 5.
    WriteConfig("[svrscount]\ncount = 12\nneg=-3\nword=abc\n");
    EXPECT_EQ(config::ReadConfigInt("updatecfg.ini", "SVRSCOUNT", "Count", 5), 12);
    EXPECT_EQ(config::ReadConfigInt("updatecfg.ini", "svrscount", "neg", 5), -3);
    EXPECT_EQ(config::ReadConfigInt("updatecfg.ini", "svrscount", "word", 5), 0);
    EXPECT_EQ(config::ReadConfigInt("updatecfg.ini", "svrscount", "none", 5), 5);
    // A four-byte buffer keeps three characters plus the terminator, so the default text is cut
    // the same way a value read from the file would be.
    char text[4];
    config::ReadConfigString("updatecfg.ini", "svrscount", "none", "default", text, sizeof text);
    EXPECT_STREQ(text, "def");
}

}  // namespace
