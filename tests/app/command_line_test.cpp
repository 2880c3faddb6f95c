// The arguments text of update.exe and the account and password in it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/command_line.h"

namespace {

TEST(ArgumentsText, FollowsThePlatformsStartUpRules) {
    struct Case {
        const char* command_line;
        const char* arguments;
    };
    const Case cases[] = {
        {"update.exe", ""},
        {"update.exe acc pw", "acc pw"},
        {"\"C:\\Game Dir\\update.exe\" acc pw", "acc pw"},
        // The quoted name ends at its closing quote, even inside a word.
        {"\"up date\".exe acc", ".exe acc"},
        {"\"unterminated name acc", ""},
        // Tabs and other codes up to 32 end an unquoted name and are skipped after it.
        {"update.exe\t\t acc\tpw ", "acc\tpw "},
        {"update.exe \x01\x1f"
         "acc",
         "acc"},
        // GBK bytes are above 32: they belong to the name.
        {"升级.exe 帐号 密码", "帐号 密码"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command_line);
        EXPECT_STREQ(app::ArgumentsText(c.command_line), c.arguments);
    }
}

TEST(AccountArguments, SplitAtTheFirstBlankWithinTheirFields) {
    struct Case {
        std::string arguments;
        app::AccountArguments result;
        const char* account;
        const char* password;
    };
    const std::string account31(31, 'a');
    const std::string password63(63, 'p');
    const Case cases[] = {
        {"player secret", app::AccountArguments::kTaken, "player", "secret"},
        {"player", app::AccountArguments::kNoBlank, "", ""},
        {"player ", app::AccountArguments::kTaken, "player", ""},
        {"player two words", app::AccountArguments::kTaken, "player", "two words"},
        {"player\tsecret", app::AccountArguments::kNoBlank, "", ""},
        {"", app::AccountArguments::kNoBlank, "", ""},
        {" secret", app::AccountArguments::kTaken, "", "secret"},
        {account31 + " " + password63, app::AccountArguments::kTaken, account31.c_str(),
         password63.c_str()},
        {account31 + "a x", app::AccountArguments::kTooLong, "", ""},
        {"x " + password63 + "p", app::AccountArguments::kTooLong, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Guard bytes after each field catch a write past its end.
        struct {
            char account[32];
            char guard1[8];
            char password[64];
            char guard2[8];
        } fields;
        std::memset(&fields, 'X', sizeof fields);
        EXPECT_EQ(
            app::TakeAccountArguments(c.arguments.c_str(), fields.account, sizeof fields.account,
                                      fields.password, sizeof fields.password),
            c.result);
        EXPECT_STREQ(fields.account, c.account);
        EXPECT_STREQ(fields.password, c.password);
        EXPECT_EQ(std::string(fields.guard1, 8), std::string(8, 'X'));
        EXPECT_EQ(std::string(fields.guard2, 8), std::string(8, 'X'));
    }
}

}  // namespace
