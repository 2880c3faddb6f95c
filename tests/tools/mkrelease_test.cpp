// mkrelease make: releases from two client folders, merged with earlier
// releases, refused names, and the pack of small files.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/crc32.h"
#include "engine/manifest.h"
#include "engine/pack_file.h"
#include "engine/version.h"
#include "tests/support/recording_message_sink.h"
#include "tests/tools/release_folders.h"
#include "tools/mkrelease/commands.h"
#include "tools/mkrelease/release_plan.h"

namespace {

using engine::ActionKind;
using releasetest::ReadFile;
using releasetest::ReadTree;
using releasetest::Tree;
using releasetest::WriteTree;

// Loads a manifest into a heap-allocated WorkList; a failed load is recorded with the path, and
// the list is still returned so the caller's checks run on it.
std::unique_ptr<engine::WorkList> LoadList(const std::string& path) {
    auto list = std::make_unique<engine::WorkList>();
    EXPECT_TRUE(engine::LoadManifest(path.c_str(), list.get())) << path;
    return list;
}

// The entries as "Action name size" lines, for readable comparisons.
std::vector<std::string> Lines(const engine::WorkList& list) {
    std::vector<std::string> lines;
    // Only the first count entries are read; each action is written as its manifest keyword, and
    // Remove entries show size 0.
    for (int32_t i = 0; i < list.count; ++i) {
        const engine::ManifestEntry& e = list.entries[i];
        lines.push_back(std::string(engine::ActionKeyword(static_cast<int32_t>(e.action))) + " " +
                        e.name + " " + std::to_string(e.size));
    }
    return lines;
}

// CRC-32 with start value 0, the form the tests compare with the manifest's crc fields.
uint32_t CrcOf(const std::string& bytes) { return engine::Crc32(0, bytes.data(), bytes.size()); }

// Same harness as the signing tests: one scratch folder per test, and the last run's output kept
// in out_ and err_.
class MkreleaseTest : public ::testing::Test {
protected:
    MkreleaseTest() : scratch_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

    std::string Sub(const std::string& name) const { return scratch_.Sub(name); }

    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "mkrelease");
        return releasetest::RunTool(mkrelease::RunMkrelease, args, &out_, &err_);
    }

    // make OLD NEW OUT --version V, with the folders under the scratch folder.
    int Make(const std::string& old_name, const std::string& new_name, const std::string& out_name,
             const std::string& version, std::vector<std::string> more = {}) {
        // All three folder names are taken under the scratch folder; more appends options such as
        // --previous or --pack-max after --version.
        std::vector<std::string> args = {"make",        Sub(old_name), Sub(new_name),
                                         Sub(out_name), "--version",   version};
        args.insert(args.end(), more.begin(), more.end());
        return Run(args);
    }

    releasetest::ScratchFolder scratch_;
    std::string out_;
    std::string err_;
};

