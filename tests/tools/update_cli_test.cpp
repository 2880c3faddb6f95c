// update-cli: the window's texts in GBK, and whole runs against the test
// servers: a release made by mkrelease from two client folders brings a copy
// of the old folder to the new one byte for byte, a second run does nothing,
// and each way a run ends has its exit code.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "engine/manifest.h"
#include "engine/pack_file.h"
#include "engine/status_channel.h"
#include "platform/clock.h"
#include "tests/support/recording_message_sink.h"
#include "tests/support/test_servers.h"
#include "tests/tools/release_folders.h"
#include "tools/mkrelease/commands.h"
#include "tools/update-cli/cli.h"
#include "tools/update-cli/progress_view.h"
#include "tools/update-cli/transfer_rate.h"

namespace {

using releasetest::ReadFile;
using releasetest::ReadTree;
using releasetest::Tree;
using releasetest::WriteTree;

// The texts as update-cli writes them: GBK on Windows, UTF-8 elsewhere.
#ifdef _WIN32
const std::string kDone102 =
    "\xC9\xFD\xBC\xB6\xCD\xEA\xB3\xC9(\xB1\xBE\xB5\xD8\xB0\xE6\xB1\xBE"
    "1.0.2)";
const std::string kDone101 =
    "\xC9\xFD\xBC\xB6\xCD\xEA\xB3\xC9(\xB1\xBE\xB5\xD8\xB0\xE6\xB1\xBE"
    "1.0.1)";
const std::string kNothingToDo = "\xD7\xDC\xB9\xB2 0 \xB8\xF6\xCE\xC4\xBC\xFE(0 KB/0 KB)";
const std::string kNoConnection =
    "\xC1\xAC\xBD\xD3\xC9\xFD\xBC\xB6\xB7\xFE\xCE\xF1\xC6\xF7\xCA\xA7\xB0\xDC\xA3\xA1";
const std::string kTransferFailed =
    "\xB8\xFC\xD0\xC2\xCA\xA7\xB0\xDC,"
    "\xC7\xEB\xB3\xA2\xCA\xD4\xC6\xE4\xCB\xFB\xC9\xFD\xBC\xB6\xB7\xFE\xCE\xF1"
    "\xC6\xF7,\xB4\xED\xCE\xF3\xB4\xFA\xC2\xEB(";
const std::string kManualDownload =
    "\xC7\xEB\xCA\xD6\xB6\xAF\xCF\xC2\xD4\xD8\xB8\xFC\xD0\xC2\xA3\xA1";
constexpr size_t kCharacterBytes = 2;
#else
const std::string kDone102 =
    "\xE5\x8D\x87\xE7\xBA\xA7\xE5\xAE\x8C\xE6\x88\x90("
    "\xE6\x9C\xAC\xE5\x9C\xB0\xE7\x89\x88\xE6\x9C\xAC"
    "1.0.2)";
const std::string kDone101 =
    "\xE5\x8D\x87\xE7\xBA\xA7\xE5\xAE\x8C\xE6\x88\x90("
    "\xE6\x9C\xAC\xE5\x9C\xB0\xE7\x89\x88\xE6\x9C\xAC"
    "1.0.1)";
const std::string kNothingToDo =
    "\xE6\x80\xBB\xE5\x85\xB1 0 \xE4\xB8\xAA\xE6\x96\x87\xE4\xBB\xB6(0 KB/0 KB)";
const std::string kNoConnection =
    "\xE8\xBF\x9E\xE6\x8E\xA5\xE5\x8D\x87\xE7\xBA\xA7\xE6\x9C\x8D\xE5\x8A\xA1\xE5\x99\xA8\xE5\xA4"
    "\xB1\xE8\xB4\xA5"
    "\xEF\xBC\x81";
const std::string kTransferFailed =
    "\xE6\x9B\xB4\xE6\x96\xB0\xE5\xA4\xB1\xE8\xB4\xA5,"
    "\xE8\xAF\xB7\xE5\xB0\x9D\xE8\xAF\x95\xE5\x85\xB6\xE4\xBB\x96"
    "\xE5\x8D\x87\xE7\xBA\xA7\xE6\x9C\x8D\xE5\x8A\xA1\xE5\x99\xA8,"
    "\xE9\x94\x99\xE8\xAF\xAF\xE4\xBB\xA3\xE7\xA0\x81(";
const std::string kManualDownload =
    "\xE8\xAF\xB7\xE6\x89\x8B\xE5\x8A\xA8\xE4\xB8\x8B\xE8\xBD\xBD\xE6\x9B\xB4\xE6\x96\xB0\xEF\xBC"
    "\x81";
constexpr size_t kCharacterBytes = 3;
#endif

TEST(ProgressViewTest, BarLineFillsTheTerminalWidthWithoutSplittingACharacter) {
    const std::string line = updatecli::BarLine("some status", 50, 100, 40);
    EXPECT_EQ(updatecli::BarLine("short", 1, 3, 40),
              "[######..............]  33% short" + std::string(6, ' '));
    EXPECT_EQ(line, "[##########..........]  50% some status");  // 39 cells: all of it
    const std::string cut = updatecli::BarLine(std::string(100, 'x'), 0, 0, 40);
    EXPECT_EQ(cut, "[....................]   0% " + std::string(11, 'x'));

    // Characters outside ASCII take two cells and are never cut in half:
    // 11 cells are left, so five characters and one space.
    const std::string chinese = updatecli::BarLine(kNoConnection, 0, 0, 40);
    EXPECT_EQ(chinese,
              "[....................]   0% " + kNoConnection.substr(0, 5 * kCharacterBytes) + " ");
}

TEST(ProgressViewTest, BarLineShowsTheRateBeforeTheText) {
    EXPECT_EQ(updatecli::BarLine("s", 1, 2, 49, "1.5 MB/s 0:03 left"),
              "[##########..........]  50% 1.5 MB/s 0:03 left s");
    // Too narrow for it: the status text keeps its place.
    EXPECT_EQ(updatecli::BarLine("s", 1, 2, 47, "1.5 MB/s 0:03 left"),
              "[##########..........]  50% s" + std::string(17, ' '));
}

// The rate over the kept samples, and the time the rest takes at that rate.
TEST(TransferRateTest, RateAndTimeLeft) {
    struct Sample {
        int64_t done;
        uint32_t ms;
    };
    struct Case {
        std::vector<Sample> samples;
        int64_t total;
        const char* text;
    } cases[] = {
        {{}, 100, "--"},
        {{{0, 0}, {1000, 100}}, 10000, "--"},  // too short a span to tell
        {{{0, 1000}, {512 * 1024, 2000}}, 1024 * 1024, "512 KB/s 0:01 left"},
        {{{0, 0}, {3 << 20, 1000}, {6 << 20, 2000}},
         (6 << 20) + (3LL << 20) * 3725,
         "3.0 MB/s 1:02:05 left"},
        {{{0, 0}, {500, 1000}}, 1000, "500 B/s 0:01 left"},
        // The records of one tick come together: one sample of that moment.
        {{{0, 0}, {900, 10}, {1000, 1000}, {3000, 1000}}, 3000, "1000 B/s 0:02 left"},
        // A file started over: the measure starts again from there.
        {{{0, 0}, {4 << 20, 1000}, {0, 1100}, {100, 1200}}, 200, "--"},
        {{{0, 0}, {1, 1000}}, int64_t(1) << 40, "1 B/s 99:59:59+ left"},
    };
    for (const Case& c : cases) {
        updatecli::TransferRate rate;
        for (const Sample& s : c.samples) rate.Add(s.done, s.ms);
        EXPECT_EQ(rate.Text(c.total), c.text) << c.total;
    }
    // Only the newest kRateSamples count: a burst long ago is forgotten.
    updatecli::TransferRate rate;
    rate.Add(0, 0);
    rate.Add(100 << 20, 100);
    for (int i = 0; i < updatecli::kRateSamples; ++i)
        rate.Add((100 << 20) + 1024 * (i + 1), 1000 + 1000 * uint32_t(i));
    EXPECT_DOUBLE_EQ(rate.BytesPerSecond(), 1024.0);
}

// Whole runs against the servers. Each test publishes into a folder of its
// own below the served root and updates client folders of its own.
class UpdateCliRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(testsupport::LoadTestServers(&servers_, &error)) << error;
        name_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        scratch_ = std::make_unique<releasetest::ScratchFolder>("cli-" + name_);
    }

    std::string Sub(const std::string& relative) const { return scratch_->Sub(relative); }
    std::string Served(const std::string& relative) const {
        return servers_.www_root + "/" + name_ + "/" + relative;
    }
    std::string Address(const std::string& base, const std::string& relative) const {
        return base + "/" + name_ + "/" + relative;
    }

    // mkrelease make, with the client folders in the scratch folder and the
    // release in the served folder.
    void Release(const std::string& old_name, const std::string& new_name,
                 const std::string& release, const std::string& version,
                 std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"mkrelease",     "make",      Sub(old_name), Sub(new_name),
                                         Served(release), "--version", version};
        args.insert(args.end(), more.begin(), more.end());
        std::string out;
        std::string err;
        ASSERT_EQ(releasetest::RunTool(mkrelease::RunMkrelease, args, &out, &err),
                  mkrelease::kExitOk)
            << err;
    }

    // update-cli in a game folder of the scratch folder.
    int Update(const std::string& client, const std::string& address,
               std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"update-cli", "--dir", Sub(client)};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back(address);
        return releasetest::RunTool(updatecli::RunUpdateCli, args, &out_, &err_);
    }

    void CopyClient(const std::string& from, const std::string& to) {
        std::filesystem::copy(Sub(from), Sub(to), std::filesystem::copy_options::recursive);
    }

    testsupport::TestServers servers_;
    std::string name_;
    std::unique_ptr<releasetest::ScratchFolder> scratch_;
    std::string out_;
    std::string err_;
};

