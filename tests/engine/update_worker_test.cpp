// Whole update runs against the local servers: each scenario publishes a
// remote manifest and files, prepares a game folder, runs one worker to its
// end, and checks the records, version.ini, the game folder, update_error.log,
// the worker's flags and the message boxes.
#include "engine/update_worker.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "engine/crc32.h"
#include "engine/pack_file.h"
#include "engine/version.h"
#include "platform/clock.h"
#include "tests/engine/run_folder.h"
#include "tests/support/entry_line.h"
#include "tests/support/recording_message_sink.h"
#include "tests/support/test_servers.h"

namespace {

using testsupport::EntryLine;

using Files = std::vector<std::pair<std::string, std::string>>;

std::string Pattern(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + seed * 101 + i / 97) & 255);
    return bytes;
}

// Lowercase hex without leading zeros, the form CrcOf puts into manifest entries.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%x", value);
    return text;
}

// CRC-32 of the whole string, started from 0.
std::string CrcOf(const std::string& bytes) {
    return Hex(engine::Crc32(0, bytes.data(), bytes.size()));
}

// Records in a compact form: consecutive progress records of one name
// collapse into one "P:name".
std::string Signature(const std::vector<engine::StatusRecord>& records) {
    // Each record becomes a short item: T(count,total,done), P:, M:, R: or MD: with the text,
    // DF(code), MF, FF(name,code), or ?code for an unknown code.
    std::string out;
    std::string last;
    for (const engine::StatusRecord& r : records) {
        std::string item;
        switch (r.code) {
        case engine::RecTotals:
            item = "T(" + std::to_string(r.values[0]) + "," + std::to_string(r.values[1]) + "," +
                   std::to_string(r.values[2]) + ")";
            break;
        case engine::RecProgress:
            item = std::string("P:") + r.text;
            break;
        case engine::RecMerging:
            item = std::string("M:") + r.text;
            break;
        case engine::RecRedownload:
            item = std::string("R:") + r.text;
            break;
        case engine::RecDone:
            item = "Done";
            break;
        case engine::RecDownloadFailed:
            item = "DF(" + std::to_string(r.values[0]) + ")";
            break;
        case engine::RecMergeFailed:
            item = "MF";
            break;
        case engine::RecFileFailed:
            item = std::string("FF(") + r.text + "," + std::to_string(r.values[0]) + ")";
            break;
        case engine::RecManualDownload:
            item = std::string("MD:") + r.text;
            break;
        default:
            item = "?" + std::to_string(r.code);
        }
        // Only repeated progress items collapse. For example, P:a P:a R:a P:a becomes "P:a R:a
        // P:a", so every retry stays visible.
        if (item == last && r.code == engine::RecProgress) continue;
        out += (out.empty() ? "" : " ") + item;
        last = item;
    }
    return out;
}

// The worker's flags captured at the end of a run, next to the record signature and the boxes
// shown.
struct RunResult {
    std::string records;
    int stop_flag;
    int server_reached;
    uint32_t local_version;
    bool writes_stopped;
    std::vector<testsupport::ShownMessage> boxes;
};

class UpdateRunTest : public ::testing::Test {
protected:
    // Each test serves files under run/<test name>/ and updates its own folder, worker-<test
    // name>.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(testsupport::LoadTestServers(&servers_, &error)) << error;
        name_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder_.reset(new runtest::RunFolder("worker-" + name_));
    }

    void Publish(const Files& files) {
        for (const auto& file : files) {
            ASSERT_TRUE(testsupport::WriteServedFile(servers_, "run/" + name_ + "/" + file.first,
                                                     file.second));
        }
    }
    // Local files go into the run folder, which is the game folder the worker updates.
    void Local(const Files& files) {
        for (const auto& file : files) ASSERT_TRUE(runtest::WriteBytes(file.first, file.second));
    }
    std::string Http() const { return servers_.http_base + "/run/" + name_; }
    std::string Ftp() const { return servers_.ftp_base + "/run/" + name_; }
    std::string Fault(const std::string& mode) const {
        return servers_.fault_base + "/" + mode + "/run/" + name_;
    }
    // Fault-server counts for one file under a mode. They accumulate over the whole test.
    testsupport::ServedCounts Counts(const std::string& mode, const std::string& file) const {
        return testsupport::ReadFaultCounts(servers_, "/" + mode + "/run/" + name_ + "/" + file);
    }

    // Runs one worker to its end; during() runs on this thread meanwhile.
    template <typename During>
    RunResult Run(const std::string& address, const std::vector<std::string>& backups,
                  During during) {
        // Backups are packed into one block of fixed kMaxAddressBytes slots. snprintf terminates
        // each slot and cuts an address that does not fit. With no backups the worker gets null
        // and a count of zero.
        std::vector<char> block(backups.size() * engine::kMaxAddressBytes, '\0');
        for (size_t i = 0; i < backups.size(); ++i) {
            std::snprintf(&block[i * engine::kMaxAddressBytes], engine::kMaxAddressBytes, "%s",
                          backups[i].c_str());
        }
        engine::StatusChannel channel;
        testsupport::RecordingMessageSink boxes;
        std::unique_ptr<engine::UpdateWorker> worker(new engine::UpdateWorker(
            address.c_str(), channel, backups.empty() ? nullptr : block.data(),
            static_cast<int32_t>(backups.size()), boxes));
        // Start must return 0, and during() then runs on this thread while the run goes on.
        EXPECT_EQ(worker->Start(), 0);
        during(*worker);
        RunResult result;
        {
            // The flags are read and the worker destroyed while RunLock is held. The records are
            // drained only after the worker is gone.
            platform::LockGuard wait(engine::RunLock());
            result.stop_flag = worker->StopFlag.load();
            result.server_reached = worker->ServerReached.load();
            result.local_version = worker->LocalVersion.load();
            result.writes_stopped = worker->ManifestWritesStopped.load();
            worker.reset();
        }
        result.records = Signature(runtest::DrainRecords(channel));
        result.boxes = boxes.Shown();
        return result;
    }
    RunResult Run(const std::string& address, const std::vector<std::string>& backups = {}) {
        return Run(address, backups, [](engine::UpdateWorker&) {});
    }

    testsupport::TestServers servers_;
    std::string name_;
    std::unique_ptr<runtest::RunFolder> folder_;
};