TEST_F(MkreleaseTest, ShipsChangedAndNewFilesRemovesWhatIsGoneAndReplacesItselfLast) {
    ASSERT_TRUE(WriteTree(Sub("old"), {{"data/a.txt", "old a"},
                                       {"data/same.txt", "same"},
                                       {"gone.txt", "bye"},
                                       {"olddir/x.dat", "x"},
                                       {"olddir/deep/y.dat", "y"},
                                       {"game.exe", "MZ old"},
                                       {"update.exe", "MZ updater 1"},
                                       {"version.ini", "version = 1.0.0\n"}}));
    ASSERT_TRUE(WriteTree(Sub("new"), {{"data/a.txt", "new a!"},
                                       {"data/same.txt", "same"},
                                       {"data/added.bin", std::string("\0\1\2", 3)},
                                       {"game.exe", "MZ new"},
                                       {"update.exe", "MZ updater 2"},
                                       {"update/leftover.tmp", "not part of a release"},
                                       {"version.ini", "version = 1.0.1\n"}}));
    ASSERT_EQ(Make("old", "new", "out", "1.0.1"), mkrelease::kExitOk) << err_;

    auto list = LoadList(Sub("out/version.ini"));
    EXPECT_EQ(list->version, engine::PackVersion(1, 0, 1));
    // Unchanged data/same.txt gets no entry; olddir is removed as one entry, not file by file;
    // update/leftover.tmp and the client's own version.ini are not shipped; update.exe becomes
    // ReplaceSelf update.wz after every other entry. Sizes are the new byte counts: "new a!" is 6
    // and "MZ updater 2" is 12.
    EXPECT_EQ(Lines(*list),
              (std::vector<std::string>{"Remove gone.txt 0", "Remove olddir 0",
                                        "Replace data/a.txt 6", "Replace data/added.bin 3",
                                        "Replace game.wz 6", "ReplaceSelf update.wz 12"}));
    // Every entry carries the release version and done 0, and each non-Remove entry's crc equals
    // the CRC-32 of the file served under that name.
    for (int32_t i = 0; i < list->count; ++i) {
        const engine::ManifestEntry& e = list->entries[i];
        EXPECT_EQ(e.version, engine::PackVersion(1, 0, 1)) << e.name;
        EXPECT_EQ(e.done, 0) << e.name;
        if (e.action != ActionKind::Remove) {
            EXPECT_EQ(e.crc, CrcOf(ReadFile(Sub("out/") + e.name))) << e.name;
        }
    }
    // The folder holds exactly what the manifest lists, programs as ".wz".
    const Tree served = ReadTree(Sub("out"), false);
    EXPECT_EQ(served, (Tree{{"version.ini", ReadFile(Sub("out/version.ini"))},
                            {"data/a.txt", "new a!"},
                            {"data/added.bin", std::string("\0\1\2", 3)},
                            {"game.wz", "MZ new"},
                            {"update.wz", "MZ updater 2"}}));
}

TEST_F(MkreleaseTest, PathThatChangesBetweenFileAndFolderIsRemovedBeforeItsNewForm) {
    ASSERT_TRUE(WriteTree(Sub("old"), {{"a", "file"}, {"b/inner.txt", "folder"}}));
    ASSERT_TRUE(WriteTree(Sub("new"), {{"a/inner.txt", "now a folder"}, {"b", "now a file"}}));
    ASSERT_EQ(Make("old", "new", "out", "0.0.1"), mkrelease::kExitOk) << err_;
    // a turns from a file into a folder and b the other way round; both Removes come first, so
    // each old form is gone before its new one is written. "now a folder" is 12 bytes and "now a
    // file" is 10.
    EXPECT_EQ(Lines(*LoadList(Sub("out/version.ini"))),
              (std::vector<std::string>{"Remove a 0", "Remove b 0", "Replace a/inner.txt 12",
                                        "Replace b 10"}));
}

// Three releases in a row: the last manifest still brings a client of the
// first version everything, each entry once, with its newest contents.
TEST_F(MkreleaseTest, MergesEarlierReleasesSoClientsSeveralVersionsBehindGetEveryEntry) {
    ASSERT_TRUE(WriteTree(Sub("c0"), {{"keep.txt", "k"}, {"a.txt", "a0"}, {"dir/x.txt", "x"}}));
    ASSERT_TRUE(WriteTree(Sub("c1"), {{"keep.txt", "k"},
                                      {"a.txt", "a1"},
                                      {"dir/x.txt", "x1"},
                                      {"b.txt", "b1"},
                                      {"tool.exe", "t1"}}));
    ASSERT_TRUE(WriteTree(Sub("c2"), {{"keep.txt", "k"},
                                      {"a.txt", "a2"},
                                      {"b.txt", "b1"},
                                      {"tool.exe", "t1"},
                                      {"c.txt", "c2"}}));
    ASSERT_EQ(Make("c0", "c1", "r1", "1.0.1"), mkrelease::kExitOk) << err_;
    // A check of an installed file that the publisher added by hand, and a
    // manual download page, are carried along.
    {
        std::string manifest = ReadFile(Sub("r1/version.ini"));
        // CheckCRC(1.0.1, 2, 4, crc): 2 is the size of "b1", 4 is read back as the done field, and
        // %x gives the CRC in lower-case hex without leading zeros.
        manifest += "b.txt = CheckCRC(1.0.1, 2, 4, " + [] {
            char hex[9];
            std::snprintf(hex, sizeof hex, "%x", CrcOf("b1"));
            return std::string(hex);
        }() + ")\nhttp://example.invalid/full = DownLoad(1.0.1, 0, 0, 0)\n";
        ASSERT_TRUE(releasetest::WriteFile(Sub("r1/version.ini"), manifest));
    }
    ASSERT_EQ(Make("c1", "c2", "r2", "1.1.0", {"--previous", Sub("r1")}), mkrelease::kExitOk)
        << err_;

    auto list = LoadList(Sub("r2/version.ini"));
    EXPECT_EQ(list->version, engine::PackVersion(1, 1, 0));
    // Entries kept from r1 come first, in their order: b.txt, tool.wz, the added check and the
    // download page. r1's a.txt and dir/x.txt are dropped, since r2 ships a.txt again and removes
    // dir; r2's own Remove and Replaces follow.
    EXPECT_EQ(Lines(*list),
              (std::vector<std::string>{"Replace b.txt 2", "Replace tool.wz 2", "CheckCRC b.txt 2",
                                        "DownLoad http://example.invalid/full 0", "Remove dir 0",
                                        "Replace a.txt 2", "Replace c.txt 2"}));
    // entries[5] is a.txt, which is shipped again and so is stamped 1.1.0.
    EXPECT_EQ(list->entries[0].version, engine::PackVersion(1, 0, 1));  // kept as published
    EXPECT_EQ(list->entries[5].version, engine::PackVersion(1, 1, 0));
    // Earlier files come along, so the folder serves every entry by itself.
    EXPECT_EQ(ReadTree(Sub("r2"), false).size(), 5u);
    EXPECT_EQ(ReadFile(Sub("r2/tool.wz")), "t1");
    EXPECT_EQ(ReadFile(Sub("r2/a.txt")), "a2");
}