// Three client versions and two releases; the second release brings a client
// of either earlier version to the newest one, and then has nothing to do.
TEST_F(UpdateCliRunTest, ReleaseAppliedToOldClientsGivesTheNewClientByteForByte) {
    std::string big(300000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7919 % 251);
    ASSERT_TRUE(WriteTree(Sub("c0"), {{"version.ini", "version = 1.0.0\n"},
                                      {"game.exe", "MZ game 0"},
                                      {"data/map.dat", "map 0"},
                                      {"data/old/a.dat", "a"},
                                      {"data/old/b.dat", "b"},
                                      {"readme.txt", "read me"},
                                      {"turns-into-folder", "file"}}));
    ASSERT_TRUE(WriteTree(Sub("c1"), {{"version.ini", "version = 1.0.1\n"},
                                      {"game.exe", "MZ game 1"},
                                      {"data/map.dat", "map 1"},
                                      {"data/big.bin", big},
                                      {"readme.txt", "read me"},
                                      {"turns-into-folder/inside.txt", "folder now"}}));
    Tree c2 = {{"version.ini", "version = 1.0.2\n"},
               {"game.exe", "MZ game 1"},
               {"data/map.dat", "map 2"},
               {"data/big.bin", big},
               {"tools/helper.exe", "MZ helper"},
               {"turns-into-folder/inside.txt", "folder now"}};
    ASSERT_TRUE(WriteTree(Sub("c2"), c2));
    Release("c0", "c1", "r1", "1.0.1");
    Release("c1", "c2", "r2", "1.0.2", {"--previous", Served("r1")});

    struct Case {
        const char* old_client;
        std::string base;
    };
    const Case cases[] = {
        {"c0", servers_.http_base},
        {"c1", servers_.http_base},
        {"c0", servers_.ftp_base},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string client = "client" + std::to_string(index++);
        SCOPED_TRACE(client + " from " + c.old_client + " at " + c.base);
        CopyClient(c.old_client, client);
        ASSERT_EQ(Update(client, Address(c.base, "r2")), updatecli::kExitComplete) << out_ << err_;
        EXPECT_NE(out_.find(kDone102), std::string::npos) << out_;
        const Tree updated = ReadTree(Sub(client));
        EXPECT_EQ(updated, ReadTree(Sub("c2")));
        EXPECT_EQ(releasetest::ReadText(Sub(client + "/version.ini")), "version = 1.0.2\n");

        ASSERT_EQ(Update(client, Address(c.base, "r2")), updatecli::kExitComplete) << out_ << err_;
        EXPECT_NE(out_.find(kNothingToDo), std::string::npos) << out_;
        EXPECT_EQ(ReadTree(Sub(client)), updated);
    }
}

