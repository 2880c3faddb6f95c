/*
 * Tests the pak command-line tool both in-process and against engine::PackFile, so archives
 * written by either side are read by the other. The PakTest fixture gives each test its own
 * scratch folder; Run routes RunPak's output and error streams through temporary files into out_
 * and err_, which tests then search for expected report text. Archive names use backslashes and
 * code page 936, so tests pass them through Native before creating files on disk. The last test
 * writes a valid archive with PackFile, then corrupts one header or index field at a time and
 * checks that pak verify names each broken rule.
 */
#include "tools/pak/pak_commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/pack_file.h"
#include "tests/support/file_helpers.h"
#include "tests/support/recording_message_sink.h"
#include "tests/tools/release_folders.h"
#include "tools/common/console_text.h"
#include "tools/pak/archive_name.h"

namespace pak {
namespace {

// "升级" in code page 936 and in UTF-8.
const char kUpgradeCp936[] = "\xC9\xFD\xBC\xB6";
const char kUpgradeUtf8[] = "\xE5\x8D\x87\xE7\xBA\xA7";

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// Reads a whole stream into a string in 4096-byte blocks; the rewind is needed because the writer
// leaves the position at the end, where fread would return nothing.
std::string Contents(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char block[4096];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
    return text;
}

// The system's form of an archive name, for files the tests create.
std::string Native(const std::string& archive_name) {
    std::string native;
    // A failed conversion marks the test failed but lets it go on with whatever native holds.
    EXPECT_TRUE(tools::ManifestToLocalPath(archive_name, &native));
    return native;
}

class PakTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder name includes the current test's name, so tests never share files.
        scratch_ = std::make_unique<releasetest::ScratchFolder>(std::string("pak-") + info->name());
        folder_ = scratch_->Path().string();
    }
    // Destroys the scratch folder object before the next test's SetUp makes a new one.
    void TearDown() override { scratch_.reset(); }

    std::string PathOf(const std::string& relative) const { return folder_ + "/" + relative; }

    // Runs pak with the arguments; out_ and err_ receive its output.
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "pak");
        // The pointers refer to the strings in args, which stays alive until RunPak returns.
        std::vector<const char*> argv;
        for (const std::string& arg : args) argv.push_back(arg.c_str());
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        // RunPak writes to the temporary files; Contents then reads each back from the start
        // before it is closed.
        int code = RunPak(static_cast<int>(argv.size()), argv.data(), out, err);
        out_ = Contents(out);
        err_ = Contents(err);
        std::fclose(out);
        std::fclose(err);
        return code;
    }

    std::unique_ptr<releasetest::ScratchFolder> scratch_;
    std::string folder_;
    std::string out_;
    std::string err_;
    // Passed to every PackFile the tests open.
    testsupport::RecordingMessageSink sink_;
};

TEST(ArchiveNameTest, ConvertsBetweenCodePage936AndTheSystemsNames) {
    // Extracted files get names a person can read: UTF-8 on Linux, the ANSI
    // code page (936 in the tests' Wine) on Windows, with the system's separator.
#ifdef _WIN32
    const std::string local = std::string("ui\\") + kUpgradeCp936;
#else
    const std::string local = std::string("ui/") + kUpgradeUtf8;
#endif
    // The archive form maps to the system's form, and NativeToArchiveName below must map it back
    // exactly.
    EXPECT_EQ(Native(std::string("ui\\") + kUpgradeCp936), local);
    EXPECT_EQ(Native("plain.txt"), "plain.txt");
    std::string unused;
    EXPECT_FALSE(tools::ManifestToLocalPath("\xFF\xFF", &unused));  // not a code page 936 text

    std::string archive;
    ASSERT_TRUE(NativeToArchiveName(local, &archive));
    EXPECT_EQ(archive, std::string("ui\\") + kUpgradeCp936);
}