// The hand-added check names b.txt at size 2; once c2 ships b.txt again as "b222", the check takes
// size 4, the CRC of the new bytes and the new version, while its done field stays 4.
TEST_F(MkreleaseTest, CheckOfAFileShippedAgainTakesItsNewSizeAndCrc) {
    ASSERT_TRUE(WriteTree(Sub("c0"), {{"b.txt", "b0"}}));
    ASSERT_TRUE(WriteTree(Sub("c1"), {{"b.txt", "b1"}}));
    ASSERT_TRUE(WriteTree(Sub("c2"), {{"b.txt", "b222"}}));
    ASSERT_EQ(Make("c0", "c1", "r1", "1.0.1"), mkrelease::kExitOk) << err_;
    std::string manifest = ReadFile(Sub("r1/version.ini"));
    char line[80];
    std::snprintf(line, sizeof line, "b.txt = CheckCRC(1.0.1, 2, 4, %x)\n", CrcOf("b1"));
    ASSERT_TRUE(releasetest::WriteFile(Sub("r1/version.ini"), manifest + line));
    ASSERT_EQ(Make("c1", "c2", "r2", "1.0.2", {"--previous", Sub("r1")}), mkrelease::kExitOk)
        << err_;

    auto list = LoadList(Sub("r2/version.ini"));
    // The check keeps its place before the Replace of the same file.
    ASSERT_EQ(Lines(*list), (std::vector<std::string>{"CheckCRC b.txt 4", "Replace b.txt 4"}));
    EXPECT_EQ(list->entries[0].crc, CrcOf("b222"));
    EXPECT_EQ(list->entries[0].done, 4);  // the fallback action stays Replace
    EXPECT_EQ(list->entries[0].version, engine::PackVersion(1, 0, 2));
}

