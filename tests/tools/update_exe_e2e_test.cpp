// update.exe under Wine applies a release that mkrelease made from two client
// folders: the copy of the old folder equals the new one byte for byte, and a
// second start of the updater downloads nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/screenshot_win.h"
#include "tests/support/test_servers.h"
#include "tests/support/ui_driver.h"
#include "tests/tools/release_folders.h"
#include "tools/mkrelease/commands.h"

namespace {

using releasetest::ReadTree;
using releasetest::Tree;
using releasetest::WriteTree;

// Every wait on the updater's window, its controls, a message box and its exit uses this 30 s
// bound, so a hung updater fails the test instead of blocking it.
constexpr DWORD kWaitMs = 30000;
// Control IDs in the updater's window that the UI driver works with. kStatus holds the status
// text. kStart and kUpdate are checked for being enabled. kClose is clicked to end each run.
constexpr int kStatus = 1001;
constexpr int kStart = 1010;
constexpr int kUpdate = 1020;
constexpr int kClose = 1022;
// The process exit code expected after Close is clicked; it has the same value as kClose.
constexpr DWORD kClosedResult = 1022;

// update.exe is started twice on one client folder. The request counts stay at one per file after
// the second start, and served counts only grow, so the second run fetched nothing.
TEST(UpdateExeEndToEnd, ReleaseFromMkreleaseBringsTheOldClientToTheNewOne) {
    testsupport::TestServers servers;
    std::string error;
    // Without the servers' roots and base addresses no release can be published or fetched, so the
    // test ends here.
    ASSERT_TRUE(testsupport::LoadTestServers(&servers, &error)) << error;
    releasetest::ScratchFolder scratch("update-exe-e2e");
    const std::string name = "update_exe_e2e";

    // The server list and the switches ship with both clients, so they are
    // never part of the release.
    const std::string config =
        "[svrscount]\r\ncount=1\r\ncursel=0\r\n[server0]\r\ntitle=一区\r\ncount=1\r\n"
        "address0=" +
        servers.fault_base + "/ok/" + name + "\r\n";
    // The bytes follow i * 31 mod 253, so the file is not one repeated value; for example i = 9
    // gives 279 mod 253 = 26.
    std::string big(300000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 253);
    // Both trees carry these files unchanged, so mkrelease leaves them out of the release, while
    // the updater still finds its server address and switches in them.
    const Tree shared = {{"updatecfg.ini", config},
                         {"switch.ini", "[switch]\r\nbUpdateTimeandSelect=0\r\n"}};
    Tree c0 = {{"version.ini", "version = 1.0.0\n"},
               {"data/map.dat", "map 0"},
               {"data/gone/a.dat", "a"},
               {"tool.exe", "MZ tool 0"},
               {"readme.txt", "read me"}};
    Tree c1 = {{"version.ini", "version = 1.0.1\n"},
               {"data/map.dat", "map 1"},
               {"data/big.bin", big},
               {"tool.exe", "MZ tool 1"},
               {"readme.txt", "read me"},
               {"bin/new.dll", "new"}};
    c0.insert(shared.begin(), shared.end());
    c1.insert(shared.begin(), shared.end());
    ASSERT_TRUE(WriteTree(scratch.Sub("c0"), c0));
    ASSERT_TRUE(WriteTree(scratch.Sub("c1"), c1));
    // The client starts as a copy of c0 and is the only folder the updater changes; c0 and c1 stay
    // as mkrelease's inputs and the expected result.
    ASSERT_TRUE(WriteTree(scratch.Sub("client"), c0));
    std::string out;
    // The release goes to www_root/name, the path that the config's address reaches through the
    // fault server's /ok route, which counts requests per file.
    ASSERT_EQ(releasetest::RunTool(mkrelease::RunMkrelease,
                                   {"mkrelease", "make", scratch.Sub("c0"), scratch.Sub("c1"),
                                    servers.www_root + "/" + name, "--version", "1.0.1"},
                                   &out, &error),
              mkrelease::kExitOk)
        << error;

    // UPDATE_EXE is not defined in this file; WindowsPath gives the form the started process
    // needs, and it is quoted in the command line below.
    const std::string exe = testsupport::WindowsPath(UPDATE_EXE);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        testsupport::ChildProcess updater;
        ASSERT_TRUE(updater.Start("\"" + exe + "\"", scratch.Sub("client")));
        HWND window = testsupport::WaitForMainWindow(updater.Pid(), kWaitMs);
        ASSERT_NE(window, nullptr);
        // Both runs wait for the same finished text with 1.0.1, because after the first run the
        // client already has that version.
        EXPECT_TRUE(
            testsupport::WaitForControlText(window, kStatus, "升级完成(本地版本1.0.1)", kWaitMs));
        // An enabled Start button marks a run that ended in success.
        EXPECT_TRUE(testsupport::WaitForControlEnabled(window, kStart, true, kWaitMs));
        if (run == 1) {
            EXPECT_TRUE(
                testsupport::SaveWindowScreenshot(window, "update_exe_release_applied.png"));
        }
        ASSERT_EQ(testsupport::ClickControl(window, kClose), testsupport::ClickResult::kClicked);
        DWORD code = 0;
        // If the updater does not exit in time it is killed; code then stays 0 and the check below
        // fails.
        if (!updater.WaitExit(kWaitMs, &code)) updater.Kill();
        EXPECT_EQ(code, kClosedResult);

        // The whole tree is compared, config files included, since c1 carries the same shared
        // files as the client.
        EXPECT_EQ(ReadTree(scratch.Sub("client")), ReadTree(scratch.Sub("c1")));
        EXPECT_EQ(releasetest::ReadText(scratch.Sub("client/version.ini")), "version = 1.0.1\n");
        // Each file was fetched once, by the first run.
        for (const char* file : {"data/map.dat", "data/big.bin", "tool.wz", "bin/new.dll"}) {
            // A count of 1 after the second run means that run requested none of these files
            // again.
            EXPECT_EQ(testsupport::ReadFaultCounts(servers, "/ok/" + name + "/" + file).requests, 1)
                << file;
        }
    }
}