TEST(SafeArchiveNameTest, OnlyPathsBelowTheFolderAreExtracted) {
    struct Case {
        const char* name;
        bool safe;
    };
    // Dots inside a name are allowed; only whole ".." components, absolute or drive paths, a colon
    // and control characters are rejected, whichever separator is used.
    const Case cases[] = {
        {"a.txt", true},
        {"data\\ui\\main.bmp", true},
        {"dots..in..names", true},
        {"..x\\y..", true},
        {"\xC9\xFD\xBC\xB6\\a", true},
        {"", false},
        {"..", false},
        {"..\\evil.dll", false},
        {"data\\..\\..\\evil.dll", false},
        {"data/../evil.dll", false},
        {"data\\..", false},
        {"\\windows\\evil.dll", false},
        {"/etc/passwd", false},
        {"C:\\evil.dll", false},
        {"file.txt:stream", false},
        {"bell\a.txt", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSafeArchiveName(c.name), c.safe) << c.name;
}

TEST_F(PakTest, ArchivesMadeByPakReadBackThroughPackFile) {
    const std::string gbk_name = std::string("ui\\") + kUpgradeCp936 + ".bmp";
    ASSERT_TRUE(WriteFileBytes(PathOf("src/" + Native(gbk_name)), "bitmap"));
    ASSERT_TRUE(WriteFileBytes(PathOf("src/a.txt"), "hello"));
    ASSERT_TRUE(WriteFileBytes(PathOf("src/empty"), ""));
    // Three files are added, one of them empty, and one with a code page 936 name that must be
    // stored in archive form.
    ASSERT_EQ(Run({"create", PathOf("made.pak"), PathOf("src")}), kExitOk) << err_;
    EXPECT_NE(out_.find("3 files stored"), std::string::npos);

    engine::PackFile pack(sink_);
    ASSERT_TRUE(pack.Open(PathOf("made.pak").c_str()));
    ASSERT_EQ(pack.Entries().size(), 3u);
    const engine::PackEntry* entry = pack.Find(gbk_name.c_str());
    ASSERT_NE(entry, nullptr);
    // The buffer is sized from the entry so ReadEntry can fill it in place; "bitmap" is six bytes,
    // so data[0] exists.
    std::string data(engine::PackEntryLength(*entry), '\0');
    ASSERT_TRUE(pack.ReadEntry(*entry, reinterpret_cast<uint8_t*>(&data[0])));
    EXPECT_EQ(data, "bitmap");
    EXPECT_NE(pack.Find("a.txt"), nullptr);
    EXPECT_NE(pack.Find("empty"), nullptr);
    pack.Close();

    EXPECT_EQ(Run({"verify", PathOf("made.pak")}), kExitOk) << out_;
    EXPECT_NE(out_.find("3 files, no problems"), std::string::npos) << out_;
    // A second create never overwrites an archive.
    EXPECT_EQ(Run({"create", PathOf("made.pak"), PathOf("src")}), kExitFailed);
    EXPECT_NE(err_.find("already exists"), std::string::npos);
}

TEST_F(PakTest, ArchivesMadeByPackFileListExtractAndMergeWithPak) {
    const std::string gbk_name = std::string(kUpgradeCp936) + "\\readme.txt";
    {
        engine::PackFile pack(sink_);
        ASSERT_TRUE(pack.Open(PathOf("engine.pak").c_str()));
        // The two names differ only in case and in their leading component, so both are stored as
        // separate entries.
        ASSERT_TRUE(pack.add_data(gbk_name.c_str(), "text", 4, 0, 4));
        ASSERT_TRUE(pack.add_data("Readme.TXT", "upper", 5, 0, 5));
        ASSERT_TRUE(pack.Close());
    }
    ASSERT_EQ(Run({"list", PathOf("engine.pak")}), kExitOk) << err_;
    EXPECT_NE(out_.find("2 files"), std::string::npos) << out_;
    EXPECT_NE(out_.find("Readme.TXT"), std::string::npos) << out_;
    // Names are shown the way the other tools show them.
    EXPECT_NE(out_.find(tools::ForConsole(gbk_name)), std::string::npos) << out_;

    ASSERT_EQ(Run({"extract", PathOf("engine.pak"), PathOf("out")}), kExitOk) << err_;
    EXPECT_EQ(ReadFileBytes(PathOf("out/" + Native(gbk_name))), "text");
    EXPECT_EQ(ReadFileBytes(PathOf("out/Readme.TXT")), "upper");

    ASSERT_EQ(Run({"merge", PathOf("merged.pak"), PathOf("engine.pak")}), kExitOk) << err_;
    // Merging the same archive a second time must leave two entries, not four, as the checks below
    // confirm.
    ASSERT_EQ(Run({"merge", PathOf("merged.pak"), PathOf("engine.pak")}), kExitOk) << err_;
    EXPECT_NE(out_.find("2 files in all"), std::string::npos) << out_;
    engine::PackFile merged(sink_);
    ASSERT_TRUE(merged.Open(PathOf("merged.pak").c_str()));
    EXPECT_EQ(merged.Entries().size(), 2u);
    EXPECT_NE(merged.Find(gbk_name.c_str()), nullptr);
}

TEST_F(PakTest, ExtractSkipsNamesThatLeaveTheFolder) {
    {
        engine::PackFile pack(sink_);
        ASSERT_TRUE(pack.Open(PathOf("evil.pak").c_str()));
        ASSERT_TRUE(pack.add_data("..\\escaped.txt", "bad", 3, 0, 3));
        ASSERT_TRUE(pack.add_data("ok.txt", "good", 4, 0, 4));
        ASSERT_TRUE(pack.Close());
    }
    // One unsafe name makes the whole run exit failed, yet the safe entry is still extracted.
    EXPECT_EQ(Run({"extract", PathOf("evil.pak"), PathOf("out")}), kExitFailed);
    EXPECT_NE(err_.find("skipped"), std::string::npos) << err_;
    EXPECT_EQ(ReadFileBytes(PathOf("out/ok.txt")), "good");
    // The escaped name would land in folder_, the parent of out, so its absence there shows
    // nothing left the folder.
    EXPECT_EQ(ReadFileBytes(PathOf("escaped.txt")), "<missing>");
}

TEST_F(PakTest, BadInputGivesAClearMessageAndANonZeroExit) {
    ASSERT_TRUE(WriteFileBytes(PathOf("short.pak"), "PACK"));
    // A 79-byte file name, one over the 78-byte limit that create reports.
    ASSERT_TRUE(WriteFileBytes(PathOf("long/" + std::string(79, 'n')), "x"));
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {{}, kExitUsage, "usage:"},
        {{"list"}, kExitUsage, "usage:"},
        {{"frobnicate", "a"}, kExitUsage, "usage:"},
        {{"list", PathOf("missing.pak")}, kExitFailed, "no such archive"},
        {{"list", PathOf("short.pak")}, kExitFailed, "shorter than a header"},
        {{"extract", PathOf("short.pak"), PathOf("out")}, kExitFailed, "shorter than a header"},
        {{"merge", PathOf("t.pak"), PathOf("missing.pak")}, kExitFailed, "no such archive"},
        {{"create", PathOf("c.pak"), PathOf("no-such-folder")}, kExitFailed, "cannot list"},
        {{"create", PathOf("c.pak"), PathOf("long")}, kExitFailed, "longer than 78 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args[0]);
        EXPECT_EQ(Run(c.args), c.code);
        EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    }
    // Failed create and merge runs must not leave a partial output archive behind.
    EXPECT_EQ(ReadFileBytes(PathOf("c.pak")), "<missing>");
    EXPECT_EQ(ReadFileBytes(PathOf("t.pak")), "<missing>");
}

// Writes value as four little-endian bytes at offset at, overwriting what was there.
void PutU32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

TEST_F(PakTest, VerifyReportsEveryBrokenRule) {
    {
        engine::PackFile pack(sink_);
        ASSERT_TRUE(pack.Open(PathOf("good.pak").c_str()));
        ASSERT_TRUE(pack.add_data("a", "1", 1, 0, 1));
        ASSERT_TRUE(pack.add_data("zz", "2", 1, 0, 1));
        ASSERT_TRUE(pack.Close());
    }
    const std::string good = ReadFileBytes(PathOf("good.pak"));
    // Each record is 16 bytes, so the two records cover bytes 34 to 65.
    const size_t index = 34;  // header and two data bytes
    // Each patch copies the good archive and changes only one 32-bit field, so each case breaks a
    // single rule.
    auto patched = [&good](size_t at, uint32_t value) {
        std::string bytes = good;
        PutU32(bytes, at, value);
        return bytes;
    };
    std::string swapped = good;  // the two index records in the wrong order
    // Builds the copy from good on both sides, so the second replace does not read bytes the first
    // one changed.
    swapped.replace(index, 16, good.substr(index + 16, 16));
    swapped.replace(index + 16, 16, good.substr(index, 16));
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"truncated", good.substr(0, 20), "shorter than the 32-byte header"},
        {"magic", "JUNK" + good.substr(4), "does not start with PACK"},
        {"count", patched(4, 0x7FFFFFFF), "more than the limit"},
        {"index", patched(8, 1 << 20), "index at 1048576"},
        {"names", patched(20, 1 << 20), "names table at 1048576"},
        {"names placement", patched(20, 33), "not right after the index"},
        {"data", patched(index + 4, 40), "outside the data area"},
        {"data in the header", patched(index + 4, 4), "outside the data area"},
        {"hash", patched(index, 0), "the name hashes to"},
        {"order", swapped, "below the previous entry's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // bad.pak is overwritten for every case, so each run sees only one fault.
        ASSERT_TRUE(WriteFileBytes(PathOf("bad.pak"), c.bytes));
        EXPECT_EQ(Run({"verify", PathOf("bad.pak")}), kExitFailed);
        EXPECT_NE(out_.find(c.message), std::string::npos) << out_;
    }
}

}  // namespace
}  // namespace pak