// With --pack-max 100, the 5-byte a.txt and the 1-byte b.txt go into the pack, the 200-byte
// big.bin is served alone, and game.exe stays out of the pack although it is only 2 bytes.
TEST_F(MkreleaseTest, SmallFilesGoIntoOnePackWithAMergeEntry) {
    ASSERT_TRUE(WriteTree(Sub("old"), {{"data/a.txt", "old"}}));
    ASSERT_TRUE(WriteTree(Sub("new"), {{"data/a.txt", "new a"},
                                       {"data/sub/b.txt", "b"},
                                       {"big.bin", std::string(200, 'x')},
                                       {"game.exe", "MZ"}}));
    ASSERT_EQ(Make("old", "new", "out", "2.0.0", {"--pack-max", "100"}), mkrelease::kExitOk)
        << err_;

    auto list = LoadList(Sub("out/version.ini"));
    ASSERT_EQ(list->count, 3);
    EXPECT_EQ(Lines(*list)[0], "Replace big.bin 200");
    EXPECT_EQ(Lines(*list)[1], "Replace game.wz 2");  // programs are never packed
    const engine::ManifestEntry& merge = list->entries[2];
    EXPECT_EQ(merge.action, ActionKind::Merge);
    EXPECT_STREQ(merge.name, "update-2.0.0.pak");
    // The Merge entry's size and crc describe the pack file exactly as served.
    const std::string pack_bytes = ReadFile(Sub("out/update-2.0.0.pak"));
    EXPECT_EQ(merge.size, static_cast<int32_t>(pack_bytes.size()));
    EXPECT_EQ(merge.crc, CrcOf(pack_bytes));
    // A packed file is not served on its own as well.
    EXPECT_FALSE(std::filesystem::exists(Sub("out/data/a.txt")));

    // Reads the pack back; member names use backslashes, as "data\\a.txt" shows.
    testsupport::RecordingMessageSink sink;
    engine::PackFile pack(sink);
    ASSERT_TRUE(pack.OpenForReading(Sub("out/update-2.0.0.pak").c_str()));
    std::map<std::string, std::string> members;
    for (const engine::PackEntry& entry : pack.Entries()) {
        // Each member is read into a buffer of PackEntryLength bytes.
        std::string data(engine::PackEntryLength(entry), '\0');
        ASSERT_TRUE(pack.ReadEntry(entry, reinterpret_cast<uint8_t*>(&data[0])));
        members[entry.name] = data;
    }
    EXPECT_EQ(members, (std::map<std::string, std::string>{{"data\\a.txt", "new a"},
                                                           {"data\\sub\\b.txt", "b"}}));
}

// Windows refuses ':' in file names and paths beyond 260 characters, so
// those cases exist only where the file system can hold them.
#ifdef _WIN32
constexpr bool kPosixNames = false;
#else
// True where the file system takes ':' in names and paths past 260 characters, that is, anywhere
// but Windows.
constexpr bool kPosixNames = true;
#endif

// Names the updater would refuse, or that a manifest line or an address
// cannot carry, stop the release with the name in the message.
TEST_F(MkreleaseTest, RefusesNamesTheUpdaterCannotTake) {
    struct Case {
        std::string file;
        const char* message;
        bool posix_only;
    };
    // deep is used on both sides of the limit: ten added 'g' bytes take its name past 255 bytes,
    // while deep alone is accepted below.
    const std::string deep =
        std::string(120, 'd') + "/" + std::string(120, 'e') + "/f.txt";  // 248 bytes
    const Case cases[] = {
        {"with space.txt", "space", false},
        {"a=b.txt", "'='", false},
        {"plugin.wz", ".wz", false},
        {"100%.txt", "'%'", false},
        {"colon:name.txt", "':'", true},
        {deep + std::string(10, 'g'), "longer than the 255 bytes", true},
    };
    // Each case gets its own numbered old, new and out folders, because an output folder must
    // start empty.
    int index = 0;
    for (const Case& c : cases) {
        // On Windows the posix_only cases are skipped.
        if (c.posix_only && !kPosixNames) continue;
        SCOPED_TRACE(c.file);
        const std::string suffix = std::to_string(index++);
        ASSERT_TRUE(WriteTree(Sub("old" + suffix), {{"keep.txt", "k"}}));
        ASSERT_TRUE(WriteTree(Sub("new" + suffix), {{"keep.txt", "k"}, {c.file, "bytes"}}));
        EXPECT_EQ(Make("old" + suffix, "new" + suffix, "out" + suffix, "1.0.0"),
                  mkrelease::kExitFailed);
        EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
        // Only the first 20 bytes of the name are searched for, so the long name need not appear
        // whole in the message.
        EXPECT_NE(err_.find(c.file.substr(0, 20)), std::string::npos) << err_;
    }
    if (kPosixNames) {
        // A long name that still fits is fine.
        ASSERT_TRUE(WriteTree(Sub("old_ok"), {}));
        ASSERT_TRUE(WriteTree(Sub("new_ok"), {{deep, "bytes"}}));
        EXPECT_EQ(Make("old_ok", "new_ok", "out_ok", "1.0.0"), mkrelease::kExitOk) << err_;
    }
}

