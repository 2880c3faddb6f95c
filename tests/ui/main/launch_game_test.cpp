// The game's command line: account and password only when the game takes
// them, and never a cut command.
#include <gtest/gtest.h>

#include <string>

#include "ui/main/launch_game.h"

namespace {

// Without pass only the game string is used; with pass the account and password follow after
// single spaces, unquoted, and an empty password still leaves a trailing space.
TEST(FormGameCommandLineTest, Cases) {
    const struct {
        const char* game;
        bool pass;
        const char* account;
        const char* password;
        const char* expected;
    } cases[] = {
        {"game.exe", false, "ann", "pw", "game.exe"},
        {"game.exe -window", false, "", "", "game.exe -window"},
        {"game.exe", true, "ann", "secret word", "game.exe ann secret word"},
        {"game.exe", true, "ann", "", "game.exe ann "},
        {"C:\\Program Files\\g.exe", true, "a", "b", "C:\\Program Files\\g.exe a b"},
    };
    for (const auto& c : cases) {
        char out[config::kGameCommandBytes];
        EXPECT_TRUE(mainwin::FormGameCommandLine(c.game, c.pass, c.account, c.password, out));
        EXPECT_STREQ(out, c.expected);
    }
}

// 255 characters fit while 256 do not, and a command of 200 + 1 + 7 + 1 + 60 = 269 characters is
// refused, leaving out empty rather than shortened.
TEST(FormGameCommandLineTest, ACommandThatDoesNotFitIsRefusedNotCut) {
    const std::string game(200, 'g');
    const std::string password(60, 'p');
    char out[config::kGameCommandBytes];
    EXPECT_FALSE(
        mainwin::FormGameCommandLine(game.c_str(), true, "account", password.c_str(), out));
    EXPECT_STREQ(out, "");
    const std::string fits(255, 'g');
    EXPECT_TRUE(mainwin::FormGameCommandLine(fits.c_str(), false, "", "", out));
    EXPECT_FALSE(mainwin::FormGameCommandLine((fits + "g").c_str(), false, "", "", out));
}

}  // namespace