// Two entries of 70000 and 5000 bytes give T(2,75000,0). The served .wz name is installed as
// tool.exe, inside folders the run must create.
TEST_F(UpdateRunTest, FreshInstallOverHttpAndFtp) {
    const std::string a = Pattern(70000, 1), tool = Pattern(5000, 2);
    Publish({{"version.ini", "version = 1.0.1\n" + EntryLine("a.dat", "Replace", a) +
                                 EntryLine("bin/sub/tool.wz", "Replace", tool)},
             {"a.dat", a},
             {"bin/sub/tool.wz", tool}});
    // Removing the installed files between addresses makes the FTP pass a fresh install too.
    for (const std::string& address : {Http(), Ftp()}) {
        std::filesystem::remove_all("update");
        std::filesystem::remove_all("bin");
        std::filesystem::remove("version.ini");
        std::filesystem::remove("a.dat");
        RunResult run = Run(address);
        EXPECT_EQ(run.records, "T(2,75000,0) P:a.dat P:bin/sub/tool.wz Done") << address;
        EXPECT_EQ(run.stop_flag, 0);
        EXPECT_EQ(run.server_reached, 1);
        EXPECT_EQ(run.local_version, engine::PackVersion(1, 0, 1));
        EXPECT_EQ(runtest::ReadText("version.ini"), "version = 1.0.1\n");
        EXPECT_EQ(runtest::ReadBytes("a.dat"), a);
        EXPECT_EQ(runtest::ReadBytes("bin/sub/tool.exe"), tool);  // nested new folders
        // A successful run leaves update_error.log empty.
        EXPECT_EQ(runtest::ReadBytes("update_error.log"), "");
        EXPECT_TRUE(run.boxes.empty());
    }
}

// old.dat's release, 0.9.0, is not newer than the local 0.9.9, so no entry is due. The run gives
// T(0,0,0) and Done, and raises LocalVersion to 1.0.0 while leaving version.ini as it was.
TEST_F(UpdateRunTest, NothingToDoLeavesTheLocalManifestAlone) {
    const std::string old = Pattern(100, 3);
    Publish({{"version.ini", "version = 1.0.0\n" + EntryLine("old.dat", "Replace", old, "0.9.0")},
             {"old.dat", old}});
    Local({{"version.ini", "version = 0.9.9\n"}, {"update_error.log", "from an earlier run\n"}});
    RunResult run = Run(Http());
    EXPECT_EQ(run.records, "T(0,0,0) Done");
    EXPECT_EQ(run.local_version, engine::PackVersion(1, 0, 0));
    EXPECT_EQ(runtest::ReadBytes("version.ini"), "version = 0.9.9\n");  // untouched
    EXPECT_EQ(runtest::ReadBytes("update_error.log"), "");              // emptied by the run
    EXPECT_FALSE(runtest::Exists("old.dat"));
}

// The local entry claims 120000 bytes, while update/big.dat holds those plus the 13 bytes of
// "partial chunk".
TEST_F(UpdateRunTest, ResumeAfterAKillFetchesOnlyTheRest) {
    const std::string big = Pattern(300000, 4);
    Publish({{"version.ini", "version = 1.0.1\n" + EntryLine("big.dat", "Replace", big)},
             {"big.dat", big}});
    // The state a killed run leaves: the manifest counts 120000 bytes, and
    // the file holds a few more that reached the disk after its last rewrite.
    Local({{"version.ini",
            "version = 1.0.1\n" + EntryLine("big.dat", "Replace", big, "1.0.1", 120000)},
           {"update/big.dat", big.substr(0, 120000) + "partial chunk"}});
    RunResult run = Run(Fault("ok"));
    // The run trusts the manifest's 120000 over the file's length and drops the extra bytes. The
    // server is asked once, for the other 180000.
    EXPECT_EQ(run.records, "T(1,300000,120000) P:big.dat Done");
    EXPECT_EQ(runtest::ReadBytes("big.dat"), big);
    auto counts = Counts("ok", "big.dat");
    EXPECT_EQ(counts.requests, 1);
    EXPECT_EQ(counts.bytes, 300000 - 120000);
}

#ifndef _WIN32
// The done count that version.ini holds for name, or -1.
long DoneInManifest(const std::string& name) {
    std::string text = runtest::ReadText("version.ini");
    size_t at = text.find(name + " = Replace(");
    long version[3], size, done;
    if (at == std::string::npos ||
        std::sscanf(text.c_str() + at + name.size(), " = Replace(%ld.%ld.%ld, %ld, %ld,",
                    &version[0], &version[1], &version[2], &size, &done) != 5) {
        return -1;
    }
    return done;
}

// A real kill: a child process runs the update against a slow server and is
// killed with SIGKILL in the middle of the file; the next run resumes.
TEST_F(UpdateRunTest, KilledProcessResumesFromTheLastChunk) {
    const std::string big = Pattern(3000000, 15);
    Publish({{"version.ini", "version = 1.0.1\n" + EntryLine("big.dat", "Replace", big)},
             {"big.dat", big}});
    // The child runs a whole update against the slow server. The parent polls version.ini until
    // done passes 100000, so the kill lands after a manifest rewrite and partway into the
    // 3000000-byte file.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Run(Fault("slow"));
        _exit(0);
    }
    while (DoneInManifest("big.dat") < 100000) platform::SleepMs(20);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    long done = DoneInManifest("big.dat");
    ASSERT_GT(done, 0);
    // The file may hold more bytes than the manifest counts, but never fewer.
    EXPECT_GE(runtest::ReadBytes("update/big.dat").size(), static_cast<size_t>(done));

    RunResult run = Run(Fault("ok"));
    // The next run starts exactly at the done the killed run last saved, and the server sends only
    // the rest.
    EXPECT_EQ(run.records, "T(1,3000000," + std::to_string(done) + ") P:big.dat Done");
    EXPECT_EQ(runtest::ReadBytes("big.dat"), big);
    EXPECT_EQ(Counts("ok", "big.dat").bytes, 3000000 - done);  // only the rest
}
#endif

// Progress that no run could have written (an edited or damaged local
// manifest) is not trusted: the file is fetched from its start.
TEST_F(UpdateRunTest, ImpossibleProgressStartsOver) {
    const std::string a = Pattern(5000, 16);
    Publish(
        {{"version.ini", "version = 1.0.1\n" + EntryLine("a.dat", "Replace", a)}, {"a.dat", a}});
    // -5 is negative and 4000 exceeds the 3 bytes in update/a.dat. Either way the run must start
    // over, since a resume after "abc" could not produce a.dat's bytes.
    for (long done : {-5L, 4000L}) {  // negative, or more than the file on disk
        std::filesystem::remove("a.dat");
        Local(
            {{"version.ini", "version = 1.0.1\n" + EntryLine("a.dat", "Replace", a, "1.0.1", done)},
             {"update/a.dat", "abc"}});
        RunResult run = Run(Http());
        // Only the end of the signature is checked, the progress and Done that show a complete
        // fetch.
        EXPECT_NE(run.records.find(" P:a.dat Done"), std::string::npos) << run.records;
        EXPECT_EQ(runtest::ReadBytes("a.dat"), a) << done;
    }
}