// Each line goes into a fresh previous manifest of version 1.0.0: a step to the parent, an
// absolute path, a drive path, backslash steps out of the folder, and a name with '&'; every one
// of them stops the merge.
TEST_F(MkreleaseTest, RefusesAPreviousManifestWithNamesTheUpdaterRefuses) {
    const char* const lines[] = {
        "../outside.txt = Replace(1.0.0, 1, 0, 0)",  "/etc/passwd = Replace(1.0.0, 1, 0, 0)",
        "C:\\game\\x.dll = Replace(1.0.0, 1, 0, 0)", "data\\..\\..\\x = Remove(1.0.0, 0, 0, 0)",
        "up&self.wz = ReplaceSelf(1.0.0, 1, 0, 0)",
    };
    ASSERT_TRUE(WriteTree(Sub("old"), {{"a.txt", "a"}}));
    ASSERT_TRUE(WriteTree(Sub("new"), {{"a.txt", "b"}}));
    int index = 0;
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const std::string previous = "prev" + std::to_string(index++);
        ASSERT_TRUE(releasetest::WriteFile(Sub(previous + "/version.ini"),
                                           std::string("version = 1.0.0\n") + line + "\n"));
        EXPECT_EQ(Make("old", "new", "out" + previous, "1.0.1", {"--previous", Sub(previous)}),
                  mkrelease::kExitFailed);
        EXPECT_NE(err_.find("the updater refuses it"), std::string::npos) << err_;
    }
}

// Four refusals in turn: a version not above the previous one, a previous release whose copy of
// a.txt changed after publishing, an output folder that already holds a file, and a --previous
// folder that does not exist.
TEST_F(MkreleaseTest, RefusesWhatWouldMisleadClients) {
    ASSERT_TRUE(WriteTree(Sub("old"), {{"a.txt", "a"}}));
    ASSERT_TRUE(WriteTree(Sub("new"), {{"a.txt", "b"}}));
    ASSERT_EQ(Make("old", "new", "r1", "1.0.1"), mkrelease::kExitOk) << err_;

    // Clients at 1.0.1 would never pick up entries published at 1.0.1 or below.
    EXPECT_EQ(Make("old", "new", "same", "1.0.1", {"--previous", Sub("r1")}),
              mkrelease::kExitFailed);
    EXPECT_NE(err_.find("not above the previous 1.0.1"), std::string::npos) << err_;

    // A previous release whose file no longer matches its entry.
    ASSERT_TRUE(WriteTree(Sub("newer"), {{"a.txt", "b"}, {"c.txt", "c"}}));
    // The copy now holds 8 bytes against its entry's 1, so its size and CRC no longer match.
    ASSERT_TRUE(releasetest::WriteFile(Sub("r1/a.txt"), "tampered"));
    EXPECT_EQ(Make("new", "newer", "r2", "1.0.2", {"--previous", Sub("r1")}),
              mkrelease::kExitFailed);
    EXPECT_NE(err_.find("a.txt: the copy in the previous release does not match"),
              std::string::npos)
        << err_;

    // Output must start empty, so no stale file is served.
    ASSERT_TRUE(releasetest::WriteFile(Sub("busy/stale.txt"), "old"));
    EXPECT_EQ(Make("old", "new", "busy", "1.0.1"), mkrelease::kExitFailed);
    EXPECT_NE(err_.find("not empty"), std::string::npos) << err_;

    // For a missing previous folder only the exit code is checked.
    EXPECT_EQ(Make("old", "new", "missing-prev", "1.0.2", {"--previous", Sub("nowhere")}),
              mkrelease::kExitFailed);
}