// [Sign] key0 in the game folder: a release signed with another key is
// refused (the worker's box names the reason, the window's last status line
// says why, the client stays as it was); one signed with the key is applied.
TEST(UpdateExeEndToEnd, SignKeyTakesOnlyReleasesSignedWithIt) {
    testsupport::TestServers servers;
    std::string error;
    ASSERT_TRUE(testsupport::LoadTestServers(&servers, &error)) << error;
    releasetest::ScratchFolder scratch("update-exe-signed");
    const std::string name = "update_exe_signed";
    std::string out;
    for (const char* key : {"k", "other"}) {
        ASSERT_EQ(releasetest::RunTool(mkrelease::RunMkrelease,
                                       {"mkrelease", "keygen", scratch.Sub(key)}, &out, &error),
                  mkrelease::kExitOk)
            << error;
    }
    // c1 changes map.dat and adds tool.exe, so a refused run shows as map 0 and no tool.exe.
    const Tree c0 = {{"version.ini", "version = 1.0.0\n"}, {"data/map.dat", "map 0"}};
    const Tree c1 = {
        {"version.ini", "version = 1.0.1\n"}, {"data/map.dat", "map 1"}, {"tool.exe", "MZ tool 1"}};
    ASSERT_TRUE(WriteTree(scratch.Sub("c0"), c0));
    ASSERT_TRUE(WriteTree(scratch.Sub("c1"), c1));
    // The same two folders are released twice, each signed with its own key, into a subfolder
    // named after that key.
    for (const char* key : {"k", "other"}) {
        ASSERT_EQ(releasetest::RunTool(mkrelease::RunMkrelease,
                                       {"mkrelease", "make", scratch.Sub("c0"), scratch.Sub("c1"),
                                        servers.www_root + "/" + name + "/" + key, "--version",
                                        "1.0.1", "--sign", scratch.Sub(key)},
                                       &out, &error),
                  mkrelease::kExitOk)
            << error;
    }
    // The public key written by keygen for "k" goes into key0 of every client's config, so only
    // the "k" release should be trusted.
    const std::string key0 = releasetest::ReadFile(scratch.Sub("k.pub"));
    const std::string exe = testsupport::WindowsPath(UPDATE_EXE);
    struct Case {
        const char* release;
        const char* status;
        const char* screenshot;
    } const cases[] = {
        {"other", "更新签名校验失败：签名密钥不受信任", "update_exe_signature_refused.png"},
        {"k", "升级完成(本地版本1.0.1)", "update_exe_signed_release_applied.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        // Each case builds a fresh client from c0 plus a config whose server address points at
        // that case's release, with the [Sign] section appended after it.
        Tree client = c0;
        client["switch.ini"] = "[switch]\r\nbUpdateTimeandSelect=0\r\n";
        client["updatecfg.ini"] =
            "[svrscount]\r\ncount=1\r\ncursel=0\r\n[server0]\r\ntitle=一区\r\ncount=1\r\n"
            "address0=" +
            servers.http_base + "/" + name + "/" + c.release + "\r\n[Sign]\r\nkey0=" + key0;
        const std::string folder = scratch.Sub(std::string("client-") + c.release);
        ASSERT_TRUE(WriteTree(folder, client));
        testsupport::ChildProcess updater;
        ASSERT_TRUE(updater.Start("\"" + exe + "\"", folder));
        HWND window = testsupport::WaitForMainWindow(updater.Pid(), kWaitMs);
        ASSERT_NE(window, nullptr);
        // Only the release signed by "other" is expected to be refused.
        const bool refused = std::string(c.release) == "other";
        if (refused) {
            // Every address failed: the worker's box with the last reason.
            testsupport::MessageBoxSeen box;
            // Waits for a message box of the updater's process and fills box with its text, which
            // must name version.sig as the failing file.
            EXPECT_TRUE(testsupport::AnswerMessageBox(updater.Pid(), kWaitMs, &box));
            EXPECT_NE(box.text.find("version.sig: "), std::string::npos) << box.text;
            // The run has ended once 更新 is back; the reason stays on show
            // rather than "no connection".
            EXPECT_TRUE(testsupport::WaitForControlEnabled(window, kUpdate, true, kWaitMs));
        }
        EXPECT_TRUE(testsupport::WaitForControlText(window, kStatus, c.status, kWaitMs));
        // Start stays disabled after a refusal and becomes enabled after the applied release.
        EXPECT_TRUE(testsupport::WaitForControlEnabled(window, kStart, !refused, kWaitMs));
        EXPECT_TRUE(testsupport::SaveWindowScreenshot(window, c.screenshot));
        ASSERT_EQ(testsupport::ClickControl(window, kClose), testsupport::ClickResult::kClicked);
        DWORD code = 0;
        if (!updater.WaitExit(kWaitMs, &code)) updater.Kill();
        // The expected tree is c0 or c1 plus the client's own config files; version.ini is removed
        // from both sides, so only the other files must match.
        Tree expected = refused ? c0 : c1;
        expected["switch.ini"] = client["switch.ini"];
        expected["updatecfg.ini"] = client["updatecfg.ini"];
        expected.erase("version.ini");
        Tree got = ReadTree(folder);
        got.erase("version.ini");
        EXPECT_EQ(got, expected);
    }
}

}  // namespace