// Sizes come from the server: the run's arithmetic on them must hold for any
// 32-bit value (the counters then wrap like the fields they fill).
TEST_F(UpdateRunTest, HostileSizesAreCountedIn64Bits) {
    const std::string a = "abc";
    // The int32 extremes and -1 stand in the size field while the served file is 3 bytes. The run
    // must still reach Done and install a.dat, and the CRC from CrcOf is what checks its bytes.
    for (const char* size : {"-2147483648", "2147483647", "-1"}) {
        SCOPED_TRACE(size);
        std::filesystem::remove_all("update");
        std::filesystem::remove("a.dat");
        std::filesystem::remove("version.ini");
        Publish({{"version.ini", std::string("version = 1.0.1\na.dat = Replace(1.0.1, ") + size +
                                     ", 0, " + CrcOf(a) + ")\n"},
                 {"a.dat", a}});
        RunResult run = Run(Http());
        // The last four characters of the signature.
        EXPECT_EQ(run.records.substr(run.records.size() - 4), "Done") << run.records;
        EXPECT_EQ(runtest::ReadBytes("a.dat"), a);
    }
}

TEST_F(UpdateRunTest, CrcMismatchSixTimesFailsWithResultZero) {
    const std::string a = Pattern(20000, 5);
    Publish(
        {{"version.ini", "version = 1.0.1\n" + EntryLine("a.dat", "Replace", a)}, {"a.dat", a}});
    // Each of six attempts downloads a.dat and ends with R:a.dat, the CRC rejecting what the
    // "wrong" mode served. The run then reports DF(0), a failure with no transfer code.
    RunResult run = Run(Fault("wrong"));
    EXPECT_EQ(run.records,
              "T(1,20000,0) P:a.dat R:a.dat P:a.dat R:a.dat P:a.dat R:a.dat P:a.dat R:a.dat "
              "P:a.dat R:a.dat P:a.dat R:a.dat DF(0)");
    EXPECT_EQ(run.stop_flag, 0);
    // This failure shows no box and writes no log line. version.ini keeps the entry at done 0,
    // update/a.dat is removed, and the server saw six requests.
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(runtest::ReadBytes("update_error.log"), "");
    EXPECT_EQ(runtest::ReadText("version.ini"),
              "version = 1.0.1\n" + EntryLine("a.dat", "Replace", a));
    EXPECT_FALSE(runtest::Exists("update/a.dat"));
    EXPECT_EQ(Counts("wrong", "a.dat").requests, 6);
}

TEST_F(UpdateRunTest, BackupAddressTakesOver) {
    const std::string a = Pattern(1000, 6);
    Publish(
        {{"version.ini", "version = 1.0.1\n" + EntryLine("a.dat", "Replace", a)}, {"a.dat", a}});
    // The main address and the first backup both refuse connections. The second backup is this
    // test's HTTP folder, and the run completes there without a box.
    RunResult run = Run("http://127.0.0.1:1", {"http://127.0.0.1:1/also-down", Http()});
    EXPECT_EQ(run.records, "T(1,1000,0) P:a.dat Done");
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(runtest::ReadBytes("a.dat"), a);
}

TEST_F(UpdateRunTest, EveryAddressDownEndsWithoutServer) {
    Local({{"version.ini", "version = 1.0.0\n"}});
    RunResult run = Run("http://127.0.0.1:1", {"http://127.0.0.1:1/backup"});
    // With every address refusing, DF(7) is the only record. StopFlag is set to 1 and
    // ServerReached stays 0.
    EXPECT_EQ(run.records, "DF(7)");
    EXPECT_EQ(run.stop_flag, 1);
    EXPECT_EQ(run.server_reached, 0);
    ASSERT_EQ(run.boxes.size(), 1u);
    // A single error box names the address, and the log line carries code 7 with its text.
    EXPECT_EQ(run.boxes[0].caption, "error");
    EXPECT_NE(run.boxes[0].text.find("127.0.0.1"), std::string::npos);
    EXPECT_EQ(runtest::ReadText("update_error.log"),
              "下载version.ini错误(7):Couldn't connect to server\n");
    EXPECT_EQ(runtest::ReadBytes("version.ini"), "version = 1.0.0\n");
}

TEST_F(UpdateRunTest, ManifestFaultsFailInsteadOfCompleting) {
    Local({{"version.ini", "version = 1.0.0\n"}});
    struct Case {
        const char* mode;
        const char* records;
        const char* log;
    } cases[] = {
        {"404-all", "DF(22)", "下载version.ini错误(22):HTTP response code said error\n"},
        {"500-all", "DF(22)", "下载version.ini错误(22):HTTP response code said error\n"},
        {"bigmanifest", "DF(63)", "下载version.ini错误(63):Maximum file size exceeded\n"},
        {"manyentries", "DF(63)", "下载version.ini错误(63):Maximum file size exceeded\n"},
        // A redirect that cannot be followed is no manifest of version 0.0.0.
        {"302bare-all", "DF(22)", "下载version.ini错误(22):HTTP response code said error\n"},
        {"302loop-all", "DF(47)",
         "下载version.ini错误(47):Number of redirects hit maximum amount\n"},
    };
    for (const Case& c : cases) {
        RunResult run = Run(Fault(c.mode));
        EXPECT_EQ(run.records, c.records) << c.mode;
        EXPECT_EQ(run.server_reached, 0) << c.mode;
        EXPECT_EQ(runtest::ReadText("update_error.log"), c.log) << c.mode;
        ASSERT_EQ(run.boxes.size(), 1u) << c.mode;
        // manyentries shares code 63 with an oversized manifest, but its box names the entry limit
        // instead.
        if (std::string(c.mode) == "manyentries") {
            EXPECT_EQ(run.boxes[0].text, "version.ini lists more than 2560 entries");
        }
        EXPECT_EQ(runtest::ReadBytes("version.ini"), "version = 1.0.0\n") << c.mode;
    }
}