// A manifest longer than the updater reads is refused, and no version.ini
// is left behind to make the folder look ready to serve.
TEST_F(MkreleaseTest, ManifestLongerThanTheUpdaterReadsIsRefused) {
    if (!kPosixNames) GTEST_SKIP() << "names of 240 bytes do not fit Windows' paths here";
    Tree files;
    // 400 names of 4 digits and 236 'n' (240 bytes each) give lines of about 270 bytes, some
    // 108000 bytes in all, past the 102400 the updater reads.
    for (int i = 0; i < 400; ++i)
        files[std::to_string(1000 + i) + std::string(236, 'n')] = "x";  // ~270 bytes a line
    ASSERT_TRUE(WriteTree(Sub("old"), {}));
    ASSERT_TRUE(WriteTree(Sub("new"), files));
    EXPECT_EQ(Make("old", "new", "out", "1.0.0"), mkrelease::kExitFailed);
    EXPECT_NE(err_.find("longer than the 102400 bytes the updater reads"), std::string::npos)
        << err_;
    // The refusal comes before any manifest is left in the output folder.
    EXPECT_FALSE(std::filesystem::exists(Sub("out/version.ini")));
}

// What a client several versions behind would meet in one run must fit the
// updater's entry table and its 32-bit byte count.
TEST(MergeWithPreviousTest, RefusesWhatTheUpdaterCannotHold) {
    // previous fills all kMaxEntries slots with f0, f1 and so on; one more distinct name would
    // make 2561 entries and is refused.
    auto previous = std::make_unique<engine::WorkList>();
    auto merged = std::make_unique<engine::WorkList>();
    previous->version = engine::PackVersion(1, 0, 0);
    for (int32_t i = 0; i < engine::kMaxEntries; ++i) {
        ASSERT_TRUE(mkrelease::MakeEntry(ActionKind::Replace, "f" + std::to_string(i),
                                         previous->version, 1, 0,
                                         &previous->entries[previous->count++]));
    }
    mkrelease::ReleaseEntries release;
    release.entries.resize(1);
    ASSERT_TRUE(mkrelease::MakeEntry(ActionKind::Replace, "new", engine::PackVersion(1, 0, 1), 1, 0,
                                     &release.entries[0]));
    std::string error;
    EXPECT_FALSE(mkrelease::MergeWithPrevious(*previous, release, engine::PackVersion(1, 0, 1),
                                              merged.get(), &error));
    EXPECT_NE(error.find("more than the 2560 entries"), std::string::npos) << error;

    // The same new file replaces an old entry: it fits again.
    ASSERT_TRUE(mkrelease::MakeEntry(ActionKind::Replace, "f7", engine::PackVersion(1, 0, 1), 1, 0,
                                     &release.entries[0]));
    // Reusing slot 0 of release with the name f7 replaces previous's f7, so the merge ends with
    // exactly kMaxEntries entries.
    EXPECT_TRUE(mkrelease::MergeWithPrevious(*previous, release, engine::PackVersion(1, 0, 1),
                                             merged.get(), &error))
        << error;
    EXPECT_EQ(merged->count, engine::kMaxEntries);

    // Two previous entries of 0x40000000 bytes (1073741824 each) plus the new 1-byte f7 total
    // 2147483649 bytes, which is over the 2147483647 that a signed 32-bit count holds.
    previous->count = 2;
    previous->entries[0].size = 0x40000000;
    previous->entries[1].size = 0x40000000;
    EXPECT_FALSE(mkrelease::MergeWithPrevious(*previous, release, engine::PackVersion(1, 0, 1),
                                              merged.get(), &error));
    EXPECT_NE(error.find("2147483649 bytes in one run"), std::string::npos) << error;
}

// Refused forms: no subcommand, an unknown one, make without OUT or without --version, a version
// of two parts, a part of 256, --pack-max of 0 or 16777216 (2^24), a fourth folder argument, and
// verify alone; each must exit with the usage code and print "usage:".
TEST_F(MkreleaseTest, UsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"make", "a", "b"},
        {"make", "a", "b", "c"},
        {"make", "a", "b", "c", "--version", "1.2"},
        {"make", "a", "b", "c", "--version", "1.256.0"},
        {"make", "a", "b", "c", "--version", "1.0.0", "--pack-max", "0"},
        {"make", "a", "b", "c", "--version", "1.0.0", "--pack-max", "16777216"},
        {"make", "a", "b", "c", "d", "--version", "1.0.0"},
        {"verify"},
    };
    for (const auto& args : cases) {
        EXPECT_EQ(Run(args), mkrelease::kExitUsage) << (args.empty() ? "" : args[0]);
        EXPECT_NE(err_.find("usage:"), std::string::npos);
    }
}

}  // namespace
