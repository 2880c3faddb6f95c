// mkrelease keygen, make --sign, sign and verify --key: key files, what a
// signature binds, and a served release whose file, manifest or signer was
// changed, each found by verify.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "engine/crc32.h"
#include "engine/file_hash.h"
#include "engine/release_keys.h"
#include "tests/support/crc_forge.h"
#include "tests/support/test_servers.h"
#include "tests/tools/release_folders.h"
#include "tools/mkrelease/commands.h"
#include "tools/mkrelease/secret_file.h"

namespace {

using releasetest::ReadFile;
using releasetest::WriteFile;
using releasetest::WriteTree;

// Fixture shared by the signing tests: each test gets its own scratch folder named after the test,
// and Run leaves the tool's standard output and error in out_ and err_ for the checks that follow.
class SignTest : public ::testing::Test {
protected:
    SignTest() : scratch_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

    std::string Sub(const std::string& name) const { return scratch_.Sub(name); }

    // Prepends the program name, so callers pass just the subcommand and its arguments; returns
    // the tool's exit code.
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "mkrelease");
        return releasetest::RunTool(mkrelease::RunMkrelease, args, &out_, &err_);
    }

    // Client folders old and new under the scratch folder.
    void WriteClients() {
        // old holds gone.txt, which new lacks, so a release made from these has one Remove entry
        // and three served files; the 5000-byte a.dat differs from old's two bytes.
        ASSERT_TRUE(WriteTree(Sub("old"), {{"data/a.dat", "a0"}, {"gone.txt", "g"}}));
        ASSERT_TRUE(WriteTree(Sub("new"), {{"data/a.dat", std::string(5000, 'a')},
                                           {"data/b.dat", "bbbbbbbb"},
                                           {"game.exe", "MZ game"}}));
    }

    // A parse failure is recorded as a test failure showing the file's text, but the structure is
    // still returned, so the caller's later checks run on it and fail as well.
    std::unique_ptr<engine::ReleaseSignature> ReadSignature(const std::string& folder) {
        auto signature = std::make_unique<engine::ReleaseSignature>();
        const std::string text = ReadFile(folder + "/version.sig");
        EXPECT_EQ(engine::ParseReleaseSignature(text.data(), text.size(), signature.get()),
                  engine::SignatureParse::Ok)
            << text;
        return signature;
    }

    releasetest::ScratchFolder scratch_;
    std::string out_;
    std::string err_;
};

TEST_F(SignTest, KeygenWritesAnOwnerOnlySecretAndAOneLinePublicKey) {
    const std::string key = Sub("publisher.key");
    ASSERT_EQ(Run({"keygen", key}), mkrelease::kExitOk) << err_;
    EXPECT_TRUE(mkrelease::IsOwnerOnly(key));
    const std::string secret = ReadFile(key);
    const std::string pub = ReadFile(key + ".pub");
    // 65 bytes: one line of 64 characters and its newline, and those 64 characters must also
    // appear in keygen's standard output.
    ASSERT_EQ(pub.size(), 65u) << pub;
    EXPECT_EQ(pub.back(), '\n');
    engine::TrustedKeys keys;
    EXPECT_TRUE(engine::AddTrustedKey(&keys, pub.c_str()));
    EXPECT_EQ(keys.count, 1);
    // The secret key's digits appear nowhere but in its file.
    const std::string digits = secret.substr(secret.find('\n') + 1, 128);
    EXPECT_EQ(out_.find(digits.substr(0, 64)), std::string::npos);
    EXPECT_EQ(err_.find(digits.substr(0, 64)), std::string::npos);
    EXPECT_NE(out_.find(pub.substr(0, 64)), std::string::npos) << out_;

    // A key is never overwritten.
    EXPECT_EQ(Run({"keygen", key}), mkrelease::kExitFailed);
    // The second keygen fails, and both files stay byte for byte as the first run wrote them.
    EXPECT_NE(err_.find("exists already"), std::string::npos) << err_;
    EXPECT_EQ(ReadFile(key), secret);
    EXPECT_EQ(ReadFile(key + ".pub"), pub);
}