// Files merged into data\update.pak arrive there, each with its new bytes.
TEST_F(UpdateCliRunTest, PackedFilesArriveInTheClientsArchive) {
    ASSERT_TRUE(WriteTree(Sub("c0"), {{"data/a.txt", "a0"}, {"big.bin", std::string(500, 'x')}}));
    ASSERT_TRUE(WriteTree(
        Sub("c1"),
        {{"data/a.txt", "a1"}, {"data/sub/b.txt", "b1"}, {"big.bin", std::string(500, 'y')}}));
    Release("c0", "c1", "r1", "1.0.1", {"--pack-max", "100"});
    CopyClient("c0", "client");
    ASSERT_EQ(Update("client", Address(servers_.http_base, "r1")), updatecli::kExitComplete)
        << out_ << err_;
    EXPECT_EQ(ReadFile(Sub("client/big.bin")), std::string(500, 'y'));

    testsupport::RecordingMessageSink sink;
    engine::PackFile pack(sink);
    ASSERT_TRUE(pack.OpenForReading(Sub("client/data/update.pak").c_str()));
    std::map<std::string, std::string> members;
    for (const engine::PackEntry& entry : pack.Entries()) {
        std::string data(engine::PackEntryLength(entry), '\0');
        ASSERT_TRUE(pack.ReadEntry(entry, reinterpret_cast<uint8_t*>(&data[0])));
        members[entry.name] = data;
    }
    EXPECT_EQ(members, (std::map<std::string, std::string>{{"data\\a.txt", "a1"},
                                                           {"data\\sub\\b.txt", "b1"}}));
}

