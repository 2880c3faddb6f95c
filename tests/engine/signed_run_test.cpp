// Whole update runs with publisher keys configured, against the local
// servers: a signed release is applied; a file forged to the same size and
// CRC-32, an edited version.ini, another signer, a missing or expired
// signature and a rollback are refused; a tampered first address falls back
// to a sound backup; the second key serves for rotation. Without a key an
// unsigned release is applied as ever.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/crc32.h"
#include "engine/file_hash.h"
#include "engine/release_keys.h"
#include "engine/update_worker.h"
#include "engine/version.h"
#include "tests/engine/run_folder.h"
#include "tests/support/crc_forge.h"
#include "tests/support/entry_line.h"
#include "tests/support/recording_message_sink.h"
#include "tests/support/test_servers.h"

namespace {

using testsupport::EntryLine;

using Files = std::vector<std::pair<std::string, std::string>>;

// Deterministic bytes from index and seed: seed 1 gives byte 0 = 59 and byte 1 = 96, and the i /
// 101 term shifts the pattern every 101 bytes. Seeds 1 and 2 keep the data and tool files
// distinct.
std::string Pattern(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 37 + seed * 59 + i / 101) & 255);
    return bytes;
}

// A fresh key pair per instance; if generation fails the EXPECT reports it but the test goes on.
// Text() gives the public key in the text form AddTrustedKey takes in Run.
struct KeyPair {
    uint8_t public_key[engine::kPublicKeyBytes];
    uint8_t secret_key[engine::kSecretKeyBytes];
    KeyPair() { EXPECT_TRUE(engine::GenerateKeyPair(public_key, secret_key)); }
    std::string Text() const {
        char text[engine::kPublicKeyTextBytes];
        engine::PublicKeyText(public_key, text);
        return text;
    }
};

// One hour in seconds. Signatures are dated an hour back, and expiry offsets are counted in it.
const int64_t kHour = 3600;

// version.sig for a manifest and the files it serves, as mkrelease writes it.
std::string SignRelease(const KeyPair& key, const std::string& manifest, const Files& served,
                        uint32_t version, int64_t expires) {
    auto signature = std::make_unique<engine::ReleaseSignature>();
    // The manifest's exact size and SHA-256 are signed, so any edit to the served version.ini,
    // even one that only bumps a version, no longer matches.
    signature->version = version;
    signature->signed_at = static_cast<int64_t>(std::time(nullptr)) - kHour;
    signature->expires = expires;
    signature->manifest_size = static_cast<int64_t>(manifest.size());
    engine::Sha256(manifest.data(), manifest.size(), signature->manifest_sha256);
    // Each served file gets an entry with its size, SHA-256 and name. A file missing from served
    // is then absent from the signature, which the last test relies on.
    for (const auto& file : served) {
        engine::SignedFile& out = signature->files[signature->file_count++];
        out.size = static_cast<int64_t>(file.second.size());
        engine::Sha256(file.second.data(), file.second.size(), out.sha256);
        std::snprintf(out.name, sizeof out.name, "%s", file.first.c_str());
    }
    // Buffer at the largest signature text. SignRelease returns the length written, 0 failing the
    // EXPECT, and the string is cut to it.
    std::string text(engine::kMaxSignatureTextBytes, '\0');
    const size_t length =
        engine::SignRelease(signature.get(), key.secret_key, &text[0], text.size());
    EXPECT_GT(length, 0u);
    text.resize(length);
    return text;
}

// Reduces the record stream to one line the tests compare whole: T for totals, P: and R: with a
// file name, SR(n) with the check code, DF(n) and FF(name,n) with the first value, and ?code for
// anything else.
std::string Compact(const std::vector<engine::StatusRecord>& records) {
    std::string out;
    std::string last;
    for (const engine::StatusRecord& r : records) {
        std::string item;
        switch (r.code) {
        case engine::RecTotals:
            item = "T";
            break;
        case engine::RecProgress:
            item = std::string("P:") + r.text;
            break;
        case engine::RecRedownload:
            item = std::string("R:") + r.text;
            break;
        case engine::RecSignatureRefused:
            item = "SR(" + std::to_string(r.values[0]) + ")";
            break;
        case engine::RecDone:
            item = "Done";
            break;
        case engine::RecDownloadFailed:
            item = "DF(" + std::to_string(r.values[0]) + ")";
            break;
        case engine::RecFileFailed:
            item = std::string("FF(") + r.text + "," + std::to_string(r.values[0]) + ")";
            break;
        default:
            item = "?" + std::to_string(r.code);
        }
        // Only adjacent repeats collapse, so "P:a P:a R:a P:a" becomes "P:a R:a P:a". That lets
        // the forged-file test count each refetch cycle.
        if (item == last) continue;  // repeats of one step (progress, retries) count once
        out += (out.empty() ? "" : " ") + item;
        last = item;
    }
    return out;
}