// A remote manifest is taken whole or not at all: one that does not read
// fails the attempt like an oversized one and leaves version.ini alone.
TEST_F(UpdateRunTest, ManifestThatDoesNotReadWholeIsNotTaken) {
    const std::string a = Pattern(300, 30), b = Pattern(200, 31);
    // A manifest that does not read whole is refused with code 8. The log names the line number
    // and its text, and version.ini and a.dat stay as they were.
    struct Case {
        const char* label;
        std::string manifest;
        const char* records;
        // For "no header" only the first 40 characters of the offending entry are compared,
        // because the log check below compares a prefix.
        std::string line;  // the log line naming the line, or "" when taken
    } cases[] = {
        {"typo in a keyword",
         "version = 1.0.2\n" + EntryLine("a.dat", "Replace", a, "1.0.2") +
             "b.dat = Replce(1.0.2, 1, 0, 0)\n",
         "DF(8)", "version.ini第3行无法识别:b.dat = Replce(1.0.2, 1, 0, 0)\n"},
        {"a line that is no entry",
         "version = 1.0.2\n" + EntryLine("a.dat", "Replace", a, "1.0.2") + "oops\n", "DF(8)",
         "version.ini第3行无法识别:oops\n"},
        {"no header",
         EntryLine("a.dat", "Replace", a, "1.0.2") + EntryLine("b.dat", "Replace", b, "1.0.2"),
         "DF(8)",
         "version.ini第1行无法识别:" + EntryLine("a.dat", "Replace", a, "1.0.2").substr(0, 40)},
        {"byte-order mark before the header",
         "\xEF\xBB\xBFversion = 1.0.2\r\n" + EntryLine("a.dat", "Replace", a, "1.0.2"),
         "T(1,300,0) P:a.dat Done", ""},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all("update");
        std::filesystem::remove("a.dat");
        Local({{"version.ini", "version = 1.0.1\n"}});
        Publish({{"version.ini", c.manifest}, {"a.dat", a}, {"b.dat", b}});
        RunResult run = Run(Http());
        EXPECT_EQ(run.records, c.records) << c.label;
        std::string log = runtest::ReadText("update_error.log");
        if (c.line.empty()) {
            // Once every entry is done, version.ini keeps only its header with the new version.
            EXPECT_EQ(runtest::ReadText("version.ini"), "version = 1.0.2\n") << c.label;
            EXPECT_EQ(runtest::ReadBytes("a.dat"), a) << c.label;
            continue;
        }
        EXPECT_EQ(run.server_reached, 0) << c.label;
        EXPECT_EQ(runtest::ReadBytes("version.ini"), "version = 1.0.1\n") << c.label;
        EXPECT_FALSE(runtest::Exists("a.dat")) << c.label;
        EXPECT_EQ(log.substr(0, c.line.size()), c.line) << c.label << log;
        EXPECT_NE(log.find("下载version.ini错误(8):Weird server reply\n"), std::string::npos)
            << c.label << log;
        ASSERT_EQ(run.boxes.size(), 1u) << c.label;
        // The box names the manifest line as well, as the log does.
        EXPECT_NE(run.boxes[0].text.find("version.ini line"), std::string::npos) << c.label;
    }
}

// A local manifest that does not read whole is kept aside, never rewritten
// from the part that parsed: the run starts from 0.0.0 and fetches it all.
TEST_F(UpdateRunTest, LocalManifestThatDoesNotReadWholeIsSetAside) {
    const std::string a = Pattern(300, 32), b = Pattern(200, 33);
    Publish({{"version.ini", "version = 1.0.2\n" + EntryLine("a.dat", "Replace", a, "1.0.1") +
                                 EntryLine("b.dat", "Replace", b, "1.0.2")},
             {"a.dat", a},
             {"b.dat", b}});
    // Typo in x.dat's action makes the local manifest unreadable.
    const std::string damaged = "version = 1.0.1\nx.dat = Replcae(1.0.1, 5, 0, 0)\n" +
                                EntryLine("a.dat", "Replace", a, "1.0.1");
    Local({{"version.ini", damaged}});
    RunResult run = Run(Http());
    // Treated as 0.0.0, the run is due both a.dat (release 1.0.1) and b.dat, giving T(2,500,0)
    // from 300 + 200 bytes. The damaged text is kept byte for byte as version.ini.bad.
    EXPECT_EQ(run.records, "T(2,500,0) P:a.dat P:b.dat Done");
    EXPECT_EQ(runtest::ReadText("version.ini"), "version = 1.0.2\n");
    EXPECT_EQ(runtest::ReadBytes("version.ini.bad"), damaged);
    EXPECT_EQ(runtest::ReadBytes("a.dat"), a);
    EXPECT_EQ(runtest::ReadBytes("b.dat"), b);
}