// Each way a run ends that an operator must tell apart has its own code.
TEST_F(UpdateCliRunTest, ExitCodesForNoConnectionTransferFailureAndManualDownload) {
    ASSERT_TRUE(WriteTree(Sub("c0"), {{"a.txt", "a0"}}));
    ASSERT_TRUE(WriteTree(Sub("c1"), {{"a.txt", "a1"}}));
    Release("c0", "c1", "r1", "1.0.1");
    ASSERT_TRUE(releasetest::WriteFile(
        Served("manual/version.ini"),
        "version = 1.0.1\nhttp://example.invalid/client = DownLoad(1.0.1, 0, 0, 0)\n"));
    struct Case {
        std::string address;
        int code;
        std::string text;
    };
    const Case cases[] = {
        {"http://127.0.0.1:1", updatecli::kExitNoConnection, kNoConnection},
        {Address(servers_.fault_base + "/404", "r1"), updatecli::kExitTransferFailed,
         kTransferFailed + "22)"},
        {Address(servers_.http_base, "manual"), updatecli::kExitManualDownload, kManualDownload},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const std::string client = "client" + std::to_string(index++);
        CopyClient("c0", client);
        EXPECT_EQ(Update(client, c.address), c.code) << out_ << err_;
        EXPECT_NE(out_.find(c.text), std::string::npos) << out_;
        EXPECT_EQ(ReadFile(Sub(client + "/a.txt")), "a0");
    }
    EXPECT_NE(out_.find("http://example.invalid/client"), std::string::npos) << out_;

    // A backup address takes over when the chosen one is down.
    CopyClient("c0", "client-backup");
    EXPECT_EQ(Update("client-backup", "http://127.0.0.1:1",
                     {"--backup", Address(servers_.http_base, "r1")}),
              updatecli::kExitComplete)
        << out_ << err_;
    EXPECT_EQ(ReadFile(Sub("client-backup/a.txt")), "a1");
}

