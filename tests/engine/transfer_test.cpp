// Transfers against the local servers: nginx (HTTP with ranges), vsftpd
// (anonymous FTP with resume) and the fault server.
#include "engine/transfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "engine/entry_download_sink.h"
#include "engine/status_records.h"
#include "platform/clock.h"
#include "tests/engine/run_folder.h"
#include "tests/support/test_servers.h"

namespace {

// Produces bytes that depend on position and seed. The i / 251 term stops the sequence from
// repeating with a period of 256, so a chunk written at a wrong offset does not compare equal by
// chance.
std::string Pattern(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 255);
    return bytes;
}

class TransferTest : public ::testing::Test {
protected:
    // Each test gets a run folder and a served subfolder named after itself, so tests that publish
    // the same file names never see each other's files. control_ is wired to stop_ and
    // writes_stopped_ so a test can request a stop and watch whether manifest writes froze.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(testsupport::LoadTestServers(&servers_, &error)) << error;
        folder_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        run_folder_.reset(new runtest::RunFolder("transfer-" + folder_));
        control_.stop_flag = &stop_;
        control_.writes_stopped = &writes_stopped_;
    }

    // Files go under transfer/<test name>/ on the served root, which Base and Fault then reach
    // through each server's address.
    void Publish(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(
            testsupport::WriteServedFile(servers_, "transfer/" + folder_ + "/" + name, bytes));
    }
    std::string Base(const std::string& server_base) const {
        return server_base + "/transfer/" + folder_;
    }
    // The fault server takes its mode as the first path segment, followed by the same path the
    // plain servers serve.
    std::string Fault(const std::string& mode) const {
        return servers_.fault_base + "/" + mode + "/transfer/" + folder_;
    }

    // Fetches the file entry "data.bin" of the given size, resuming from the
    // bytes of partial already on disk, and returns the result.
    int FetchData(const std::string& base, int32_t size, const std::string& partial,
                  const char* mode = "ab+") {
        // A one-entry work list with no version set is created. The sink records progress in it
        // and rewrites version.ini from it, which is why FreshFileReportsEveryChunk finds version
        // 0.0.0 there.
        list_.reset(new engine::WorkList);
        list_->count = 1;
        engine::ManifestEntry& entry = list_->entries[0];
        entry = engine::ManifestEntry{};
        entry.action = engine::ActionKind::Replace;
        entry.size = size;
        // done begins at the bytes already on disk, and FetchFile resumes from that offset.
        entry.done = static_cast<int32_t>(partial.size());
        std::strcpy(entry.name, "data.bin");
        // The partial bytes are written first and the file is then reopened in mode. "ab+" appends
        // after those bytes, while "rb" gives a handle on which every write fails.
        runtest::WriteBytes("update/data.bin", partial);
        std::FILE* file = std::fopen("update/data.bin", mode);
        EXPECT_NE(file, nullptr);
        done_bytes_ = entry.done;
        // The sink receives the open file, the list and entry index 0, the shared byte counter,
        // the channel, the manifest path it rewrites, and the flag that freezes those rewrites.
        engine::EntryDownloadSink sink(file, list_.get(), 0, &done_bytes_, &channel_, "version.ini",
                                       &writes_stopped_, nullptr);
        int result = engine::FetchFile(base.c_str(), entry.name, entry.size, entry.done, sink,
                                       control_, error_);
        std::fclose(file);
        return result;
    }

    testsupport::TestServers servers_;
    std::string folder_;
    std::unique_ptr<runtest::RunFolder> run_folder_;
    // Setting stop_ to 1, from this thread or another, ends a transfer with kResultWriteRefused,
    // even while no data arrives.
    std::atomic<uint8_t> stop_{0};
    std::atomic<bool> writes_stopped_{false};
    engine::TransferControl control_;
    engine::StatusChannel channel_;
    std::unique_ptr<engine::WorkList> list_;
    std::atomic<int32_t> done_bytes_{0};
    char error_[engine::kErrorTextBytes] = {};
};

