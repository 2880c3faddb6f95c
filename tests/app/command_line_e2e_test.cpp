// The account and password on update.exe's command line, end to end under
// Wine: with config.ini [Client] RunType 1 they must be there and reach the
// game when it is started after a complete update; otherwise they are ignored.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "engine/crc32.h"
#include "tests/support/game_folder.h"
#include "tests/support/test_servers.h"
#include "tests/support/ui_driver.h"

namespace {

using testsupport::ChildProcess;
using testsupport::ClickResult;

// Upper bound for the message box, main window and exit waits. The fetch and the launch record
// have their own limits.
constexpr DWORD kWaitMs = 20000;
// Control id of the start button, which the test waits on and then clicks.
constexpr int kStart = 1010;

// One launch scenario: the config.ini to write, the arguments after the quoted program path, and
// the expected outcome.
struct CommandLineCase {
    const char* name;
    const char* config;  // config.ini, nullptr for none
    std::string arguments;
    bool usage;  // the usage message and exit code 1
    // The expected text after "command_line=" in the game's launch record. It is unused when usage
    // is true.
    std::string game_command_line;
};

// Lets gtest name a failing case by its name instead of dumping its bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {
protected:
    void SetUp() override {
        std::string error;
        // The servers must load first: their http_base is written into updatecfg.ini by
        // PublishAndConfigure.
        ASSERT_TRUE(testsupport::LoadTestServers(&servers, &error)) << error;
        ASSERT_FALSE(folder.Path().empty());
    }
    void TearDown() override {
        DWORD code;
        // A zero timeout only checks for exit. An updater still running after a failed assertion
        // is killed so it does not outlive the test.
        if (!updater.WaitExit(0, &code)) updater.Kill();
    }

    // One small file to fetch, then the start button is enabled.
    void PublishAndConfigure() {
        const std::string bytes = "a small file\n";
        char crc[16];
        // The CRC is written in lowercase hex with no prefix, as the Replace entry below carries
        // it.
        std::snprintf(crc, sizeof crc, "%x", engine::Crc32(0, bytes.data(), bytes.size()));
        testsupport::WriteServedFile(servers, "startup_command_line/a.dat", bytes);
        // The served version 1.0.1 is above the local 1.0.0 written below, so the updater has this
        // one file to fetch.
        testsupport::WriteServedFile(servers, "startup_command_line/version.ini",
                                     "version = 1.0.1\na.dat = Replace(1.0.1, " +
                                         std::to_string(bytes.size()) + ", 0, " + crc + ")\n");
        folder.Write("version.ini", "version = 1.0.0\n");
        folder.Write("switch.ini", "[switch]\r\nbUpdateTimeandSelect=0\r\n");
        // One server with one address, which points at the served folder.
        folder.Write("updatecfg.ini",
                     "[svrscount]\r\ncount=1\r\n[server0]\r\ncount=1\r\naddress0=" +
                         servers.http_base + "/startup_command_line\r\n");
        // The helper is copied as game.exe. Its launch record is read at the end of Run.
        ASSERT_TRUE(CopyFileA(testsupport::HelperProgram("fake_game.exe").c_str(),
                              folder.PathOf("game.exe").c_str(), FALSE));
    }

    testsupport::TestServers servers;
    testsupport::GameFolder folder;
    ChildProcess updater;
};

TEST_P(CommandLineTest, Run) {
    const CommandLineCase& c = GetParam();
    PublishAndConfigure();
    // config.ini is written after the shared setup, so each case alone decides RunType. A nullptr
    // leaves no config at all.
    if (c.config != nullptr) folder.Write("config.ini", c.config);
    // The program path is quoted, so the arguments text starts right after its closing quote.
    ASSERT_TRUE(updater.Start("\"" + testsupport::WindowsPath(UPDATE_EXE) + "\" " + c.arguments,
                              folder.Path()));
    // No real exit leaves this value, so a WaitExit that fails shows up in the exit code checks.
    DWORD code = 0xDEAD;
    // Refused arguments end in an error box that the test answers and in exit code 1. No main
    // window may exist afterwards.
    if (c.usage) {
        testsupport::MessageBoxSeen box;
        ASSERT_TRUE(testsupport::AnswerMessageBox(updater.Pid(), kWaitMs, &box));
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.text, "Usage: XX.exe Account password");
        EXPECT_TRUE(updater.WaitExit(kWaitMs, &code));
        EXPECT_EQ(code, 1u);
        EXPECT_EQ(testsupport::FindMainWindow(updater.Pid()), nullptr);
        return;
    }
    HWND window = testsupport::WaitForMainWindow(updater.Pid(), kWaitMs);
    ASSERT_NE(window, nullptr);
    // Fetching the file may take longer than the other waits, hence its own limit of 60000 ms.
    ASSERT_TRUE(testsupport::WaitForControlEnabled(window, kStart, true, 60000));
    ASSERT_EQ(testsupport::ClickControl(window, kStart), ClickResult::kClicked);
    // Clicking start after a complete update must end the updater with code 0 and start the game.
    EXPECT_TRUE(updater.WaitExit(kWaitMs, &code));
    EXPECT_EQ(code, 0u);
    std::string launch;
    // The wait's result is not asserted. The find below fails when the expected line was not
    // recorded.
    folder.WaitForLaunchRecord("game.exe.launch.txt", 10000, &launch);
    // Matching the whole line up to CRLF makes a trailing blank or extra word count: "game.exe
    // player " is a different line from "game.exe player".
    EXPECT_NE(launch.find("command_line=" + c.game_command_line + "\r\n"), std::string::npos)
        << launch;
}

// The config under which account and password must be given.
const char kRunType1[] = "[Client]\r\nRunType=1\r\n";

// A tab does not split the account from the password, so TabOnly is refused like OneWord and
// NoArguments. Thirty-two 'a's do not fit the account field. Under RunType 2 or with no config the
// arguments are not read, even empty or two-word ones, and the game gets only its name.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"TwoWords", kRunType1, "player secret", false, "game.exe player secret"},
        CommandLineCase{"OneWord", kRunType1, "player", true, ""},
        CommandLineCase{"WordAndTrailingBlank", kRunType1, "player ", false, "game.exe player "},
        CommandLineCase{"ThreeWords", kRunType1, "player two words", false,
                        "game.exe player two words"},
        CommandLineCase{"TabOnly", kRunType1, "player\tsecret", true, ""},
        CommandLineCase{"NoArguments", kRunType1, "", true, ""},
        // A cut account would log in as somebody else: refused like a missing blank.
        CommandLineCase{"AccountTooLong", kRunType1, std::string(32, 'a') + " secret", true, ""},
        CommandLineCase{"RunTypeTwo", "[Client]\r\nRunType=2\r\n", "", false, "game.exe"},
        CommandLineCase{"RunTypeAbsent", nullptr, "player secret", false, "game.exe"}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) {
        // Case names become test names, e.g. CommandLines/CommandLineTest.Run/TwoWords.
        return std::string(info.param.name);
    });

}  // namespace