// [Sign] in the game folder's updatecfg.ini: a release signed by mkrelease
// with that key is applied; one signed by another key, or not signed, is
// refused with the reason, and the client is left as it was.
TEST_F(UpdateCliRunTest, SignKeyInTheGameFolderTakesOnlyReleasesSignedWithIt) {
    ASSERT_TRUE(WriteTree(Sub("c0"), {{"a.txt", "a0"}}));
    ASSERT_TRUE(WriteTree(Sub("c1"), {{"a.txt", "a1"}, {"b.exe", "MZ b"}}));
    std::string out;
    std::string err;
    for (const char* key : {"k", "other"}) {
        ASSERT_EQ(releasetest::RunTool(mkrelease::RunMkrelease, {"mkrelease", "keygen", Sub(key)},
                                       &out, &err),
                  mkrelease::kExitOk)
            << err;
    }
    Release("c0", "c1", "signed", "1.0.1", {"--sign", Sub("k")});
    Release("c0", "c1", "stranger", "1.0.1", {"--sign", Sub("other")});
    Release("c0", "c1", "plain", "1.0.1");
    const std::string config = "[Sign]\r\nkey0=" + ReadFile(Sub("k.pub"));
    // "更新签名校验失败：" as update-cli writes it.
#ifdef _WIN32
    const std::string refused = "\xB8\xFC\xD0\xC2\xC7\xA9\xC3\xFB\xD0\xA3\xD1\xE9\xCA\xA7\xB0\xDC";
#else
    const std::string refused =
        "\xE6\x9B\xB4\xE6\x96\xB0\xE7\xAD\xBE\xE5\x90\x8D\xE6\xA0\xA1\xE9\xAA\x8C\xE5\xA4"
        "\xB1\xE8\xB4\xA5";
#endif
    struct Case {
        const char* release;
        int code;
        const std::string& text;
    } const cases[] = {
        {"signed", updatecli::kExitComplete, kDone101},
        {"stranger", updatecli::kExitNoConnection, refused},
        {"plain", updatecli::kExitNoConnection, refused},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        const std::string client = "client" + std::to_string(index++);
        CopyClient("c0", client);
        ASSERT_TRUE(releasetest::WriteFile(Sub(client + "/updatecfg.ini"), config));
        EXPECT_EQ(Update(client, Address(servers_.http_base, c.release)), c.code) << out_ << err_;
        EXPECT_NE(out_.find(c.text), std::string::npos) << out_;
        EXPECT_EQ(ReadFile(Sub(client + "/a.txt")),
                  c.code == updatecli::kExitComplete ? "a1" : "a0");
    }
    // Without the key the unsigned release is taken as ever.
    CopyClient("c0", "client-plain");
    EXPECT_EQ(Update("client-plain", Address(servers_.http_base, "plain")),
              updatecli::kExitComplete)
        << out_ << err_;
    EXPECT_EQ(ReadFile(Sub("client-plain/b.exe")), "MZ b");
}

