// The UI driver against a tiny window of its own (driver_target.exe), through
// the library and through ui_driver.exe; and the stand-in game and semaphore
// holder that end-to-end tests start.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/game_folder.h"
#include "tests/support/png_writer.h"
#include "tests/support/ui_driver.h"

namespace {

using testsupport::ChildProcess;
using testsupport::ClickResult;
using testsupport::HelperProgram;

// Timeout for each wait in these tests.
constexpr DWORD kWaitMs = 10000;
// The name that hold_semaphore.exe holds when it is started without arguments, as SemaphoreHolder
// relies on.
constexpr char kGameSemaphore[] = "ZELMORIA{B732B570-F9D9-4669-8D2D-7A7DFCBC4EAD}";

TEST(UiDriverTest, DrivesAWindowOfAnotherProcess) {
    testsupport::GameFolder folder;
    ChildProcess target;
    // The path is quoted so that a space in it does not split the program name.
    ASSERT_TRUE(target.Start("\"" + HelperProgram("driver_target.exe") + "\"", folder.Path()));
    HWND window = testsupport::WaitForMainWindow(target.Pid(), kWaitMs);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(testsupport::FindMainWindow(target.Pid() + 4), nullptr);  // not another process's
    // "#32770" is the system dialog class; a timeout of 0 works because the main window is already
    // up.
    EXPECT_EQ(testsupport::WaitForWindow(target.Pid(), "#32770", "驱动测试窗口", 0), window);

    // "自动升级当前信息" as the GBK bytes the window holds.
    std::string text;
    // 1001 is the target's status text.
    ASSERT_TRUE(testsupport::ControlText(window, 1001, &text));
    EXPECT_EQ(testsupport::HexBytes(text), "d7d4b6afc9fdbcb6b5b1c7b0d0c5cfa2");
    EXPECT_EQ(testsupport::GbkToUtf8(text), u8"自动升级当前信息");
    // An unknown control id gives false.
    EXPECT_FALSE(testsupport::ControlText(window, 4321, &text));

    // The owner-drawn start button is disabled until the update button is pressed.
    EXPECT_EQ(testsupport::ControlEnabled(window, 1010), 0);
    // A disabled control is reported as kDisabled instead of being clicked.
    EXPECT_EQ(testsupport::ClickControl(window, 1010), ClickResult::kDisabled);
    EXPECT_EQ(testsupport::ClickControl(window, 4321), ClickResult::kNoControl);
    EXPECT_EQ(testsupport::ControlEnabled(window, 4321), -1);
    EXPECT_EQ(testsupport::ControlVisible(window, 1020), 1);
    // Visible and enabled, but in a corner cut off the window's shape.
    EXPECT_EQ(testsupport::ControlVisible(window, 1021), 1);
    // 1021 sits in the corner that the window's region removes, so it cannot be hit even though it
    // is visible and enabled.
    EXPECT_EQ(testsupport::ClickControl(window, 1021), ClickResult::kOutsideShape);

    // Clicking update enables start and disables update before setting the status text, so the
    // waits below succeed in this order.
    ASSERT_EQ(testsupport::ClickControl(window, 1020), ClickResult::kClicked);
    EXPECT_TRUE(testsupport::WaitForControlText(window, 1001, "下载版本信息文件", kWaitMs));
    EXPECT_TRUE(testsupport::WaitForControlEnabled(window, 1010, true, kWaitMs));
    EXPECT_EQ(testsupport::ControlEnabled(window, 1020), 0);
    ASSERT_EQ(testsupport::ClickControl(window, 1010), ClickResult::kClicked);
    // Clicking start sets the status text to the button's caption.
    EXPECT_TRUE(testsupport::WaitForControlText(window, 1001, "开始", kWaitMs));

    EXPECT_TRUE(
        testsupport::SaveScreenshot(window, testsupport::ArtifactPath("ui_driver_target.png")));
    // USER32.dll is present in any GUI process; dump.dll is not loaded by the target.
    EXPECT_EQ(testsupport::ProcessHasModule(target.Pid(), "USER32.dll"), 1);
    EXPECT_EQ(testsupport::ProcessHasModule(target.Pid(), "dump.dll"), 0);

    // The message box runs a modal loop inside the click; the driver is not held by it.
    ASSERT_EQ(testsupport::ClickControl(window, 1013), ClickResult::kClicked);
    testsupport::MessageBoxSeen seen;
    HWND box = testsupport::WaitForWindow(target.Pid(), "#32770", "错误(5)", kWaitMs);
    ASSERT_NE(box, nullptr);
    // While the modal box is up, its owner and the owner's controls are disabled, so the close
    // button reports kDisabled.
    EXPECT_EQ(testsupport::ClickControl(window, 1022), ClickResult::kDisabled);  // behind the box
    // Pressing OK lets the target continue and set the status text checked below.
    ASSERT_TRUE(testsupport::AnswerMessageBox(target.Pid(), kWaitMs, &seen));
    EXPECT_EQ(seen.caption, "错误(5)");
    EXPECT_EQ(seen.text, "升级完成\n第二行");
    EXPECT_TRUE(testsupport::WaitForControlText(window, 1001, "已关闭", kWaitMs));

    ASSERT_EQ(testsupport::ClickControl(window, 1022), ClickResult::kClicked);
    DWORD code = 0;
    ASSERT_TRUE(target.WaitExit(kWaitMs, &code));
    // 1022 comes from EndDialog with the close button's id.
    EXPECT_EQ(code, 1022u);  // all 32 bits, not the 8 a Unix parent would see
}

TEST(UiDriverTest, FullExitCodes) {
    // "-1" needs all 32 bits (0xFFFFFFFF), and 129 and 1022 do not fit in a signed byte; each
    // parsed value is compared as a DWORD.
    for (const char* code : {"-1", "129", "1022", "0"}) {
        SCOPED_TRACE(code);
        ChildProcess target;
        ASSERT_TRUE(
            target.Start("\"" + HelperProgram("driver_target.exe") + "\" --exit " + code, ""));
        // Set to a value outside the cases, so a WaitExit that left it alone would fail.
        DWORD exit_code = 1234;
        ASSERT_TRUE(target.WaitExit(kWaitMs, &exit_code));
        EXPECT_EQ(exit_code, static_cast<DWORD>(std::stol(code)));
    }
    ChildProcess missing;
    // Start reports false when the program cannot be found.
    EXPECT_FALSE(missing.Start("no-such-program.exe", ""));
}

TEST(UiDriverTest, CommandLineToolRunsAScript) {
    testsupport::GameFolder folder;
    // CR LF line ends, as a Windows file has; Words treats CR as a blank. The UTF-8 text after
    // wait-text is converted to GBK by the tool.
    std::string script = "run " + folder.Path() + " \"" + HelperProgram("driver_target.exe") +
                         "\"\r\n"
                         "wait-window last 10000\r\n"
                         "text 1001\r\n"
                         "enabled 1010\r\n"
                         "module last dump.dll\r\n"
                         "window-state\r\n"
                         "click 1020\r\n"
                         "wait-text 1001 " +
                         std::string(u8"下载版本信息文件") +
                         " 10000\r\n"
                         "wait-enabled 1020 0 10000\r\n"
                         "click 1013\r\n"
                         "messagebox last 10000\r\n"
                         "click 1022\r\n"
                         "wait-exit last 10000\r\n";
    ASSERT_TRUE(folder.Write("script.txt", script));
    ChildProcess cmd;
    // cmd.exe /c drops the outer pair of quotes, and it does the redirection of standard input and
    // standard output inside the folder.
    ASSERT_TRUE(cmd.Start(
        "cmd.exe /c \"\"" + HelperProgram("ui_driver.exe") + "\" < script.txt > out.txt\"",
        folder.Path()));
    DWORD code = 1;
    ASSERT_TRUE(cmd.WaitExit(30000, &code));
    std::string out;
    ASSERT_TRUE(folder.Read("out.txt", &out));
    EXPECT_EQ(code, 0u) << out;
    EXPECT_NE(out.find("pid "), std::string::npos) << out;
    EXPECT_NE(out.find("text hex=d7d4b6afc9fdbcb6b5b1c7b0d0c5cfa2 utf8=" +
                       std::string(u8"自动升级当前信息")),
              std::string::npos)
        << out;
    // These three commands print back to back; the foreground value is not checked.
    EXPECT_NE(out.find("enabled 0\nmodule 0\niconic 0 foreground "), std::string::npos) << out;
    // wait-text prints a "text" line once it succeeds, right after "clicked".
    EXPECT_NE(out.find("\nclicked\ntext hex="), std::string::npos) << out;
    EXPECT_NE(out.find("caption hex=b4edcef3283529"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("utf8=") + u8"升级完成\\n第二行"), std::string::npos) << out;
    // The tool prints the full code in decimal and in hex.
    EXPECT_NE(out.find("exit 1022 0x000003fe"), std::string::npos) << out;
}

TEST(UiDriverTest, CommandLineToolRefusesBadLines) {
    struct Case {
        std::string script;
        const char* output;
    };
    // In both cases the first line, sleep, prints nothing, so the whole output is exactly the
    // error line.
    const Case cases[] = {
        {"sleep 1\r\nsleep " + std::string(5000, '1') + "\r\n", "error: line too long\n"},
        {"sleep 1\r\nwait-text 1001 \xc9\xfd\xbc\xb6 0\r\n",  // GBK, not UTF-8
         "error: script line is not UTF-8 text with GBK characters\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        testsupport::GameFolder folder;
        ASSERT_TRUE(folder.Write("script.txt", c.script));
        ChildProcess cmd;
        ASSERT_TRUE(cmd.Start(
            "cmd.exe /c \"\"" + HelperProgram("ui_driver.exe") + "\" < script.txt > out.txt\"",
            folder.Path()));
        DWORD code = 0;
        ASSERT_TRUE(cmd.WaitExit(30000, &code));
        std::string out;
        ASSERT_TRUE(folder.Read("out.txt", &out));
        EXPECT_EQ(code, 1u);
        EXPECT_EQ(out, c.output);
    }
}

TEST(UiDriverTest, CommandLineToolRunsOneCommand) {
    testsupport::GameFolder folder;
    struct Case {
        std::string arguments;
        DWORD exit_code;
        std::string output;
    };
    // The last case fails at whichever check comes first, missing arguments or no window; both
    // print "error: ".
    const Case cases[] = {
        {"run " + folder.Path() + " " + HelperProgram("driver_target.exe") + " --exit 7", 0,
         "pid "},
        {"wait-semaphore no-such-semaphore 0", 1, "error: no semaphore"},
        {"no-such-command", 1, "usage: ui_driver.exe"},
        {"click", 1, "error: "},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // A file per run: a program started by the driver may still hold the last one.
        std::string out_file = "out" + std::to_string(run++) + ".txt";
        ChildProcess cmd;
        ASSERT_TRUE(cmd.Start("cmd.exe /c \"\"" + HelperProgram("ui_driver.exe") + "\" " +
                                  c.arguments + " > " + out_file + "\"",
                              folder.Path()));
        DWORD code = 99;
        ASSERT_TRUE(cmd.WaitExit(30000, &code));
        std::string out;
        ASSERT_TRUE(folder.Read(out_file, &out));
        EXPECT_EQ(code, c.exit_code) << out;
        // rfind at position 0 tests whether the output starts with the expected prefix.
        EXPECT_EQ(out.rfind(c.output, 0), 0u) << out;
    }
}

TEST(UiDriverTest, FakeGameRecordsItsLaunch) {
    testsupport::GameFolder folder;
    // Copied as game.exe, so the record file is named game.exe.launch.txt.
    ASSERT_TRUE(CopyFileA(HelperProgram("fake_game.exe").c_str(), folder.PathOf("game.exe").c_str(),
                          FALSE));
    // The second run adds non-ASCII and several arguments; both runs append to the same record
    // file.
    for (const char* arguments : {"", " 账号 pass word"}) {
        ChildProcess game;
        ASSERT_TRUE(game.Start(folder.PathOf("game.exe") + arguments, folder.Path()));
        DWORD code = 1;
        ASSERT_TRUE(game.WaitExit(kWaitMs, &code));
        EXPECT_EQ(code, 0u);
    }
    std::string record;
    ASSERT_TRUE(folder.Read("game.exe.launch.txt", &record));
    // Each launch adds its command line as given, unquoted here, and its current directory, then a
    // blank line.
    std::string expected = "command_line=" + folder.PathOf("game.exe") +
                           "\r\ncurrent_directory=" + folder.Path() + "\r\n\r\n" +
                           "command_line=" + folder.PathOf("game.exe") +
                           " 账号 pass word\r\ncurrent_directory=" + folder.Path() + "\r\n\r\n";
    EXPECT_EQ(record, expected);
}

TEST(UiDriverTest, SemaphoreHolder) {
    ChildProcess holder;
    ASSERT_TRUE(holder.Start("\"" + HelperProgram("hold_semaphore.exe") + "\"", ""));
    EXPECT_TRUE(testsupport::WaitForSemaphore(kGameSemaphore, kWaitMs));
    // Once the holder is killed, a zero wait finds no semaphore of that name.
    ASSERT_TRUE(holder.Kill());
    EXPECT_FALSE(testsupport::WaitForSemaphore(kGameSemaphore, 0));

    ChildProcess timed;
    // With these arguments the holder uses the given name and ends by itself with 0, after which
    // the semaphore is gone.
    ASSERT_TRUE(
        timed.Start("\"" + HelperProgram("hold_semaphore.exe") + "\" 1 Local\\other-name", ""));
    EXPECT_TRUE(testsupport::WaitForSemaphore("Local\\other-name", kWaitMs));
    DWORD code = 1;
    ASSERT_TRUE(timed.WaitExit(kWaitMs, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(testsupport::WaitForSemaphore("Local\\other-name", 0));
}

}  // namespace