// done = size from an earlier run is a claim about update/<name>; the run
// checks it before passing over or applying the entry.
TEST_F(UpdateRunTest, FinishedDownloadsAreCheckedBeforeTheyAreTrusted) {
    // The pack is built in a scratch folder, read into memory and removed, so nothing of it is
    // left in the game folder for the run to find.
    const std::string a = Pattern(5000, 40);
    std::string pack;
    {
        testsupport::RecordingMessageSink sink;
        std::filesystem::create_directories("build-pack");
        engine::PackFile file(sink);
        ASSERT_TRUE(file.Open("build-pack/patch.pak"));
        ASSERT_TRUE(file.add_data("maps\\b.map", "map", 3, 0, 3));
        ASSERT_TRUE(file.Close());
        pack = runtest::ReadBytes("build-pack/patch.pak");
        std::filesystem::remove_all("build-pack");
    }
    const std::string n = std::to_string(a.size()), p = std::to_string(pack.size());
    // Each case claims done = size locally and varies what update/<name> holds. Only an intact
    // file is passed over without a request. A missing or short one gets R, then a fresh fetch,
    // and a missing pack is merged after its fetch.
    struct Case {
        const char* label;
        std::string entry;    // the local manifest's entry, done = size
        const char* name;     // its file under update/
        const char* on_disk;  // "missing", "short", "same"
        std::string records;
        int requests;
    } cases[] = {
        {"missing, crc", EntryLine("a.dat", "Replace", a, "1.0.1", 5000), "a.dat", "missing",
         "T(1," + n + "," + n + ") R:a.dat P:a.dat Done", 1},
        {"shorter, crc", EntryLine("a.dat", "Replace", a, "1.0.1", 5000), "a.dat", "short",
         "T(1," + n + "," + n + ") R:a.dat P:a.dat Done", 1},
        {"shorter, no crc", EntryLine("a.dat", "Replace", a, "1.0.1", 5000, "0"), "a.dat", "short",
         "T(1," + n + "," + n + ") R:a.dat P:a.dat Done", 1},
        {"intact", EntryLine("a.dat", "Replace", a, "1.0.1", 5000), "a.dat", "same",
         "T(1," + n + "," + n + ") Done", 0},
        {"merge of a missing pack",
         EntryLine("patch.pak", "Merge", pack, "1.0.1", static_cast<long>(pack.size())),
         "patch.pak", "missing",
         "T(1," + p + "," + p + ") R:patch.pak P:patch.pak M:patch.pak Done", 1},
    };
    Publish({{"version.ini", "version = 1.0.1\n"}, {"a.dat", a}, {"patch.pak", pack}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all("update");
        std::filesystem::remove_all("data");
        std::filesystem::remove("a.dat");
        // Fault-server counts persist across cases on the same path, so each case compares the
        // difference from this value.
        const int before = Counts("ok", c.name).requests;
        Local({{"version.ini", "version = 1.0.1\n" + c.entry}});
        const std::string served = std::string(c.name) == "a.dat" ? a : pack;
        // "short" leaves the first 100 served bytes, "same" the whole file, and "missing" nothing
        // at all.
        if (std::string(c.on_disk) == "short") {
            Local({{std::string("update/") + c.name, served.substr(0, 100)}});
        } else if (std::string(c.on_disk) == "same") {
            Local({{std::string("update/") + c.name, served}});
        }
        RunResult run = Run(Fault("ok"));
        EXPECT_EQ(run.records, c.records);
        EXPECT_EQ(Counts("ok", c.name).requests - before, c.requests);
        if (std::string(c.name) == "a.dat") {
            EXPECT_EQ(runtest::ReadBytes("a.dat"), a);
        } else {
            testsupport::RecordingMessageSink sink;
            engine::PackFile merged(sink);
            ASSERT_TRUE(merged.OpenForReading("data\\update.pak"));
            EXPECT_NE(merged.Find("maps\\b.map"), nullptr);
        }
        EXPECT_EQ(runtest::ReadText("version.ini"), "version = 1.0.1\n");
    }
}

// A CheckCRC entry's done holds its fallback action: with a size equal to
// that number it still has its installed file checked.
TEST_F(UpdateRunTest, CheckCrcIsNeverPassedOverByItsDone) {
    // The remote entry has size 4 and done 4, and its done holds the fallback action. The
    // installed "bad!" is also 4 bytes but fails the check, so the run refetches and installs
    // "good".
    const std::string good = "good";  // 4 bytes; fallback 4 = Replace
    Publish(
        {{"version.ini", "version = 1.0.1\n" + EntryLine("c.dat", "CheckCRC", good, "1.0.1", 4)},
         {"c.dat", good}});
    Local({{"c.dat", "bad!"}, {"version.ini", "version = 1.0.1\n"}});
    RunResult run = Run(Http());
    // A CheckCRC entry adds no bytes to the totals, so this gives T(1,0,0).
    EXPECT_EQ(run.records, "T(1,0,0) R:c.dat P:c.dat Done");
    EXPECT_EQ(runtest::ReadBytes("c.dat"), good);
    // A second run finds c.dat matching and gives T(1,0,0) and Done with no fetch.
    run = Run(Http());  // now it matches
    EXPECT_EQ(run.records, "T(1,0,0) Done");
}

// An empty file is an entry like any other: fetched, installed, complete.
TEST_F(UpdateRunTest, EmptyFilesAreInstalled) {
    // A zero-byte entry with crc "0" inside a folder that does not exist yet.
    Publish({{"version.ini",
              "version = 1.0.1\n" + EntryLine("sub/empty.txt", "Replace", "", "1.0.1", 0, "0")},
             {"sub/empty.txt", ""}});
    for (const std::string& address : {Http(), Ftp()}) {
        std::filesystem::remove_all("update");
        std::filesystem::remove_all("sub");
        std::filesystem::remove("version.ini");
        RunResult run = Run(address);
        // Both HTTP and FTP must deliver zero bytes, and the file must exist afterwards.
        EXPECT_EQ(run.records, "T(1,0,0) Done") << address;
        EXPECT_TRUE(runtest::Exists("sub/empty.txt")) << address;
        EXPECT_EQ(runtest::ReadBytes("sub/empty.txt"), "") << address;
        EXPECT_EQ(runtest::ReadText("version.ini"), "version = 1.0.1\n") << address;
    }
}

// A partial download survives a new release only when both crcs prove it is
// the same file; after the server refuses the resume position the file
// starts over.
TEST_F(UpdateRunTest, StalePartialDownloadsStartOver) {
    // In the first two cases both crcs are 0, which proves nothing, so the 8000 old bytes are
    // dropped and the new 5000 fetched from zero. In the third the local crc equals the new one,
    // so the partial is kept with its old size, giving T(1,10000,8000). FTP then refuses offset
    // 8000 in a 5000-byte file, and the run starts over without a box.
    const std::string old_file = Pattern(10000, 50), fresh = Pattern(5000, 51);
    struct Case {
        const char* label;
        bool ftp;
        std::string local;   // the pending entry of the earlier release
        std::string remote;  // the new release's entry
        std::string records;
    } cases[] = {
        {"crc 0 on both sides, HTTP", false,
         EntryLine("a.dat", "Replace", old_file, "1.0.1", 8000, "0"),
         EntryLine("a.dat", "Replace", fresh, "1.0.2", 0, "0"), "T(1,5000,0) P:a.dat Done"},
        {"crc 0 on both sides, FTP", true,
         EntryLine("a.dat", "Replace", old_file, "1.0.1", 8000, "0"),
         EntryLine("a.dat", "Replace", fresh, "1.0.2", 0, "0"), "T(1,5000,0) P:a.dat Done"},
        {"FTP refuses the resume position", true,
         EntryLine("a.dat", "Replace", old_file, "1.0.1", 8000, CrcOf(fresh)),
         EntryLine("a.dat", "Replace", fresh, "1.0.2"), "T(1,10000,8000) P:a.dat Done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove("a.dat");
        Publish({{"version.ini", "version = 1.0.2\n" + c.remote}, {"a.dat", fresh}});
        // Each case starts with the earlier release's pending entry and 8000 of its bytes in
        // update/a.dat.
        Local({{"version.ini", "version = 1.0.1\n" + c.local},
               {"update/a.dat", old_file.substr(0, 8000)}});
        RunResult run = Run(c.ftp ? Ftp() : Http());
        EXPECT_EQ(run.records, c.records);
        EXPECT_EQ(runtest::ReadBytes("a.dat"), fresh);
        EXPECT_TRUE(run.boxes.empty());
    }
}

TEST_F(UpdateRunTest, FileFaultsRetryOrRecover) {
    const std::string a = Pattern(60000, 7);
    Publish(
        {{"version.ini", "version = 1.0.1\n" + EntryLine("a.dat", "Replace", a)}, {"a.dat", a}});
    // partial gives how many bytes of a.dat start both on disk and in the manifest. A null records
    // or log field leaves that part unchecked, and boxes counts the error boxes shown.
    struct Case {
        const char* mode;
        const char* partial;  // bytes of a.dat already on disk and in the manifest
        const char* records;
        int boxes;
        const char* log;  // one line per failed attempt
    } cases[] = {
        // Dropped once, then resumed from where it broke off.
        {"dropfirst", "", "T(1,60000,0) P:a.dat Done", 1,
         "下载a.dat文件，错误(18):Transferred a partial file\n"},
        // A resume answered with the whole file starts again from zero.
        // (no box: the run mends it by itself; the log line stays)
        {"norange", "x", "T(1,60000,1) P:a.dat Done", 0,
         "下载a.dat文件，错误(33):Requested range was not delivered by the server\n"},
        // 416 to a resume: nothing left, the CRC rejects, then a fresh start.
        {"416", "y", "T(1,60000,1) R:a.dat P:a.dat Done", 0, ""},
        {"404", "", "T(1,60000,0) DF(22)", 6, nullptr},
        {"500", "", "T(1,60000,0) DF(22)", 6, nullptr},
        {"drop", "", nullptr, 6, nullptr},
        // Manifest and file moved: both are fetched from where they went.
        {"302-all", "", "T(1,60000,0) P:a.dat Done", 0, ""},
        {"302bare", "", "T(1,60000,0) DF(22)", 6, nullptr},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all("update");
        std::filesystem::remove("a.dat");
        std::string partial = c.partial;
        // The local entry's done equals the partial length, so the run resumes from exactly those
        // bytes.
        Local(
            {{"version.ini", "version = 1.0.1\n" + EntryLine("a.dat", "Replace", a, "1.0.1",
                                                             static_cast<long>(partial.size()))}});
        if (!partial.empty()) Local({{"update/a.dat", a.substr(0, partial.size())}});
        RunResult run = Run(Fault(c.mode));
        if (c.records != nullptr) {
            EXPECT_EQ(run.records, c.records) << c.mode;
        }
        EXPECT_EQ(static_cast<int>(run.boxes.size()), c.boxes) << c.mode;
        std::string log = runtest::ReadText("update_error.log");
        if (c.log != nullptr) {
            EXPECT_EQ(log, c.log) << c.mode;
        }
        if (run.records.find("Done") != std::string::npos) {
            // A finished run installs a.dat whole. Otherwise nothing is installed and the log
            // holds one line per failed attempt.
            EXPECT_EQ(runtest::ReadBytes("a.dat"), a) << c.mode;
        } else {
            EXPECT_FALSE(runtest::Exists("a.dat")) << c.mode;
            // Six attempts, six log lines.
            size_t lines = 0;
            for (char ch : log) lines += ch == '\n';
            EXPECT_EQ(lines, 6u) << c.mode << log;
        }
    }
    // norange: the first attempt fails with 33 (logged, shown), the second fetches it all.
    EXPECT_EQ(Counts("norange", "a.dat").requests, 2);
    // Both dropfirst requests together carried exactly 60000 bytes, so the second resumed where
    // the first broke off.
    EXPECT_EQ(Counts("dropfirst", "a.dat").bytes, 60000);
}

TEST_F(UpdateRunTest, StopDuringTransferFreezesEverything) {
    const std::string big = Pattern(2000000, 8);
    Publish({{"version.ini", "version = 1.0.1\n" + EntryLine("big.dat", "Replace", big)},
             {"big.dat", big}});
    std::string frozen;
    // The stop is set once 20000 bytes have arrived from the slow server.
    RunResult run = Run(Fault("slow"), {}, [&](engine::UpdateWorker& worker) {
        while (worker.DoneBytes.load() < 20000) platform::SleepMs(10);
        worker.StopFlag = 1;
    });
    // The first 18 characters are "T(1,2000000,0) P:b", the totals followed by the start of
    // big.dat's progress.
    EXPECT_EQ(run.records.substr(0, 18), "T(1,2000000,0) P:b");
    EXPECT_EQ(run.records.find("Done"), std::string::npos);
    // "P:big.dat" is 9 characters, so finding it at size - 9 makes it the last item.
    EXPECT_EQ(run.records.rfind("P:big.dat"),
              run.records.size() - 9);  // no record after the progress
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(runtest::ReadText("update_error.log"), "");  // a stop is no failure
    EXPECT_TRUE(run.writes_stopped);
    // version.ini still holds big.dat's pending entry, and big.dat is never installed.
    frozen = runtest::ReadText("version.ini");
    EXPECT_NE(frozen.find("big.dat = Replace(1.0.1, 2000000, "), std::string::npos);
    EXPECT_FALSE(runtest::Exists("big.dat"));
    // The stop belonged to that run: the next one in the same process (the
    // window's restart after a stall) saves what it fetches and applies.
    const std::string b = Pattern(3000, 18);
    Publish({{"version.ini", "version = 1.0.2\n" + EntryLine("b.dat", "Replace", b, "1.0.2")},
             {"b.dat", b}});
    // With version.ini removed, the second run starts fresh from the new release.
    std::filesystem::remove("version.ini");
    run = Run(Http());
    EXPECT_EQ(run.records, "T(1,3000,0) P:b.dat Done");
    EXPECT_FALSE(run.writes_stopped);
    EXPECT_EQ(runtest::ReadText("version.ini"), "version = 1.0.2\n");
}

TEST_F(UpdateRunTest, StopWhileTheServerStallsEndsTheRun) {
    const std::string big = Pattern(400000, 9);
    Publish({{"version.ini", "version = 1.0.1\n" + EntryLine("big.dat", "Replace", big)},
             {"big.dat", big}});
    uint32_t stopped_at = 0;
    // The stop comes 500 ms after the first bytes, while the stall server sends nothing more.
    RunResult run = Run(Fault("stall"), {}, [&](engine::UpdateWorker& worker) {
        while (worker.DoneBytes.load() == 0) platform::SleepMs(10);
        platform::SleepMs(500);  // the server has gone silent by now
        worker.StopFlag = 1;
        stopped_at = platform::TickMs();
    });
    // The time to end is printed for inspection only, with no limit asserted.
    std::printf("run ended %u ms after the stop request\n", platform::TickMs() - stopped_at);
    // The signature ends at the progress record, with no Done and no failure record.
    EXPECT_EQ(run.records, "T(1,400000,0) P:big.dat");
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(runtest::ReadText("update_error.log"), "");
}

// Closing the window while no address answers: the run ends at the next
// check, without a box, a record or a log line.
TEST_F(UpdateRunTest, StopWhileConnectingEndsQuietly) {
    Local({{"version.ini", "version = 1.0.0\n"}});
    const std::vector<std::string> backups = {"http://127.0.0.1:1/b1", "http://127.0.0.1:1/b2",
                                              "http://127.0.0.1:1/b3"};
    // The stop comes at 0, 300 and 1500 ms while the main address and three backups all refuse.
    // Each run must end with no record, box or log line, and version.ini unchanged.
    for (uint32_t delay : {0u, 300u, 1500u}) {
        uint32_t stopped_at = 0;
        RunResult run = Run("http://127.0.0.1:1", backups, [&](engine::UpdateWorker& worker) {
            platform::SleepMs(delay);
            worker.StopFlag = 1;
            stopped_at = platform::TickMs();
        });
        std::printf("stop after %u ms: the run ended %u ms after the request\n", delay,
                    platform::TickMs() - stopped_at);
        EXPECT_EQ(run.records, "") << delay;
        EXPECT_TRUE(run.boxes.empty()) << delay;
        EXPECT_EQ(runtest::ReadText("update_error.log"), "") << delay;
        EXPECT_EQ(runtest::ReadBytes("version.ini"), "version = 1.0.0\n");
    }
}

#ifndef _WIN32
// A local manifest that cannot be replaced during a download ends the run
// with RecFileFailed, as the window shows it: no retries behind its back.
TEST_F(UpdateRunTest, ManifestThatCannotBeWrittenMidDownloadEndsTheRun) {
    const std::string big = Pattern(600000, 19);
    Publish({{"version.ini", "version = 1.0.1\n" + EntryLine("big.dat", "Replace", big)},
             {"big.dat", big}});
    // Partway through big.dat a folder replaces version.ini, so the next rewrite of the manifest
    // fails.
    RunResult run = Run(Fault("slow"), {}, [&](engine::UpdateWorker& worker) {
        while (worker.DoneBytes.load() < 20000) platform::SleepMs(10);
        // A folder in its place: every replace of version.ini fails.
        std::filesystem::remove("version.ini");
        std::filesystem::create_directories("version.ini/held");
    });
    // The last record must be FF(version.ini, code), and it must appear only once.
    const std::string tail = run.records.substr(run.records.rfind(' ') + 1);
    EXPECT_EQ(tail.substr(0, 15), "FF(version.ini,") << run.records;
    EXPECT_EQ(run.records.find("FF("), run.records.rfind("FF(")) << run.records;
    EXPECT_TRUE(run.boxes.empty());
    // A single request to the server shows the run ended instead of retrying.
    EXPECT_EQ(Counts("slow", "big.dat").requests, 1);
}
#endif

TEST_F(UpdateRunTest, ActionsOfARun) {
    const std::string tool = Pattern(3000, 10), readme = "read me";
    std::string pack;
    {
        testsupport::RecordingMessageSink sink;
        std::filesystem::create_directories("build-pack");
        engine::PackFile file(sink);
        ASSERT_TRUE(file.Open("build-pack/patch.pak"));
        ASSERT_TRUE(file.add_data("maps\\a.map", "map", 3, 0, 3));
        ASSERT_TRUE(file.Close());
        pack = runtest::ReadBytes("build-pack/patch.pak");
        std::filesystem::remove_all("build-pack");
    }
    Publish({{"version.ini", "version = 1.0.1\n" + EntryLine("olddir", "Remove", "") +
                                 EntryLine("bin/new/tool.wz", "Replace", tool) +
                                 EntryLine("patch.pak", "Merge", pack) +
                                 EntryLine("readme.txt", "Execute", readme)},
             {"bin/new/tool.wz", tool},
             {"patch.pak", pack},
             {"readme.txt", readme}});
    // olddir nests a file without owner write, which Remove must still delete. data/.keep makes
    // the data folder exist before the merge.
    Local({{"olddir/a/ro.txt", "r"}, {"olddir/b.txt", "b"}, {"data/.keep", ""}});
    std::filesystem::permissions("olddir/a/ro.txt", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    RunResult run = Run(Http());
    // Remove adds no bytes, so the totals count the other three files: 3000 + the pack + 7. The
    // merge follows after all three downloads.
    EXPECT_EQ(run.records, "T(4," + std::to_string(tool.size() + pack.size() + readme.size()) +
                               ",0) P:bin/new/tool.wz P:patch.pak P:readme.txt M:patch.pak Done");
    EXPECT_FALSE(runtest::Exists("olddir"));
    EXPECT_EQ(runtest::ReadBytes("bin/new/tool.exe"), tool);
    testsupport::RecordingMessageSink sink;
    engine::PackFile merged(sink);
    ASSERT_TRUE(merged.OpenForReading("data\\update.pak"));
    EXPECT_NE(merged.Find("maps\\a.map"), nullptr);
    merged.Close();
    // Only the Execute entry stays in version.ini, with done 7, readme's length.
    EXPECT_EQ(runtest::ReadText("version.ini"),
              "version = 1.0.1\n" + EntryLine("readme.txt", "Execute", readme, "1.0.1", 7));
}

TEST_F(UpdateRunTest, DownLoadAtTheHeadStopsBeforeAnyTransfer) {
    const std::string a = Pattern(500, 11);
    Publish({{"version.ini",
              "version = 1.0.1\nhttp://www.example.com/client.html = DownLoad(1.0.1, 0, 0, 0)\n" +
                  EntryLine("a.dat", "Replace", a)},
             {"a.dat", a}});
    RunResult run = Run(Http());
    // The DownLoad entry's name is a URL. The run reports it with MD and stops before any
    // transfer, though the totals count both entries.
    EXPECT_EQ(run.records, "T(2,500,0) MD:http://www.example.com/client.html");
    EXPECT_EQ(run.stop_flag, 0);
    EXPECT_FALSE(runtest::Exists("update/a.dat"));
}

// A program the run can start: it creates the file "started".
#ifdef _WIN32
constexpr char kProgramName[] = "starter.bat";
constexpr char kProgram[] = "@echo started> started\r\n";
#else
// The program writes a file named "started" in its working folder.
constexpr char kProgramName[] = "starter.sh";
constexpr char kProgram[] = "#!/bin/sh\necho started > started\n";
#endif

TEST_F(UpdateRunTest, ExecuteExitAndReplaceSelfEndTheUpdater) {
    const std::string a = Pattern(400, 12), b = Pattern(300, 13), self = "new updater";
    Publish({{"version.ini", "version = 1.0.1\n" + EntryLine("a.dat", "Replace", a) +
                                 EntryLine(kProgramName, "ExecuteExit", kProgram) +
                                 EntryLine("b.dat", "Replace", b)},
             {"a.dat", a},
             {"b.dat", b},
             {kProgramName, kProgram}});
    RunResult run = Run(Http(), {}, [](engine::UpdateWorker&) {});
    // ExecuteExit ends the run after a.dat and the program are fetched, with no Done. StopFlag
    // becomes 1, and b.dat is left for a later run.
    EXPECT_EQ(run.records, std::string("T(3,") +
                               std::to_string(a.size() + b.size() + std::strlen(kProgram)) +
                               ",0) P:a.dat P:" + kProgramName);
    EXPECT_EQ(run.stop_flag, 1);
    EXPECT_EQ(run.server_reached, 1);
    EXPECT_EQ(runtest::ReadBytes("a.dat"), a);
    EXPECT_FALSE(runtest::Exists("update/b.dat"));  // waits for a later run
    // version.ini keeps the program's entry with done equal to its length, followed by b.dat still
    // pending.
    EXPECT_EQ(runtest::ReadText("version.ini"),
              "version = 1.0.1\n" +
                  EntryLine(kProgramName, "ExecuteExit", kProgram, "1.0.1",
                            static_cast<long>(std::strlen(kProgram))) +
                  EntryLine("b.dat", "Replace", b));

    // The second release replaces the updater itself and has b.dat pending again.
    std::filesystem::remove("version.ini");
    Publish({{"version.ini", "version = 1.0.2\n" +
                                 EntryLine("newself.wz", "ReplaceSelf", self, "1.0.2") +
                                 EntryLine("b.dat", "Replace", b, "1.0.2")},
             {"newself.wz", self}});
    run = Run(Http());
#ifdef _WIN32
    // On Windows the run ends after newself.wz, and either upself.bat or newself.exe remains.
    // version.ini keeps only b.dat.
    EXPECT_EQ(run.records, "T(2," + std::to_string(self.size() + b.size()) + ",0) P:newself.wz");
    EXPECT_EQ(run.stop_flag, 1);
    EXPECT_EQ(run.server_reached, 1);
    EXPECT_EQ(runtest::ReadText("version.ini"),
              "version = 1.0.2\n" + EntryLine("b.dat", "Replace", b, "1.0.2"));
    EXPECT_TRUE(runtest::Exists("upself.bat") || runtest::Exists("newself.exe"));
#else
    // No command interpreter starts upself.bat here: the updater stays, the
    // window shows the failure, and the next start tries again.
    EXPECT_EQ(run.records, "T(2," + std::to_string(self.size() + b.size()) +
                               ",0) P:newself.wz FF(upself.bat," + std::to_string(EACCES) + ")");
    // Here starting upself.bat fails with EACCES. StopFlag stays 0 and newself.wz stays pending at
    // its full done.
    EXPECT_EQ(run.stop_flag, 0);
    EXPECT_EQ(
        runtest::ReadText("version.ini"),
        "version = 1.0.2\n" +
            EntryLine("newself.wz", "ReplaceSelf", self, "1.0.2", static_cast<long>(self.size())) +
            EntryLine("b.dat", "Replace", b, "1.0.2"));
    EXPECT_FALSE(runtest::Exists("upself.bat"));
#endif
}

// A program that cannot start, or a self-replacement script that cannot be
// written, is a failure the window shows: the updater does not leave, the
// entry stays pending for the next start.
TEST_F(UpdateRunTest, AHandOverThatCannotHappenIsAFailure) {
#ifdef _WIN32
    const std::string broken_program = "not a program";  // no valid executable
    const char* broken_name = "broken.exe";
#else
    // The interpreter line points to no interpreter, so the program cannot start.
    const std::string broken_program = "#!/nonexistent/interpreter\n";
    const char* broken_name = "broken.sh";
#endif
    const std::string self = "new updater";
    struct Case {
        const char* label;
        std::string entry;
        std::string failed_path;
    } cases[] = {
        {"a program that cannot start", EntryLine(broken_name, "ExecuteExit", broken_program),
         std::string("update/") + broken_name},
        {"upself.bat cannot be written", EntryLine("newself.wz", "ReplaceSelf", self),
         "upself.bat"},
    };
    Publish({{broken_name, broken_program}, {"newself.wz", self}});
    // The folder in upself.bat's place stays for both cases. It only matters to the ReplaceSelf
    // case.
    std::filesystem::create_directories("upself.bat/held");  // a folder in its place
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove("version.ini");
        Publish({{"version.ini", "version = 1.0.1\n" + c.entry}});
        RunResult run = Run(Http());
        // The last record must be FF for the path that failed, with the code not compared.
        const std::string tail = run.records.substr(run.records.rfind(' ') + 1);
        EXPECT_EQ(tail.substr(0, 4 + c.failed_path.size()), "FF(" + c.failed_path + ",")
            << run.records;
        EXPECT_EQ(run.stop_flag, 0);  // the window stays
        const std::string manifest = runtest::ReadText("version.ini");
        // Only the name and action up to "(" are compared, because done may have changed while the
        // entry stays pending.
        EXPECT_NE(manifest.find(c.entry.substr(0, c.entry.find('('))), std::string::npos)
            << manifest;
    }
}

TEST_F(UpdateRunTest, UnsafeNamesEndTheRunUntouched) {
    const std::string a = Pattern(100, 14);
    struct Case {
        const char* name;
        const char* action;
    } cases[] = {
        {"../victim.dat", "Replace"},
        {"..\\victim.dat", "Replace"},
        {"/tmp/victim.dat", "Replace"},
        {"C:\\victim.dat", "Replace"},
        {"\\\\host\\share\\x", "Replace"},
        {"sub/../../x", "Remove"},
        {"..", "Remove"},
        {"../x.pak", "Merge"},
        {"../x.exe", "ExecuteExit"},
        {"a&b.wz", "ReplaceSelf"},
        {"a%PATH%.wz", "ReplaceSelf"},
        {"../x.dat", "CheckCRC"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove("version.ini");
        Publish({{"version.ini", "version = 1.0.1\n" + EntryLine(c.name, c.action, a)}});
        RunResult run = Run(Http());
        // Every unsafe name ends the run with FF(name,123) right after the totals. The totals
        // count 100 bytes, except for CheckCRC, which counts none.
        EXPECT_EQ(run.records, std::string("T(1,") +
                                   (std::string(c.action) == "CheckCRC" ? "0" : "100") + ",0) FF(" +
                                   c.name + ",123)")
            << c.name;
        // The log line quotes the refused name exactly as the manifest gave it.
        EXPECT_EQ(runtest::ReadText("update_error.log"),
                  std::string("拒绝处理") + c.name + "文件:文件名不安全\n")
            << c.name;
        // Nothing appears outside the run folder, and no self-replacement script is written.
        EXPECT_FALSE(runtest::Exists("../victim.dat"));
        EXPECT_FALSE(runtest::Exists("upself.bat"));
    }
}

}  // namespace