TEST_F(TransferTest, ManifestArrivesWholeOverHttpAndFtp) {
    const std::string manifest = "version = 1.2.3\ndata.bin = Replace(1.2.3, 10, 0, 0)\n";
    Publish("version.ini", manifest);
    for (const std::string& base : {Base(servers_.http_base), Base(servers_.ftp_base)}) {
        char buffer[engine::kMaxManifestBytes];
        // The third initializer, 99, sets a stale length. The exact match below shows that
        // FetchManifest fills the buffer from its start instead of after that length.
        engine::ReceiveBuffer receive{buffer, sizeof(buffer), 99};
        ASSERT_EQ(engine::FetchManifest(base.c_str(), &receive, control_, error_), 0)
            << base << error_;
        EXPECT_EQ(std::string(buffer, receive.length), manifest) << base;
    }
}

// Results are either the engine's own codes or numbers passed through from the transfer layer.
// Here 78 is a missing FTP file and 7 is a refused connection.
TEST_F(TransferTest, ManifestFailuresAreResults) {
    Publish("version.ini", "version = 1.0.0\n");
    Publish("empty/other.txt", "x");
    struct Case {
        std::string base;
        int result;
    } cases[] = {
        {Base(servers_.http_base) + "/missing", engine::kResultHttpError},  // nginx 404
        {Fault("404-all"), engine::kResultHttpError},
        {Fault("500-all"), engine::kResultHttpError},
        {Fault("bigmanifest"), engine::kResultTooLarge},
        {Base(servers_.ftp_base) + "/empty", 78},  // FTP: remote file not found
        {"http://127.0.0.1:1", 7},                 // nothing listens
    };
    for (const Case& c : cases) {
        std::unique_ptr<char[]> buffer(new char[engine::kMaxManifestBytes]);
        engine::ReceiveBuffer receive{buffer.get(), engine::kMaxManifestBytes, 0};
        EXPECT_EQ(engine::FetchManifest(c.base.c_str(), &receive, control_, error_), c.result)
            << c.base;
        // Even a failed or oversized fetch must leave the length within the buffer it was given.
        EXPECT_LE(receive.length, engine::kMaxManifestBytes);
        EXPECT_NE(error_[0], '\0') << c.base;
    }
    // error_ holds only the last case's text, the refused connection on port 1.
    EXPECT_NE(std::strstr(error_, "connect"), nullptr) << error_;
}

TEST_F(TransferTest, OversizedManifestNamesTheLimit) {
    std::unique_ptr<char[]> buffer(new char[engine::kMaxManifestBytes]);
    engine::ReceiveBuffer receive{buffer.get(), engine::kMaxManifestBytes, 0};
    ASSERT_EQ(engine::FetchManifest(Fault("bigmanifest").c_str(), &receive, control_, error_),
              engine::kResultTooLarge);
    EXPECT_STREQ(error_, "version.ini is larger than 102400 bytes");
}

// With stop_ already set, the first chunk is refused. Nothing reaches the buffer, and
// writes_stopped_ is raised, which is the flag the sink consults before rewriting version.ini.
TEST_F(TransferTest, StopRequestRefusesTheFirstChunkAndFreezesTheManifest) {
    Publish("version.ini", "version = 1.0.0\n");
    stop_ = 1;
    char buffer[64];
    engine::ReceiveBuffer receive{buffer, sizeof(buffer), 0};
    EXPECT_EQ(engine::FetchManifest(Base(servers_.http_base).c_str(), &receive, control_, error_),
              engine::kResultWriteRefused);
    EXPECT_EQ(receive.length, 0u);
    EXPECT_TRUE(writes_stopped_);
}

