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

constexpr DWORD kWaitMs = 30000;
constexpr int kStatus = 1001;
constexpr int kStart = 1010;
constexpr int kClose = 1022;
constexpr DWORD kClosedResult = 1022;

TEST(UpdateExeEndToEnd, ReleaseFromMkreleaseBringsTheOldClientToTheNewOne) {
    testsupport::TestServers servers;
    std::string error;
    ASSERT_TRUE(testsupport::LoadTestServers(&servers, &error)) << error;
    releasetest::ScratchFolder scratch("update-exe-e2e");
    const std::string name = "update_exe_e2e";

    // The server list and the switches ship with both clients, so they are
    // never part of the release.
    const std::string config =
        "[svrscount]\r\ncount=1\r\ncursel=0\r\n[server0]\r\ntitle=一区\r\ncount=1\r\n"
        "address0=" +
        servers.fault_base + "/ok/" + name + "\r\n";
    std::string big(300000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 253);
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
    ASSERT_TRUE(WriteTree(scratch.Sub("client"), c0));
    std::string out;
    ASSERT_EQ(releasetest::RunTool(mkrelease::RunMkrelease,
                                   {"mkrelease", "make", scratch.Sub("c0"), scratch.Sub("c1"),
                                    servers.www_root + "/" + name, "--version", "1.0.1"},
                                   &out, &error),
              mkrelease::kExitOk)
        << error;

    const std::string exe = testsupport::WindowsPath(UPDATE_EXE);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        testsupport::ChildProcess updater;
        ASSERT_TRUE(updater.Start("\"" + exe + "\"", scratch.Sub("client")));
        HWND window = testsupport::WaitForMainWindow(updater.Pid(), kWaitMs);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(
            testsupport::WaitForControlText(window, kStatus, "升级完成(本地版本1.0.1)", kWaitMs));
        EXPECT_TRUE(testsupport::WaitForControlEnabled(window, kStart, true, kWaitMs));
        if (run == 1) {
            EXPECT_TRUE(
                testsupport::SaveWindowScreenshot(window, "update_exe_release_applied.png"));
        }
        ASSERT_EQ(testsupport::ClickControl(window, kClose), testsupport::ClickResult::kClicked);
        DWORD code = 0;
        if (!updater.WaitExit(kWaitMs, &code)) updater.Kill();
        EXPECT_EQ(code, kClosedResult);

        EXPECT_EQ(ReadTree(scratch.Sub("client")), ReadTree(scratch.Sub("c1")));
        EXPECT_EQ(releasetest::ReadText(scratch.Sub("client/version.ini")), "version = 1.0.1\n");
        // Each file was fetched once, by the first run.
        for (const char* file : {"data/map.dat", "data/big.bin", "tool.wz", "bin/new.dll"}) {
            EXPECT_EQ(testsupport::ReadFaultCounts(servers, "/ok/" + name + "/" + file).requests, 1)
                << file;
        }
    }
}

}  // namespace
