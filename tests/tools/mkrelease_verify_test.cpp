// mkrelease verify against the test servers: a sound release passes over
// HTTP and FTP; a wrong size, a wrong CRC-32 and a missing file are each
// reported with their name, and the exit code says so.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_servers.h"
#include "tests/tools/release_folders.h"
#include "tools/mkrelease/commands.h"

namespace {

using releasetest::WriteTree;

class VerifyTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(testsupport::LoadTestServers(&servers_, &error)) << error;
    }

    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "mkrelease");
        return releasetest::RunTool(mkrelease::RunMkrelease, args, &out_, &err_);
    }

    // Publishes a release made from two small client folders into the
    // served folder `name`; returns its folder on disk.
    std::string Publish(const std::string& name) {
        const std::string root = servers_.www_root + "/" + name;
        const std::string sources = servers_.www_root + "/../release-sources-" + name;
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        std::filesystem::remove_all(sources, ignored);
        EXPECT_TRUE(WriteTree(sources + "/old", {{"data/a.dat", "a0"}, {"gone.txt", "g"}}));
        EXPECT_TRUE(WriteTree(sources + "/new", {{"data/a.dat", std::string(5000, 'a')},
                                                 {"data/b.dat", "bbbb"},
                                                 {"game.exe", "MZ game"},
                                                 {"readme.txt", "hello"}}));
        EXPECT_EQ(Run({"make", sources + "/old", sources + "/new", root, "--version", "1.0.1"}),
                  mkrelease::kExitOk)
            << err_;
        return root;
    }

    testsupport::TestServers servers_;
    std::string out_;
    std::string err_;
};

TEST_F(VerifyTest, SoundReleasePassesOverHttpAndFtp) {
    Publish("verify_sound");
    for (const std::string& base : {servers_.http_base, servers_.ftp_base}) {
        SCOPED_TRACE(base);
        EXPECT_EQ(Run({"verify", base + "/verify_sound/"}), mkrelease::kExitOk) << out_;
        EXPECT_NE(out_.find("version 1.0.1, 5 entries"), std::string::npos) << out_;
        EXPECT_NE(out_.find("OK       game.wz (7 bytes)"), std::string::npos) << out_;
        EXPECT_NE(out_.find("4 files checked, 0 problems"), std::string::npos) << out_;
    }
}

TEST_F(VerifyTest, FindsWrongSizeWrongCrcAndMissingFiles) {
    const std::string root = Publish("verify_broken");
    ASSERT_TRUE(releasetest::WriteFile(root + "/data/a.dat", std::string(4000, 'a')));  // cut short
    ASSERT_TRUE(releasetest::WriteFile(root + "/data/b.dat", "bbbX"));                  // same size
    ASSERT_TRUE(std::filesystem::remove(root + "/readme.txt"));
    for (const std::string& base : {servers_.http_base, servers_.ftp_base}) {
        SCOPED_TRACE(base);
        EXPECT_EQ(Run({"verify", base + "/verify_broken"}), mkrelease::kExitFailed) << out_;
        EXPECT_NE(out_.find("SIZE     data/a.dat: announced 5000 bytes, served 4000"),
                  std::string::npos)
            << out_;
        EXPECT_NE(out_.find("CRC      data/b.dat"), std::string::npos) << out_;
        EXPECT_NE(out_.find("MISSING  readme.txt"), std::string::npos) << out_;
        EXPECT_NE(out_.find("OK       game.wz"), std::string::npos) << out_;
        EXPECT_NE(out_.find("4 files checked, 3 problems"), std::string::npos) << out_;
    }
}

// An empty file is a file like any other: listed with size 0, served, verified.
TEST_F(VerifyTest, EmptyFilesPass) {
    const std::string root = servers_.www_root + "/verify_empty";
    const std::string sources = servers_.www_root + "/../release-sources-verify_empty";
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    std::filesystem::remove_all(sources, ignored);
    ASSERT_TRUE(WriteTree(sources + "/old", {{"a.txt", "a"}}));
    ASSERT_TRUE(WriteTree(sources + "/new", {{"a.txt", "a"}, {"logs/empty.log", ""}}));
    ASSERT_EQ(Run({"make", sources + "/old", sources + "/new", root, "--version", "1.0.1"}),
              mkrelease::kExitOk)
        << err_;
    for (const std::string& base : {servers_.http_base, servers_.ftp_base}) {
        SCOPED_TRACE(base);
        EXPECT_EQ(Run({"verify", base + "/verify_empty"}), mkrelease::kExitOk) << out_;
        EXPECT_NE(out_.find("OK       logs/empty.log (0 bytes"), std::string::npos) << out_;
    }
}

// Servers that misbehave as real ones do: every byte altered, a connection
// that drops half way, an error page in place of the manifest, nobody there.
TEST_F(VerifyTest, ReportsServersThatCannotDeliver) {
    Publish("verify_faults");
    struct Case {
        std::string address;
        const char* report;
    };
    const Case cases[] = {
        {servers_.fault_base + "/wrong/verify_faults", "CRC      data/b.dat"},
        {servers_.fault_base + "/drop/verify_faults", "FAILED   data/a.dat"},
        {servers_.fault_base + "/404-all/verify_faults", "MANIFEST"},
        {servers_.http_base + "/verify_nothing_here", "MANIFEST"},
        {"http://127.0.0.1:1", "MANIFEST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(Run({"verify", c.address}), mkrelease::kExitFailed) << out_;
        EXPECT_NE(out_.find(c.report), std::string::npos) << out_;
    }
}

}  // namespace