TEST_F(TransferTest, FreshFileReportsEveryChunk) {
    const std::string data = Pattern(300000, 1);
    Publish("data.bin", data);
    // With chunks of at most 65536 bytes, 300000 bytes need at least five chunks, since four reach
    // only 262144. That is the floor the ASSERT_GE below checks.
    control_.chunk_bytes = 65536;
    for (const std::string& base : {Base(servers_.http_base), Base(servers_.ftp_base)}) {
        ASSERT_EQ(FetchData(base, int32_t(data.size()), ""), 0) << base << error_;
        EXPECT_EQ(runtest::ReadBytes("update/data.bin"), data) << base;
        EXPECT_EQ(list_->entries[0].done, int32_t(data.size()));
        EXPECT_EQ(done_bytes_.load(), int32_t(data.size()));
        EXPECT_EQ(runtest::ReadText("version.ini"),
                  "version = 0.0.0\ndata.bin = Replace(0.0.0, 300000, 300000, 0)\n");
        // Draining the channel here means the FTP pass reads only its own records.
        auto records = runtest::DrainRecords(channel_);
        // Chunks of at most chunk_bytes, each on disk and reported on its own.
        ASSERT_GE(records.size(), 5u);
        uint32_t previous = 0;
        for (const engine::StatusRecord& record : records) {
            // values[0] is the entry's size and values[1] the running done count. The count must
            // grow by at most one chunk per record and end at the size.
            ASSERT_EQ(record.code, engine::RecProgress);
            EXPECT_STREQ(record.text, "data.bin");
            EXPECT_EQ(record.values[0], 300000u);
            EXPECT_GT(record.values[1], previous);
            EXPECT_LE(record.values[1] - previous, 65536u);
            previous = record.values[1];
        }
        EXPECT_EQ(previous, 300000u);
    }
}

// 123457 of 200000 bytes are already on disk, and each of the three servers must add only the
// rest. The fault server's counters then show one request carrying 76543 bytes.
TEST_F(TransferTest, ResumeFetchesOnlyTheRest) {
    const std::string data = Pattern(200000, 2);
    Publish("data.bin", data);
    for (const std::string& base :
         {Base(servers_.http_base), Base(servers_.ftp_base), Fault("ok")}) {
        ASSERT_EQ(FetchData(base, int32_t(data.size()), data.substr(0, 123457)), 0)
            << base << error_;
        EXPECT_EQ(runtest::ReadBytes("update/data.bin"), data) << base;
        EXPECT_EQ(done_bytes_.load(), int32_t(data.size()));
    }
    // Counts are kept per fault-server path, so the plain HTTP and FTP fetches of this loop do not
    // enter them.
    auto counts = testsupport::ReadFaultCounts(servers_, "/ok/transfer/" + folder_ + "/data.bin");
    EXPECT_EQ(counts.requests, 1);
    EXPECT_EQ(counts.bytes, 200000 - 123457);
}

TEST_F(TransferTest, ServerFaultsGiveTheirResults) {
    const std::string data = Pattern(100000, 3);
    Publish("data.bin", data);
    // A dropped connection keeps exactly the bytes that reached the disk.
    EXPECT_EQ(FetchData(Fault("drop"), int32_t(data.size()), ""), 18) << error_;
    EXPECT_GT(list_->entries[0].done, 0);
    EXPECT_EQ(runtest::ReadBytes("update/data.bin"), data.substr(0, list_->entries[0].done));
    // A range answered with the whole file.
    EXPECT_EQ(FetchData(Fault("norange"), int32_t(data.size()), data.substr(0, 10)),
              engine::kResultRangeIgnored);
    EXPECT_EQ(runtest::ReadBytes("update/data.bin"), data.substr(0, 10));
    // Error statuses are failures, not file contents.
    EXPECT_EQ(FetchData(Fault("404"), int32_t(data.size()), ""), engine::kResultHttpError);
    EXPECT_EQ(FetchData(Fault("500"), int32_t(data.size()), ""), engine::kResultHttpError);
    EXPECT_EQ(runtest::ReadBytes("update/data.bin"), "");
    // 416 to a resume counts as nothing left to fetch; the CRC decides later.
    EXPECT_EQ(FetchData(Fault("416"), int32_t(data.size()), data.substr(0, 10)), 0);
    // FTP refuses a resume past the end of the file.
    EXPECT_EQ(FetchData(Base(servers_.ftp_base), int32_t(data.size()), data + "x"),
              engine::kResultResumeRefused);
}