// Ctrl+C during a slow download ends the run at once with its own code, and
// the next run resumes the file instead of starting it again.
TEST_F(UpdateCliRunTest, StopRequestEndsTheRunAndTheNextRunResumes) {
    std::string big(400000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 253);
    ASSERT_TRUE(WriteTree(Sub("c0"), {{"keep.txt", "k"}}));
    ASSERT_TRUE(WriteTree(Sub("c1"), {{"keep.txt", "k"}, {"big.bin", big}}));
    Release("c0", "c1", "r1", "1.0.1");
    CopyClient("c0", "client");

    std::atomic<bool> done{false};
    std::thread stopper([&] {
        const std::filesystem::path partial = Sub("client/update/big.bin");
        std::error_code ignored;
        while (!done.load() && !(std::filesystem::exists(partial, ignored) &&
                                 std::filesystem::file_size(partial, ignored) > 0)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        updatecli::RequestStop();
    });
    const int code = Update("client", Address(servers_.fault_base + "/slow", "r1"));
    done = true;
    stopper.join();
    ASSERT_EQ(code, updatecli::kExitStopped) << out_ << err_;
    const auto stopped_at = std::filesystem::file_size(Sub("client/update/big.bin"));
    EXPECT_LT(stopped_at, big.size());
    EXPECT_FALSE(std::filesystem::exists(Sub("client/big.bin")));

    ASSERT_EQ(Update("client", Address(servers_.fault_base + "/ok", "r1")),
              updatecli::kExitComplete)
        << out_ << err_;
    EXPECT_EQ(ReadFile(Sub("client/big.bin")), big);
    const testsupport::ServedCounts resumed =
        testsupport::ReadFaultCounts(servers_, "/ok/" + name_ + "/r1/big.bin");
    EXPECT_EQ(resumed.requests, 1);
    EXPECT_GT(resumed.bytes, 0);
    EXPECT_LT(resumed.bytes, static_cast<long long>(big.size()));
}

// Ten seconds pass at every reading, so a download that stopped is seen as
// stalled within a few of the run's 100 ms ticks instead of after 45 s.
class RacingClock : public platform::Clock {
public:
    uint32_t NowSeconds() const override { return 0; }
    uint32_t TickMs() const override { return ticks_ += 10000; }

private:
    mutable std::atomic<uint32_t> ticks_{0};
};

// A download that stops half-way is started again once no record came for
// kStallRestartMs by the run's clock; every new start asks for the file again.
TEST_F(UpdateCliRunTest, StalledDownloadStartsAgainByTheRunsClock) {
    const std::string big(400000, 'b');
    ASSERT_TRUE(WriteTree(Sub("c0"), {{"keep.txt", "k"}}));
    ASSERT_TRUE(WriteTree(Sub("c1"), {{"keep.txt", "k"}, {"big.bin", big}}));
    Release("c0", "c1", "r1", "1.0.1");
    CopyClient("c0", "client");

    const std::string served_path = "/stall/" + name_ + "/r1/big.bin";
    std::atomic<bool> done{false};
    std::thread stopper([&] {
        // A second request is the restart. The run's clock makes it come
        // within a second; the system's would take 45 s, past this deadline,
        // after which the run is stopped and the checks below fail.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done.load() && std::chrono::steady_clock::now() < deadline &&
               testsupport::ReadFaultCounts(servers_, served_path).requests < 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        updatecli::RequestStop();
    });
    const RacingClock clock;
    const int code = releasetest::RunTool(
        [&clock](int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
            return updatecli::RunUpdateCliWithClock(argc, argv, out, err, clock);
        },
        {"update-cli", "--dir", Sub("client"), Address(servers_.fault_base + "/stall", "r1")},
        &out_, &err_);
    done = true;
    stopper.join();
    EXPECT_EQ(code, updatecli::kExitStopped) << out_ << err_;
    EXPECT_NE(err_.find("the download stalled; starting again"), std::string::npos) << err_;
    EXPECT_GE(testsupport::ReadFaultCounts(servers_, served_path).requests, 2);
}

}  // namespace