TEST_F(SignTest, SignatureBindsVersionIniEveryFileTheVersionAndAnExpiry) {
    WriteClients();
    const std::string key = Sub("k");
    ASSERT_EQ(Run({"keygen", key}), mkrelease::kExitOk) << err_;
    const std::string out = Sub("out");
    // The time taken before make bounds the expiry from below: --expires 7 must give at least
    // before + 604800 seconds (7 × 86400), and at most 600 seconds more to allow for the run
    // itself.
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    ASSERT_EQ(Run({"make", Sub("old"), Sub("new"), out, "--version", "1.0.1", "--sign", key,
                   "--expires", "7"}),
              mkrelease::kExitOk)
        << err_;
    auto signature = ReadSignature(out);
    // "1.0.1" packs as one byte per part: 0x01, 0x00, 0x01.
    EXPECT_EQ(signature->version, 0x010001u);
    EXPECT_GE(signature->expires, before + 7 * 86400);
    EXPECT_LE(signature->expires, before + 7 * 86400 + 600);
    const std::string manifest = ReadFile(out + "/version.ini");
    uint8_t digest[engine::kDigestBytes];
    // The signature holds the size and SHA-256 of version.ini exactly as it is served.
    engine::Sha256(manifest.data(), manifest.size(), digest);
    EXPECT_EQ(signature->manifest_size, static_cast<int64_t>(manifest.size()));
    EXPECT_EQ(std::memcmp(digest, signature->manifest_sha256, engine::kDigestBytes), 0);
    // Every served file, none of the removed one.
    ASSERT_EQ(signature->file_count, 3);
    // game.exe is served as game.wz, and gone.txt appears only as a Remove entry, which has no
    // file to sign.
    for (const char* name : {"data/a.dat", "data/b.dat", "game.wz"}) {
        SCOPED_TRACE(name);
        const engine::SignedFile* file = engine::FindSignedFile(*signature, name);
        ASSERT_NE(file, nullptr);
        const std::string bytes = ReadFile(out + "/" + name);
        engine::Sha256(bytes.data(), bytes.size(), digest);
        EXPECT_EQ(file->size, static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(std::memcmp(digest, file->sha256, engine::kDigestBytes), 0);
    }

    // sign renews the signature of the folder as it stands.
    ASSERT_EQ(Run({"sign", out, key, "--expires", "1"}), mkrelease::kExitOk) << err_;
    // With --expires 1 the renewed expiry cannot exceed one day plus 600 seconds, so the seven-day
    // signature was replaced rather than kept.
    EXPECT_LE(ReadSignature(out)->expires, before + 86400 + 600);

    // A file that no longer matches its manifest entry is not signed.
    const std::string kept = ReadFile(out + "/version.sig");
    // Same length as before with one byte changed, so only the contents differ from the manifest
    // entry.
    ASSERT_TRUE(WriteFile(out + "/data/b.dat", "bbbbbbbX"));
    EXPECT_EQ(Run({"sign", out, key}), mkrelease::kExitFailed);
    EXPECT_NE(err_.find("data/b.dat: does not match"), std::string::npos) << err_;
    // A refused sign leaves the earlier signature file untouched.
    EXPECT_EQ(ReadFile(out + "/version.sig"), kept);
}

TEST_F(SignTest, CommandLineMistakes) {
    WriteClients();
    ASSERT_TRUE(WriteFile(Sub("notakey"), "hello\n"));
    // Each case pairs arguments with the exit code and a piece of the error text; notakey holds
    // one line of text, which is neither a secret nor a public key. --expires 0 and 3651 are
    // refused here, while 1 and 7 pass in the test above.
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    } const cases[] = {
        {{"keygen"}, mkrelease::kExitUsage, "keygen takes"},
        {{"sign", Sub("out")}, mkrelease::kExitUsage, "sign needs OUT and KEY"},
        {{"sign", Sub("out"), Sub("notakey")}, mkrelease::kExitFailed, "not a secret key"},
        {{"make", Sub("old"), Sub("new"), Sub("out"), "--version", "1.0.1", "--sign",
          Sub("notakey")},
         mkrelease::kExitFailed,
         "not a secret key"},
        {{"make", Sub("old"), Sub("new"), Sub("out"), "--version", "1.0.1", "--expires", "3"},
         mkrelease::kExitUsage,
         "--expires goes with --sign"},
        {{"sign", Sub("out"), Sub("notakey"), "--expires", "0"},
         mkrelease::kExitUsage,
         "--expires takes"},
        {{"sign", Sub("out"), Sub("notakey"), "--expires", "3651"},
         mkrelease::kExitUsage,
         "--expires takes"},
        {{"verify", "http://127.0.0.1:1", "--key", Sub("notakey")},
         mkrelease::kExitFailed,
         "not a public key"},
    };
    for (const Case& c : cases) {
        // Tags any failure with the subcommand and the expected message.
        SCOPED_TRACE(c.args[0] + " " + c.message);
        EXPECT_EQ(Run(c.args), c.code);
        EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    }
    // A bad key is found before anything is made.
    EXPECT_FALSE(std::filesystem::exists(Sub("out")));
}