// A moved file is fetched from where it went; a redirect that cannot be
// followed fails the attempt, and its page never becomes data.
TEST_F(TransferTest, RedirectsAreFollowedOrFail) {
    // Each mode is tried on both the manifest and data.bin. Only kResultOk may leave bytes in the
    // buffer or the file, and a failed redirect leaves both empty with done at zero.
    const std::string manifest = "version = 1.2.3\n";
    const std::string data = Pattern(70000, 6);
    Publish("version.ini", manifest);
    Publish("data.bin", data);
    struct Case {
        const char* mode;
        int result;
    } cases[] = {
        {"302-all", engine::kResultOk},
        {"302loop-all", 47},                        // more than five redirects
        {"302bare-all", engine::kResultHttpError},  // no Location: nowhere to go
        {"302ftp-all", 1},                          // only http and https are followed
    };
    for (const Case& c : cases) {
        // A manifest-sized buffer on the stack per case, so no bytes carry over from one mode to
        // the next.
        char buffer[engine::kMaxManifestBytes];
        engine::ReceiveBuffer receive{buffer, sizeof(buffer), 0};
        EXPECT_EQ(engine::FetchManifest(Fault(c.mode).c_str(), &receive, control_, error_),
                  c.result)
            << c.mode << error_;
        if (c.result == engine::kResultOk) {
            EXPECT_EQ(std::string(buffer, receive.length), manifest) << c.mode;
        } else {
            EXPECT_EQ(receive.length, 0u) << c.mode;
        }
        EXPECT_EQ(FetchData(Fault(c.mode), int32_t(data.size()), ""), c.result) << c.mode << error_;
        const std::string expected = c.result == engine::kResultOk ? data : "";
        EXPECT_EQ(runtest::ReadBytes("update/data.bin"), expected) << c.mode;
        EXPECT_EQ(list_->entries[0].done, int32_t(expected.size())) << c.mode;
    }
    // A separate fetch reads the exact error text that an unfollowable redirect leaves in error_.
    EXPECT_EQ(FetchData(Fault("302bare"), int32_t(data.size()), ""), engine::kResultHttpError);
    EXPECT_STREQ(error_, "HTTP 302 redirect that cannot be followed");
    auto loop =
        testsupport::ReadFaultCounts(servers_, "/302loop-all/transfer/" + folder_ + "/data.bin");
    // A redirect loop costs the first request plus one for each redirect followed before the
    // limit, 1 + kMaxRedirects in all.
    EXPECT_EQ(loop.requests, 1 + engine::kMaxRedirects);
}