// The compacted records and the worker's three counters, read before the worker is destroyed.
struct RunResult {
    std::string records;
    int stop_flag;
    int server_reached;
    uint32_t local_version;
};

// The SR item Compact makes for a check, so expectations name the enum rather than its number.
std::string Code(engine::SignatureCheck check) {
    return "SR(" + std::to_string(static_cast<int>(check)) + ")";
}

class SignedRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(testsupport::LoadTestServers(&servers_, &error)) << error;
        // The test's own name names its run folder and its served subtree, so releases from
        // different tests never collide.
        name_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder_.reset(new runtest::RunFolder("signed-" + name_));
        // 60000 and 7000 bytes. The hand-written entry lines in the installed-files test repeat
        // these sizes.
        data_ = Pattern(60000, 1);
        tool_ = Pattern(7000, 2);
        manifest_ = "version = 1.0.1\n" + EntryLine("data/a.dat", "Replace", data_) +
                    EntryLine("tool.wz", "Replace", tool_);
    }

    std::string Address(const std::string& release) const {
        return servers_.http_base + "/signed/" + name_ + "/" + release;
    }

    // Serves a release under release/: version.ini, the files, and
    // version.sig when signature is not empty.
    void Publish(const std::string& release, const std::string& manifest, const Files& files,
                 const std::string& signature) {
        // A failed ASSERT returns only from Publish, not from the test, so the test goes on and
        // fails later at Run.
        const std::string base = "signed/" + name_ + "/" + release + "/";
        ASSERT_TRUE(testsupport::WriteServedFile(servers_, base + "version.ini", manifest));
        for (const auto& file : files) {
            ASSERT_TRUE(testsupport::WriteServedFile(servers_, base + file.first, file.second));
        }
        // An empty signature publishes no version.sig at all; that is how the unsigned case is
        // served.
        if (!signature.empty()) {
            ASSERT_TRUE(testsupport::WriteServedFile(servers_, base + "version.sig", signature));
        }
    }

    Files Served() const { return {{"data/a.dat", data_}, {"tool.wz", tool_}}; }

    // expires_in defaults to a day; a negative value gives a signature that has already expired.
    std::string Sign(const KeyPair& key, int64_t expires_in = 24 * kHour) const {
        return SignRelease(key, manifest_, Served(), engine::PackVersion(1, 0, 1),
                           static_cast<int64_t>(std::time(nullptr)) + expires_in);
    }

    // A backup, when given, is copied into a kMaxAddressBytes block and passed as one address with
    // count 1. Every key text must parse, and Start must return 0.
    RunResult Run(const std::vector<std::string>& keys, const std::string& address,
                  const std::string& backup = "") {
        std::vector<char> block(engine::kMaxAddressBytes, '\0');
        std::snprintf(block.data(), block.size(), "%s", backup.c_str());
        engine::StatusChannel channel;
        testsupport::RecordingMessageSink boxes;
        std::unique_ptr<engine::UpdateWorker> worker(new engine::UpdateWorker(
            address.c_str(), channel, backup.empty() ? nullptr : block.data(),
            backup.empty() ? 0 : 1, boxes));
        engine::TrustedKeys trusted;
        for (const std::string& key : keys)
            EXPECT_TRUE(engine::AddTrustedKey(&trusted, key.c_str()));
        worker->SetTrustedKeys(trusted);
        EXPECT_EQ(worker->Start(), 0);
        RunResult result;
        {
            // Counters are read and the worker is destroyed while RunLock is held, as in the other
            // engine runs.
            platform::LockGuard wait(engine::RunLock());
            result.stop_flag = worker->StopFlag.load();
            result.server_reached = worker->ServerReached.load();
            result.local_version = worker->LocalVersion.load();
            worker.reset();
        }
        // Drained only after the worker is gone, so the records of the whole run are in the
        // channel.
        result.records = Compact(runtest::DrainRecords(channel));
        return result;
    }

    void ExpectUntouched() {
        EXPECT_FALSE(runtest::Exists("data/a.dat"));
        // tool.wz is installed under the name tool.exe, so that is the file checked.
        EXPECT_FALSE(runtest::Exists("tool.exe"));
    }

    testsupport::TestServers servers_;
    std::string name_;
    std::unique_ptr<runtest::RunFolder> folder_;
    std::string data_;
    std::string tool_;
    std::string manifest_;
};