// Adds the test servers and two key pairs: k, which signs the releases, and other, whose public
// key the verify runs are never given.
class SignedVerifyTest : public SignTest {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(testsupport::LoadTestServers(&servers_, &error)) << error;
        WriteClients();
        ASSERT_EQ(Run({"keygen", Sub("k")}), mkrelease::kExitOk) << err_;
        ASSERT_EQ(Run({"keygen", Sub("other")}), mkrelease::kExitOk) << err_;
    }

    // A signed release in the served folder `name`; returns its folder.
    std::string Publish(const std::string& name, const std::string& key) {
        // make refuses an output folder that is not empty, so whatever an earlier run left there
        // is removed first; a failed removal is ignored and then shows up as a make failure.
        const std::string root = servers_.www_root + "/" + name;
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        EXPECT_EQ(Run({"make", Sub("old"), Sub("new"), root, "--version", "1.0.1", "--sign", key}),
                  mkrelease::kExitOk)
            << err_;
        return root;
    }

    testsupport::TestServers servers_;
};

TEST_F(SignedVerifyTest, ChecksTheSignatureAndEveryFilesHash) {
    const std::string sound = Publish("sign_verify_sound", Sub("k"));
    const std::string swapped = Publish("sign_verify_swapped", Sub("k"));
    // Same size, same CRC-32, other bytes: what CRC-32 alone lets through.
    std::string forged = ReadFile(swapped + "/data/b.dat");
    // ForgeCrc must bring the changed bytes back to the original CRC-32, so only the SHA-256 in
    // the signature can tell the two files apart.
    const uint32_t crc = engine::Crc32(0, forged.data(), forged.size());
    forged[0] = 'X';
    ASSERT_TRUE(testsupport::ForgeCrc(&forged, 4, crc));
    ASSERT_TRUE(WriteFile(swapped + "/data/b.dat", forged));
    const std::string edited = Publish("sign_verify_edited", Sub("k"));
    std::string manifest = ReadFile(edited + "/version.ini");
    // The version in the manifest changes after signing, so its digest no longer matches the one
    // in version.sig.
    manifest.replace(manifest.find("1.0.1"), 5, "1.0.2");
    ASSERT_TRUE(WriteFile(edited + "/version.ini", manifest));
    // Signed with other, while each verify below is given k.pub.
    Publish("sign_verify_stranger", Sub("other"));
    const std::string unsigned_root = Publish("sign_verify_unsigned", Sub("k"));
    // Without version.sig the release looks to verify as one that was never signed.
    ASSERT_TRUE(std::filesystem::remove(unsigned_root + "/version.sig"));

    const std::string key = Sub("k.pub");
    // With --key an unsigned release fails, while without it the release passes and is reported as
    // UNSIGNED; the swapped file fails either way.
    struct Case {
        std::string folder;
        std::vector<std::string> more;
        int code;
        const char* report;
    } const cases[] = {
        {"sign_verify_sound", {"--key", key}, mkrelease::kExitOk, "3 files checked, 0 problems"},
        {"sign_verify_sound", {}, mkrelease::kExitOk, "the key it names"},
        {"sign_verify_swapped", {"--key", key}, mkrelease::kExitFailed, "HASH     data/b.dat"},
        {"sign_verify_swapped", {}, mkrelease::kExitFailed, "HASH     data/b.dat"},
        {"sign_verify_edited",
         {"--key", key},
         mkrelease::kExitFailed,
         "version.ini differs from the signed one"},
        {"sign_verify_stranger",
         {"--key", key},
         mkrelease::kExitFailed,
         "a key this client does not trust"},
        {"sign_verify_unsigned", {"--key", key}, mkrelease::kExitFailed, "SIGNATURE"},
        {"sign_verify_unsigned", {}, mkrelease::kExitOk, "UNSIGNED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + (c.more.empty() ? "" : " with a key"));
        // Each release is fetched over HTTP from the test server's base address plus its folder
        // name.
        std::vector<std::string> args = {"verify", servers_.http_base + "/" + c.folder};
        args.insert(args.end(), c.more.begin(), c.more.end());
        EXPECT_EQ(Run(args), c.code) << out_;
        EXPECT_NE(out_.find(c.report), std::string::npos) << out_;
    }
    // The forged file passes the CRC-32 check: only the hash finds it.
    EXPECT_EQ(Run({"verify", servers_.http_base + "/sign_verify_swapped", "--key", key}),
              mkrelease::kExitFailed);
    // No CRC line is reported for data/b.dat, because the forged file kept its CRC-32.
    EXPECT_EQ(out_.find("CRC      data/b.dat"), std::string::npos) << out_;
    // sound is otherwise only published; this check keeps the variable in use.
    EXPECT_NE(sound.size(), 0u);
}

}  // namespace