#ifndef _WIN32
// The TLS path natively (the Windows build's Schannel under Wine is another
// matter): one run's transfers share one connection, so the files of a
// release cost one handshake; the certificate is checked, and a redirect
// from https down to http is refused.
TEST_F(TransferTest, HttpsFilesOfARunShareOneHandshake) {
    // An empty https_base fails the test here instead of letting it pass without touching TLS.
    ASSERT_FALSE(servers_.https_base.empty());
    const std::string data = Pattern(65536, 7);
    Publish("version.ini", "version = 1.0.0\n");
    Publish("data.bin", data);
    const std::string base = Base(servers_.https_base);

    char buffer[engine::kMaxManifestBytes];
    engine::ReceiveBuffer receive{buffer, sizeof(buffer), 0};
    // Without its CA the server's certificate is refused.
    EXPECT_EQ(engine::FetchManifest(base.c_str(), &receive, control_, error_), 60) << error_;

    // The share stays set on control_ for the rest of the test. That lets the manifest and the
    // twenty files that follow use one connection.
    engine::TransferShare share;
    control_.share = &share;
    control_.ca_file = servers_.tls_ca_file.c_str();
    ASSERT_EQ(engine::FetchManifest(base.c_str(), &receive, control_, error_), 0) << error_;
    // The small set: twenty files of 64 KiB, one after the other as a run fetches them.
    for (int i = 0; i < 20; ++i) ASSERT_EQ(FetchData(base, int32_t(data.size()), ""), 0) << error_;
    std::ifstream log(servers_.nginx_access_log);
    std::set<std::string> connections;
    int requests = 0;
    // Each access-log line for this folder counts as one request, and its last space-separated
    // field is taken as the connection. 21 requests (the manifest plus twenty files) on one
    // distinct connection means a single handshake.
    for (std::string line; std::getline(log, line);) {
        if (line.find("/transfer/" + folder_ + "/") == std::string::npos) continue;
        ++requests;
        connections.insert(line.substr(line.rfind(' ') + 1));
    }
    EXPECT_EQ(requests, 21);
    EXPECT_EQ(connections.size(), 1u);

    // A move within https is followed; one down to http is not.
    EXPECT_EQ(
        FetchData(servers_.https_base + "/moved/transfer/" + folder_, int32_t(data.size()), ""), 0)
        << error_;
    // The move within https delivered the whole file through the redirect.
    EXPECT_EQ(runtest::ReadBytes("update/data.bin"), data);
    EXPECT_EQ(
        FetchData(servers_.https_base + "/downgrade/transfer/" + folder_, int32_t(data.size()), ""),
        engine::kResultHttpError);
    EXPECT_STREQ(error_, "Redirect from https to http refused");
    // The refused downgrade writes nothing: data.bin, reopened empty, stays empty.
    EXPECT_EQ(runtest::ReadBytes("update/data.bin").size(), 0u);
}
#endif

// Every write to an "rb" handle fails, so the first chunk is refused. done, the shared counter and
// the channel all stay untouched.
TEST_F(TransferTest, FailedDiskWriteIsNotProgress) {
    const std::string data = Pattern(50000, 4);
    Publish("data.bin", data);
    // A file opened for reading only: every write fails.
    EXPECT_EQ(FetchData(Base(servers_.http_base), int32_t(data.size()), "", "rb"),
              engine::kResultWriteRefused);
    EXPECT_EQ(list_->entries[0].done, 0);
    EXPECT_EQ(done_bytes_.load(), 0);
    EXPECT_TRUE(runtest::DrainRecords(channel_).empty());
}

TEST_F(TransferTest, StalledServerGivesUpOrStops) {
    const std::string data = Pattern(100000, 5);
    Publish("data.bin", data);
    // With give_up_ms at 2000 the fetch gives up after two silent seconds. The elapsed check rules
    // out an early return.
    control_.give_up_ms = 2000;
    uint32_t start = platform::TickMs();
    EXPECT_EQ(FetchData(Fault("stall"), int32_t(data.size()), ""), engine::kResultTimedOut);
    EXPECT_STREQ(error_, "No data received for 2 seconds");
    EXPECT_GE(platform::TickMs() - start, 2000u);
    // A timeout is not a stop, so the manifest-write flag stays down.
    EXPECT_FALSE(writes_stopped_);

    // A stop request while nothing arrives ends the transfer like a refused
    // write, long before the give-up time.
    control_.give_up_ms = engine::kNoDataGiveUpMs;
    std::thread stopper([this] {
        platform::SleepMs(500);
        stop_ = 1;
    });
    EXPECT_EQ(FetchData(Fault("stall"), int32_t(data.size()), ""), engine::kResultWriteRefused);
    stopper.join();
    EXPECT_TRUE(writes_stopped_);
}

}  // namespace