// Each release is signed by a different key and both keys are trusted, so either one must pass.
TEST_F(SignedRunTest, SignedReleaseIsAppliedByteForByteAndByEitherKey) {
    const KeyPair key0;
    const KeyPair key1;
    Publish("by0", manifest_, Served(), Sign(key0));
    Publish("by1", manifest_, Served(), Sign(key1));
    for (const char* release : {"by0", "by1"}) {
        SCOPED_TRACE(release);
        // Cleared between rounds so the second run installs from scratch instead of finding 1.0.1
        // already in place.
        std::filesystem::remove_all("update");
        std::filesystem::remove_all("data");
        std::filesystem::remove("version.ini");
        std::filesystem::remove("tool.exe");
        const RunResult run = Run({key0.Text(), key1.Text()}, Address(release));
        EXPECT_EQ(run.records, "T P:data/a.dat P:tool.wz Done");
        EXPECT_EQ(runtest::ReadBytes("data/a.dat"), data_);
        EXPECT_EQ(runtest::ReadBytes("tool.exe"), tool_);
        EXPECT_EQ(runtest::ReadBytes("update_error.log"), "");
    }
}

// Every case serves the genuine files; only the manifest or its signature differs.
TEST_F(SignedRunTest, ReleasesThatCannotBeTrustedAreRefusedAtTheManifest) {
    const KeyPair key;
    const KeyPair stranger;
    std::string edited = manifest_;
    // The version is bumped after signing, so the manifest hash no longer matches what key signed.
    edited.replace(edited.find("1.0.1"), 5, "1.0.2");
    // Properly signed, but for 0.9.0, below the 1.0.0 installed before each run.
    const std::string rolled_back_manifest =
        "version = 0.9.0\n" + EntryLine("data/a.dat", "Replace", data_);
    struct Case {
        const char* release;
        std::string manifest;
        std::string signature;
        engine::SignatureCheck check;
    } const cases[] = {
        {"unsigned", manifest_, "", engine::SignatureCheck::Malformed},
        {"garbage", manifest_, "<html>Not Found</html>\n", engine::SignatureCheck::Malformed},
        {"edited", edited, Sign(key), engine::SignatureCheck::ManifestMismatch},
        {"stranger", manifest_, Sign(stranger), engine::SignatureCheck::UnknownKey},
        {"expired", manifest_, Sign(key, -kHour), engine::SignatureCheck::Expired},
        {"rollback", rolled_back_manifest,
         SignRelease(key, rolled_back_manifest, {{"data/a.dat", data_}},
                     engine::PackVersion(0, 9, 0),
                     static_cast<int64_t>(std::time(nullptr)) + kHour),
         engine::SignatureCheck::Rollback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        Publish(c.release, c.manifest, Served(), c.signature);
        // The local version is set to 1.0.0 each time, so any accepted release would count as an
        // update.
        ASSERT_TRUE(runtest::WriteBytes("version.ini", "version = 1.0.0\n"));
        const RunResult run = Run({key.Text()}, Address(c.release));
        // Every attempt at the address is refused the same way; then the run
        // ends as one that reached no server.
        EXPECT_EQ(run.records, Code(c.check) + " DF(60)");
        EXPECT_EQ(run.stop_flag, 1);
        EXPECT_EQ(run.server_reached, 0);
        // LocalVersion still reports 1.0.0, and version.ini is left exactly as written.
        EXPECT_EQ(run.local_version, engine::PackVersion(1, 0, 0));
        EXPECT_EQ(runtest::ReadText("version.ini"), "version = 1.0.0\n");
        const std::string log = runtest::ReadText("update_error.log");
        // The log must name the refused version.sig address and also carry the version.ini error
        // with the same code as DF(60).
        EXPECT_NE(log.find(Address(c.release) + "/version.sig校验失败:"), std::string::npos) << log;
        EXPECT_NE(log.find("下载version.ini错误(60)"), std::string::npos) << log;
        ExpectUntouched();
    }
}

TEST_F(SignedRunTest, FileForgedToTheSameSizeAndCrcIsNeverInstalled) {
    const KeyPair key;
    // What an attacker serves: other bytes, the size and CRC-32 the manifest
    // announces, so a CRC check alone takes it.
    std::string forged = tool_;
    forged.replace(0, 2, "MZ");
    forged[100] ^= 0x55;
    // ForgeCrc changes bytes from offset 200 so the CRC-32 equals tool_'s. ASSERT_NE confirms the
    // content really differs.
    ASSERT_TRUE(testsupport::ForgeCrc(&forged, 200, engine::Crc32(0, tool_.data(), tool_.size())));
    ASSERT_NE(forged, tool_);
    // data/a.dat is genuine and only tool.wz is swapped, while the signature still covers the
    // genuine tool_.
    Publish("forged", manifest_, {{"data/a.dat", data_}, {"tool.wz", forged}}, Sign(key));
    const RunResult run = Run({key.Text()}, Address("forged"));
    // Fetched, refused, deleted and fetched again up to the attempt limit.
    EXPECT_EQ(run.records,
              "T P:data/a.dat P:tool.wz R:tool.wz P:tool.wz R:tool.wz P:tool.wz "
              "R:tool.wz P:tool.wz R:tool.wz P:tool.wz R:tool.wz P:tool.wz R:tool.wz "
              "DF(0)");
    // Unlike a refusal at the manifest, the server was reached, so this run ends with stop_flag 0
    // and DF(0).
    EXPECT_EQ(run.stop_flag, 0);
    EXPECT_FALSE(runtest::Exists("tool.exe"));
    EXPECT_FALSE(runtest::Exists("update/tool.wz"));
    // Without a key the same forgery passes the CRC-32 check: the reason to sign.
    std::filesystem::remove_all("update");
    std::filesystem::remove("version.ini");
    // With no trusted keys no signature is checked, and the forgery passes on size and CRC-32
    // alone.
    const RunResult unsigned_run = Run({}, Address("forged"));
    EXPECT_EQ(unsigned_run.records, "T P:data/a.dat P:tool.wz Done");
    EXPECT_EQ(runtest::ReadBytes("tool.exe"), forged);
}

TEST_F(SignedRunTest, TamperedFirstAddressFallsBackToASoundBackup) {
    const KeyPair key;
    // evil.wz is added after manifest_ was signed, so the tampered address fails as
    // ManifestMismatch.
    std::string edited = manifest_ + EntryLine("evil.wz", "Replace", "MZ evil");
    Publish("tampered", edited, {{"data/a.dat", data_}, {"tool.wz", tool_}, {"evil.wz", "MZ evil"}},
            Sign(key));
    Publish("sound", manifest_, Served(), Sign(key));
    // Exactly one SR item is expected: after the refused first address the run goes on to the
    // backup, installs the sound release and reports server_reached 1.
    const RunResult run = Run({key.Text()}, Address("tampered"), Address("sound"));
    EXPECT_EQ(run.records,
              Code(engine::SignatureCheck::ManifestMismatch) + " T P:data/a.dat P:tool.wz Done");
    EXPECT_EQ(run.server_reached, 1);
    EXPECT_EQ(runtest::ReadBytes("data/a.dat"), data_);
    EXPECT_EQ(runtest::ReadBytes("tool.exe"), tool_);
    EXPECT_FALSE(runtest::Exists("evil.exe"));
}

TEST_F(SignedRunTest, WithoutAKeyAnUnsignedReleaseIsAppliedAsEver) {
    Publish("plain", manifest_, Served(), "");
    const RunResult run = Run({}, Address("plain"));
    EXPECT_EQ(run.records, "T P:data/a.dat P:tool.wz Done");
    EXPECT_EQ(runtest::ReadBytes("data/a.dat"), data_);
    EXPECT_EQ(runtest::ReadBytes("update_error.log"), "");
}

TEST_F(SignedRunTest, InstalledFilesAndEarlierDownloadsAreCheckedByTheirSignedHash) {
    const KeyPair key;
    // CheckCRC of an installed file that was forged to its CRC-32, and a
    // download finished by an earlier run, swapped on disk since.
    std::string installed = data_;
    // One bit is flipped and then the CRC is forged back, so the installed file matches the
    // CheckCRC entry's CRC but not its signed SHA-256.
    installed[10] ^= 1;
    ASSERT_TRUE(
        testsupport::ForgeCrc(&installed, 20, engine::Crc32(0, data_.data(), data_.size())));
    char crc[16];
    std::snprintf(crc, sizeof crc, "%x", engine::Crc32(0, data_.data(), data_.size()));
    // A hand-written CheckCRC entry for data/a.dat; its size 60000 matches data_.
    const std::string manifest = "version = 1.0.1\ndata/a.dat = CheckCRC(1.0.1, 60000, 4, " +
                                 std::string(crc) + ")\n" + EntryLine("tool.wz", "Replace", tool_);
    Publish("check", manifest, Served(),
            SignRelease(key, manifest, Served(), engine::PackVersion(1, 0, 1),
                        static_cast<int64_t>(std::time(nullptr)) + kHour));
    std::string swapped = tool_;
    swapped[5] ^= 1;
    ASSERT_TRUE(testsupport::ForgeCrc(&swapped, 30, engine::Crc32(0, tool_.data(), tool_.size())));
    ASSERT_TRUE(runtest::WriteBytes("data/a.dat", installed));
    ASSERT_TRUE(runtest::WriteBytes("update/tool.wz", swapped));
    std::snprintf(crc, sizeof crc, "%x", engine::Crc32(0, tool_.data(), tool_.size()));
    // The local version.ini records tool.wz as fully fetched, 7000 of 7000 bytes, so without the
    // signed hash the swapped file would be taken as finished.
    ASSERT_TRUE(runtest::WriteBytes(
        "version.ini",
        "version = 1.0.1\ntool.wz = Replace(1.0.1, 7000, 7000, " + std::string(crc) + ")\n"));
    const RunResult run = Run({key.Text()}, Address("check"));
    // Both files are fetched again, tool.wz first, and each ends with the genuine bytes.
    EXPECT_EQ(run.records, "T R:tool.wz P:tool.wz R:data/a.dat P:data/a.dat Done");
    EXPECT_EQ(runtest::ReadBytes("data/a.dat"), data_);
    EXPECT_EQ(runtest::ReadBytes("tool.exe"), tool_);
}

// A download resumed from an earlier run is judged by the whole file: the
// part kept on disk counts, so a sound part is not fetched again and a part
// changed since is.
TEST_F(SignedRunTest, AResumedDownloadIsJudgedWithThePartKeptOnDisk) {
    const KeyPair key;
    Publish("resume", manifest_, Served(), Sign(key));
    std::string changed = data_.substr(0, 20000);
    changed[123] ^= 1;
    struct Case {
        std::string kept;
        const char* records;
    } cases[] = {
        {data_.substr(0, 20000), "T P:data/a.dat Done"},
        {changed, "T P:data/a.dat R:data/a.dat P:data/a.dat Done"},
    };
    std::string local = EntryLine("data/a.dat", "Replace", data_);
    // Moves the third field from 0 to 20000 to match the bytes written to update/data/a.dat.
    local.replace(local.find(", 0, "), 5, ", 20000, ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        std::filesystem::remove_all("update");
        std::filesystem::remove_all("data");
        ASSERT_TRUE(runtest::WriteBytes("version.ini", "version = 1.0.1\n" + local));
        ASSERT_TRUE(runtest::WriteBytes("update/data/a.dat", c.kept));
        const RunResult run = Run({key.Text()}, Address("resume"));
        EXPECT_EQ(run.records, c.records);
        EXPECT_EQ(runtest::ReadBytes("data/a.dat"), data_);
    }
}

// The signature lists only data/a.dat. tool.wz is refused before any fetch: FF names it, no
// update/tool.wz exists, and the log records the refusal.
TEST_F(SignedRunTest, AFileTheSignatureDoesNotListIsRefusedUnfetched) {
    const KeyPair key;
    Publish("partial", manifest_, Served(),
            SignRelease(key, manifest_, {{"data/a.dat", data_}}, engine::PackVersion(1, 0, 1),
                        static_cast<int64_t>(std::time(nullptr)) + kHour));
    const RunResult run = Run({key.Text()}, Address("partial"));
    EXPECT_EQ(run.records, "T P:data/a.dat FF(tool.wz,13)");
    EXPECT_FALSE(runtest::Exists("update/tool.wz"));
    EXPECT_NE(runtest::ReadText("update_error.log").find("拒绝处理tool.wz文件:不在更新签名中"),
              std::string::npos);
}

}  // namespace
