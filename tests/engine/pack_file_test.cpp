/*
 * Exercises PackFile, an archive with a 32-byte header starting with "PACK", file data from byte
 * 32, an index of 16-byte records sorted by name hash, and one 80-byte scrambled name slot per
 * record. Tests build archives either through Open, add_data and Close, or byte by byte with
 * PutU32 and RawArchive. They then read them back with Find and ReadEntry, or inspect raw words
 * with GetU32. Each PackFileTest gets its own scratch folder, and every message box PackFile shows
 * lands in sink_, so tests can check its text and caption.
 */
#include "engine/pack_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/file_system.h"
#include "tests/support/file_helpers.h"
#include "tests/support/recording_message_sink.h"

namespace engine {
namespace {

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// Writes value little-endian, lowest byte first, into four bytes that must already exist at at; it
// never grows the string.
void PutU32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Reads four bytes at at as a little-endian word: the loop starts at the highest byte and shifts
// each earlier one in below it, so bytes 01 00 00 00 give 1.
uint32_t GetU32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// A fresh folder per test under the test temp folder.
class PackFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = std::make_unique<testsupport::ScratchFolder>("pack-file-test");
        // The trailing slash lets PathOf join a bare file name straight onto the folder.
        folder_ = scratch_->Path().string() + "/";
    }
    void TearDown() override { scratch_.reset(); }

    std::string PathOf(const char* name) const { return folder_ + name; }

    // An archive built through PackFile from (name, data) pairs.
    void MakeArchive(const std::string& path,
                     const std::vector<std::pair<std::string, std::string>>& files) {
        // Removed first so that Open starts a new, empty archive instead of adding to a file left
        // in the folder.
        std::remove(path.c_str());
        PackFile pack(sink_);
        ASSERT_TRUE(pack.Open(path.c_str()));
        for (const auto& file : files) {
            // The fourth argument 0 and the fifth equal to the data size fill the record's word8
            // and size_word. ASSERT inside a void helper only returns from the helper, so the
            // caller's test is marked failed but carries on.
            ASSERT_TRUE(pack.add_data(file.first.c_str(), file.second.data(),
                                      static_cast<uint32_t>(file.second.size()), 0,
                                      static_cast<uint32_t>(file.second.size())));
        }
        // Close is what puts the header, index and names on disk, as the layout tests below check.
        ASSERT_TRUE(pack.Close());
    }

    // Returns the entry's bytes, or a marker text when Find has no exact-name match or ReadEntry
    // fails, so a failed comparison shows which step went wrong. The buffer is sized by
    // PackEntryLength before reading; for a zero-length entry &data[0] still points into the
    // string.
    std::string ReadEntryText(PackFile& pack, const char* name) {
        const PackEntry* entry = pack.Find(name);
        if (entry == nullptr) return "<missing>";
        std::string data(PackEntryLength(*entry), '\0');
        if (!pack.ReadEntry(*entry, reinterpret_cast<uint8_t*>(&data[0]))) return "<unreadable>";
        return data;
    }

    std::unique_ptr<testsupport::ScratchFolder> scratch_;
    std::string folder_;
    testsupport::RecordingMessageSink sink_;
};

// Besides the fixed values, checks that ASCII letters fold to one case, that other bytes such as
// 0xC9 and 0xE9 are not folded into each other, and that character order changes the hash.
TEST(PackNameHashTest, KnownValuesAndCaseFolding) {
    EXPECT_EQ(PackNameHash(""), 0x12345678u);
    EXPECT_EQ(PackNameHash("abc"), 0xEDCD2E32u);
    EXPECT_EQ(PackNameHash("ABC"), 0xEDCD2E32u);
    EXPECT_EQ(PackNameHash("Data\\UI\\Main.BMP"), PackNameHash("data\\ui\\main.bmp"));
    // Only ASCII letters fold: GBK bytes are compared as they are.
    EXPECT_EQ(PackNameHash("A\xC9\xFD"), PackNameHash("a\xC9\xFD"));
    EXPECT_NE(PackNameHash("\xC9\xFD"), PackNameHash("\xE9\xFD"));
    EXPECT_NE(PackNameHash("ab"), PackNameHash("ba"));
}

// An empty archive is just the header: count 0, index and names both at 32, data start 32, and
// every other word zero.
TEST_F(PackFileTest, OpeningAMissingFileCreatesAnEmptyArchive) {
    std::string path = PathOf("new.pak");
    std::remove(path.c_str());
    PackFile pack(sink_);
    ASSERT_TRUE(pack.Open(path.c_str()));
    EXPECT_TRUE(pack.Entries().empty());
    EXPECT_TRUE(pack.Close());
    std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(bytes.substr(0, 4), "PACK");
    const uint32_t expected[] = {0, 32, 32, 0, 32, 0, 0};
    // Words sit at bytes 4, 8, ..., 28, right after the four magic bytes.
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(GetU32(bytes, 4 + 4 * i), expected[i]) << "word " << i;
}

TEST_F(PackFileTest, WrittenFilesReadBackAndLayoutIsAsDocumented) {
    std::string path = PathOf("a.pak");
    // big is 1000 bytes longer than PackFile's write buffer, so storing it takes more than one
    // buffer's worth.
    const std::string big(kPackWriteBufferBytes + 1000, 'x');
    MakeArchive(path, {{"one.txt", "first"},
                       {"dir\\two.bin", std::string("\0\1\2", 3)},
                       {"big.dat", big},
                       {"empty", ""}});

    PackFile pack(sink_);
    ASSERT_TRUE(pack.Open(path.c_str()));
    EXPECT_EQ(ReadEntryText(pack, "one.txt"), "first");
    EXPECT_EQ(ReadEntryText(pack, "dir\\two.bin"), std::string("\0\1\2", 3));
    EXPECT_EQ(ReadEntryText(pack, "big.dat"), big);
    EXPECT_EQ(ReadEntryText(pack, "empty"), "");
    // Find compares the exact name, so another case of the same name finds nothing even though the
    // hash matches.
    EXPECT_EQ(pack.Find("ONE.TXT"), nullptr);
    const std::vector<PackEntry>& entries = pack.Entries();
    ASSERT_EQ(entries.size(), 4u);
    // The index is in ascending hash order, whatever order the files were added in.
    for (size_t i = 1; i < entries.size(); ++i) {
        EXPECT_LE(entries[i - 1].record.hash, entries[i].record.hash);
    }
    pack.Close();

    std::string bytes = ReadFileBytes(path);
    // 5, 3, big.size() and 0 bytes for the four files, stored back to back from byte 32.
    const uint32_t data_bytes = 5 + 3 + static_cast<uint32_t>(big.size());
    EXPECT_EQ(GetU32(bytes, 4), 4u);
    // The index starts right where the data ends.
    EXPECT_EQ(GetU32(bytes, 8), 32 + data_bytes);
    EXPECT_EQ(GetU32(bytes, 12), 32u);
    // The names follow the four 16-byte records.
    EXPECT_EQ(GetU32(bytes, 20), 32 + data_bytes + 4 * 16);
    // Each entry costs 16 index bytes plus an 80-byte name slot, 96 in all.
    EXPECT_EQ(bytes.size(), 32 + data_bytes + 4 * 96);
    // Names are stored scrambled with the key; the bytes after the name stay zero.
    const size_t names = GetU32(bytes, 20);
    // Name slot i belongs to record i: the hash in record i must be the hash of the unscrambled
    // name, and every byte after the name must be zero.
    for (size_t i = 0; i < 4; ++i) {
        const std::string stored = bytes.substr(names + 80 * i, 80);
        std::string name;
        for (char c : stored) {
            if (c == 0) break;
            // Only nonzero bytes were scrambled, so XOR with the key undoes each byte up to the
            // first zero.
            name += static_cast<char>(static_cast<uint8_t>(c) ^ kPackNameKey);
        }
        EXPECT_EQ(GetU32(bytes, GetU32(bytes, 8) + 16 * i), PackNameHash(name.c_str()));
        EXPECT_EQ(stored.find_first_not_of('\0', name.size()), std::string::npos);
    }
}

// The index must come out exactly as if it had been stably sorted by hash
// after every new name: equal hashes keep the order in which they entered.
TEST_F(PackFileTest, OrderMatchesAStableSortAfterEveryNewName) {
    // A fixed seed gives the same 400 names in every run.
    std::mt19937 random(7);
    // Few base names in many case variants give many equal hashes.
    const char* bases[] = {"a", "ab", "abc", "x\\y", "readme"};
    auto random_name = [&random, &bases]() {
        std::string name = bases[random() % 5];
        for (char& c : name) {
            // Subtracting 32 turns an ASCII lowercase letter into its uppercase form, which hashes
            // the same.
            if (c >= 'a' && c <= 'z' && random() % 2 == 0) c = static_cast<char>(c - 32);
        }
        return name;
    };
    std::string path = PathOf("order.pak");
    std::remove(path.c_str());
    std::vector<std::string> model;  // names in index order, maintained the slow way
    PackFile pack(sink_);
    ASSERT_TRUE(pack.Open(path.c_str()));
    for (int round = 0; round < 400; ++round) {
        std::string name = random_name();
        ASSERT_TRUE(
            pack.add_data(name.c_str(), name.data(), static_cast<uint32_t>(name.size()), 0, 0));
        // Adding a name already present replaces its data but keeps its place, so the model only
        // gains new names. stable_sort puts each new name after the earlier ones of equal hash.
        if (std::find(model.begin(), model.end(), name) == model.end()) {
            model.push_back(name);
            std::stable_sort(model.begin(), model.end(),
                             [](const std::string& a, const std::string& b) {
                                 return PackNameHash(a.c_str()) < PackNameHash(b.c_str());
                             });
        }
        // Rounds 0, 97, 194, 291 and 388 close and reopen, so the order is checked both as kept in
        // memory and as read back from the file.
        if (round % 97 == 0) {  // saving and reopening keeps the order too
            ASSERT_TRUE(pack.Close());
            ASSERT_TRUE(pack.Open(path.c_str()));
        }
    }
    std::vector<std::string> names;
    for (const PackEntry& entry : pack.Entries()) names.push_back(entry.name);
    EXPECT_EQ(names, model);
    // Each add stored the name itself as data, so the last name's entry must read back as that
    // name.
    EXPECT_EQ(ReadEntryText(pack, model.back().c_str()), model.back());
}

TEST_F(PackFileTest, NamesEqualButForCaseAreDistinctEntries) {
    std::string path = PathOf("case.pak");
    MakeArchive(path, {{"Readme.txt", "upper"}, {"readme.txt", "lower"}});
    PackFile pack(sink_);
    ASSERT_TRUE(pack.Open(path.c_str()));
    ASSERT_EQ(pack.Entries().size(), 2u);
    // Both case variants share one hash, so they form a run of two in the index.
    EXPECT_EQ(pack.Entries()[0].record.hash, pack.Entries()[1].record.hash);
    EXPECT_STREQ(pack.Entries()[0].name, "Readme.txt");  // first in, first in the run
    EXPECT_EQ(ReadEntryText(pack, "Readme.txt"), "upper");
    EXPECT_EQ(ReadEntryText(pack, "readme.txt"), "lower");
    EXPECT_EQ(pack.Find("README.TXT"), nullptr);
}

// Merging a name the target already has appends the new data and points the existing record at it,
// so the record count stays 2.
TEST_F(PackFileTest, ExistingNameMovesToTheEndAndCountStays) {
    std::string target_path = PathOf("target.pak");
    std::string source_path = PathOf("source.pak");
    MakeArchive(target_path, {{"keep", "kept"}, {"same", "old data"}});
    MakeArchive(source_path, {{"same", "new data!"}});
    const std::string before = ReadFileBytes(target_path);
    // Offset of the index, which is also where the data area ends and where merged bytes go.
    const uint32_t old_end = GetU32(before, 8);

    PackFile target(sink_);
    PackFile source(sink_);
    ASSERT_TRUE(target.Open(target_path.c_str()));
    ASSERT_TRUE(source.Open(source_path.c_str()));
    ASSERT_TRUE(target.MergeFrom(source));
    source.Close();
    ASSERT_TRUE(target.Close());

    const std::string after = ReadFileBytes(target_path);
    EXPECT_EQ(GetU32(after, 4), 2u);
    // "new data!" is 9 bytes; the index and names move up by exactly that, and keep their size
    // because no record was added.
    EXPECT_EQ(GetU32(after, 8), old_end + 9);
    EXPECT_EQ(after.size(), before.size() + 9);
    // The old bytes stay behind as dead space.
    EXPECT_EQ(after.substr(32, old_end - 32), before.substr(32, old_end - 32));
    ASSERT_TRUE(target.Open(target_path.c_str()));
    EXPECT_EQ(target.Find("same")->record.offset, old_end);
    EXPECT_EQ(ReadEntryText(target, "same"), "new data!");
    EXPECT_EQ(ReadEntryText(target, "keep"), "kept");
}

// add_data's last two arguments become the record's word8 and size_word; MergeFrom copies both as
// they are, including the top byte of size_word.
TEST_F(PackFileTest, MergeCarriesTheSourceWordsAndKeepsTheLengthBits) {
    std::string source_path = PathOf("words.pak");
    std::remove(source_path.c_str());
    {
        PackFile source(sink_);
        ASSERT_TRUE(source.Open(source_path.c_str()));
        // size_word carries 0xA5 in its top byte above a length of 4.
        ASSERT_TRUE(source.add_data("w", "abcd", 4, 0xCAFEBABE, 0xA5000004));
        ASSERT_TRUE(source.Close());
    }
    std::string target_path = PathOf("words_target.pak");
    std::remove(target_path.c_str());
    PackFile source(sink_);
    PackFile target(sink_);
    ASSERT_TRUE(source.Open(source_path.c_str()));
    ASSERT_TRUE(target.Open(target_path.c_str()));
    ASSERT_TRUE(target.MergeFrom(source));
    const PackEntry* entry = target.Find("w");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->record.word8, 0xCAFEBABEu);
    EXPECT_EQ(entry->record.size_word, 0xA5000004u);
    // Merging an archive into itself is refused.
    EXPECT_FALSE(target.MergeFrom(target));
}

TEST_F(PackFileTest, MergeReadsFilesSpreadFarApartOneByOne) {
    // Two files with a hole between them wider than what MergeFrom reads in
    // one piece (the hole stays sparse where the file system allows).
    const uint32_t far = static_cast<uint32_t>(kMaxMergeReadAheadBytes) + 64;
    std::string path = PathOf("spread.pak");
    std::remove(path.c_str());
    {
        PackFile pack(sink_);
        ASSERT_TRUE(pack.Open(path.c_str()));
        ASSERT_TRUE(pack.add_data("near", "N", 1, 0, 1));
        ASSERT_TRUE(pack.Close());
    }
    // Rewritten as: "N" at 32, "F" at far, then the index of both and their names.
    const std::string bytes = ReadFileBytes(path);
    // Byte 32 holds "N", so from byte 33 come the single 16-byte record and its 80-byte name slot.
    const std::string near_tables = bytes.substr(33);  // one record and one name
    const std::string index = near_tables.substr(0, 16);
    std::string far_record(16, '\0');
    // Record for "far": hash, offset far, length 1 in the size_word slot, and word8 left zero.
    PutU32(far_record, 0, PackNameHash("far"));
    PutU32(far_record, 4, far);
    PutU32(far_record, 12, 1);
    std::string far_name(80, '\0');
    far_name.replace(0, 3, "far");
    for (char& c : far_name) {
        if (c != 0) c = static_cast<char>(static_cast<uint8_t>(c) ^ kPackNameKey);
    }
    // Records must go in ascending hash order, and name slot i must match record i, so both lists
    // follow the same order.
    const bool far_first = PackNameHash("far") < PackNameHash("near");
    const std::string records = far_first ? far_record + index : index + far_record;
    const std::string names =
        far_first ? far_name + near_tables.substr(16) : near_tables.substr(16) + far_name;
    std::string header = bytes.substr(0, 32);
    // The header now says two entries, the index right after the "F" byte at far, and the names
    // after two 16-byte records.
    PutU32(header, 4, 2);
    PutU32(header, 8, far + 1);
    PutU32(header, 20, far + 1 + 32);
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    std::fwrite(header.data(), 1, header.size(), file);
    // Seeking past the end and then writing leaves a gap between byte 33 and far.
    ASSERT_EQ(std::fseek(file, static_cast<long>(far), SEEK_SET), 0);
    std::fputc('F', file);
    std::fwrite(records.data(), 1, records.size(), file);
    std::fwrite(names.data(), 1, names.size(), file);
    std::fclose(file);

    PackFile source(sink_);
    ASSERT_TRUE(source.Open(path.c_str()));
    std::string target_path = PathOf("spread_target.pak");
    std::remove(target_path.c_str());
    PackFile target(sink_);
    ASSERT_TRUE(target.Open(target_path.c_str()));
    ASSERT_TRUE(target.MergeFrom(source));
    EXPECT_EQ(ReadEntryText(target, "near"), "N");
    EXPECT_EQ(ReadEntryText(target, "far"), "F");
    target.Close();
    source.Close();
    std::remove(path.c_str());
}

TEST_F(PackFileTest, MergingAnEmptySourceWritesNothing) {
    std::string target_path = PathOf("t.pak");
    std::string source_path = PathOf("missing_source.pak");
    MakeArchive(target_path, {{"a", "1"}});
    std::remove(source_path.c_str());
    const std::string before = ReadFileBytes(target_path);
    PackFile target(sink_);
    PackFile source(sink_);
    ASSERT_TRUE(target.Open(target_path.c_str()));
    // Opening a missing source creates it as a 32-byte empty archive; merging that must leave the
    // target unchanged and show no box.
    ASSERT_TRUE(source.Open(source_path.c_str()));  // a missing pack is created empty
    EXPECT_TRUE(target.MergeFrom(source));
    source.Close();
    EXPECT_TRUE(target.Close());
    EXPECT_EQ(ReadFileBytes(target_path), before);
    EXPECT_EQ(ReadFileBytes(source_path).size(), 32u);
    EXPECT_TRUE(sink_.Shown().empty());
}

TEST_F(PackFileTest, RefusedNamesShowABoxAndAddNothing) {
    struct Case {
        std::string name;
        const char* text;
    };
    // 79 characters is already too long; the longest name accepted is 78, checked below.
    const Case cases[] = {
        {std::string(79, 'n'), "FileName Too Long\n"},
        {std::string(120, 'n'), "FileName Too Long\n"},
        // The key byte would be stored as 0 and cut the name short.
        {std::string("a") + static_cast<char>(kPackNameKey) + "b", "FileName Invalid\n"},
    };
    std::string path = PathOf("names.pak");
    std::remove(path.c_str());
    PackFile pack(sink_);
    ASSERT_TRUE(pack.Open(path.c_str()));
    for (const Case& c : cases) {
        // Each refusal returns false and shows one box whose text is the reason followed by the
        // name.
        EXPECT_FALSE(pack.add_data(c.name.c_str(), "d", 1, 0, 1));
    }
    const std::string longest(78, 'n');
    EXPECT_TRUE(pack.add_data(longest.c_str(), "d", 1, 0, 1));
    ASSERT_TRUE(pack.Close());

    std::vector<testsupport::ShownMessage> shown = sink_.Shown();
    ASSERT_EQ(shown.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(shown[i].text, cases[i].text + cases[i].name);
        EXPECT_EQ(shown[i].caption, "add_data Failed");
    }
    ASSERT_TRUE(pack.Open(path.c_str()));
    // Only the 78-character name was stored.
    ASSERT_EQ(pack.Entries().size(), 1u);
    EXPECT_EQ(pack.Entries()[0].name, longest);
}

// A raw archive: header, the given data bytes, index and names as listed.
struct RawEntry {
    // Names of 80 bytes or more fill the whole slot with no terminating zero, which Open must
    // reject.
    std::string name;  // stored scrambled in 80 bytes, or cut to 80 without terminator
    uint32_t offset;
    uint32_t length;
};

// Lays out an archive as PackFile does, but without its checks: header, data from byte 32, one
// record per entry with hash, offset, and length in the size_word slot, then the scrambled names.
// Records keep the given order, which need not be hash order.
std::string RawArchive(const std::string& data, const std::vector<RawEntry>& entries) {
    const uint32_t count = static_cast<uint32_t>(entries.size());
    std::string bytes(32, '\0');
    bytes.replace(0, 4, "PACK");
    bytes += data;
    // The index offset equals 32 plus the data size.
    const uint32_t index = static_cast<uint32_t>(bytes.size());
    PutU32(bytes, 4, count);
    PutU32(bytes, 8, index);
    PutU32(bytes, 12, 32);
    PutU32(bytes, 20, index + 16 * count);
    for (const RawEntry& e : entries) {
        std::string record(16, '\0');
        PutU32(record, 0, PackNameHash(e.name.c_str()));
        PutU32(record, 4, e.offset);
        PutU32(record, 12, e.length);
        bytes += record;
    }
    for (const RawEntry& e : entries) {
        std::string name = e.name.substr(0, 80);
        name.resize(80, '\0');
        for (char& c : name) {
            if (c != 0) c = static_cast<char>(static_cast<uint8_t>(c) ^ kPackNameKey);
        }
        bytes += name;
    }
    return bytes;
}

TEST_F(PackFileTest, MalformedArchivesAreRefusedAndLeftAlone) {
    const std::string good = RawArchive("abcd", {{"a", 32, 2}, {"b", 34, 2}});
    struct Case {
        const char* what;
        std::string bytes;
        PackOpenResult result;
    };
    auto patched = [&good](size_t at, uint32_t value) {
        std::string bytes = good;
        PutU32(bytes, at, value);
        return bytes;
    };
    // Index offset of good: 32 header bytes plus 4 data bytes.
    const size_t index = 36;
    // Each case changes one thing in good. patched(index + 4) and patched(index + 12) change the
    // first record's offset and length. For example, offset 35 with length 2 ends at 37, past the
    // data area, which ends at the index at 36.
    const Case cases[] = {
        {"shorter than a header", good.substr(0, 31), PackOpenResult::kTruncated},
        {"one byte", "P", PackOpenResult::kTruncated},
        {"bad magic", "KCAP" + good.substr(4), PackOpenResult::kBadMagic},
        {"count above the limit", patched(4, kMaxPackEntries + 1), PackOpenResult::kTooManyEntries},
        {"count past the end", patched(4, 1000), PackOpenResult::kIndexOutside},
        {"count wraps 32 bits", patched(4, 0xFFFFFFFF), PackOpenResult::kTooManyEntries},
        {"index past the end", patched(8, 0xFFFFFFF0), PackOpenResult::kIndexOutside},
        {"index inside the header", patched(8, 8), PackOpenResult::kIndexOutside},
        {"names past the end", patched(20, 0xFFFFFFF0), PackOpenResult::kNamesOutside},
        {"truncated names", good.substr(0, good.size() - 1), PackOpenResult::kNamesOutside},
        {"data past the data area", patched(index + 4, 35), PackOpenResult::kDataOutside},
        {"offset wraps", patched(index + 4, 0xFFFFFFFF), PackOpenResult::kDataOutside},
        {"data inside the header", patched(index + 4, 4), PackOpenResult::kDataOutside},
        {"length past the data area", patched(index + 12, 0x00FFFFFF),
         PackOpenResult::kDataOutside},
        {"name without terminator", RawArchive("ab", {{std::string(80, 'z'), 32, 2}}),
         PackOpenResult::kNameUnterminated},
    };
    // Every refusal must leave the object closed, report CorruptFileError, find nothing and still
    // let Close succeed. It must also leave the file byte for byte as written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = PathOf("bad.pak");
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        PackFile pack(sink_);
        EXPECT_FALSE(pack.Open(path.c_str()));
        EXPECT_FALSE(pack.IsOpen());
        EXPECT_EQ(pack.open_result(), c.result);
        EXPECT_EQ(pack.last_error(), platform::CorruptFileError());
        EXPECT_EQ(pack.Find("a"), nullptr);
        EXPECT_TRUE(pack.Close());
        EXPECT_EQ(ReadFileBytes(path), c.bytes);
    }
    ASSERT_TRUE(WriteFileBytes(PathOf("good.pak"), good));
    PackFile pack(sink_);
    // The unpatched archive opens, so each refusal above comes from its one change.
    EXPECT_TRUE(pack.Open(PathOf("good.pak").c_str()));
}

TEST_F(PackFileTest, ArchivesWrittenElsewhereAreReadSoundly) {
    // Out of hash order, garbage after a terminator, and a 79-byte name that
    // add_data would refuse.
    const std::string long_name(79, 'q');
    std::vector<RawEntry> entries = {{"a", 32, 1}, {"zz", 33, 1}, {long_name, 34, 1}};
    // Makes sure the records really are out of hash order.
    ASSERT_GT(PackNameHash("a"), PackNameHash("zz"));
    std::string bytes = RawArchive("123", entries);
    const size_t names = GetU32(bytes, 20);
    // The slot of "a" comes first; byte 5 lies past its terminator at byte 1.
    bytes[names + 5] = 'G';  // after the terminator of "a"
    std::string path = PathOf("foreign.pak");
    ASSERT_TRUE(WriteFileBytes(path, bytes));

    PackFile pack(sink_);
    ASSERT_TRUE(pack.Open(path.c_str()));
    EXPECT_EQ(ReadEntryText(pack, "a"), "1");
    EXPECT_EQ(ReadEntryText(pack, "zz"), "2");
    EXPECT_EQ(ReadEntryText(pack, long_name.c_str()), "3");
    // Adding a file makes Close rewrite the index, which re-sorts the records and re-stores every
    // name.
    ASSERT_TRUE(pack.add_data("new", "4", 1, 0, 1));
    ASSERT_TRUE(pack.Close());
    std::vector<testsupport::ShownMessage> shown = sink_.Shown();
    // Saving reports the 79-character name in a box captioned Save File Failed. Close still
    // succeeds, and the entry survives, as the read after reopening shows.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "FileName Too Long\n" + long_name);
    EXPECT_EQ(shown[0].caption, "Save File Failed");

    ASSERT_TRUE(pack.Open(path.c_str()));
    const std::vector<PackEntry>& sorted = pack.Entries();
    ASSERT_EQ(sorted.size(), 4u);
    for (size_t i = 1; i < sorted.size(); ++i)
        EXPECT_LE(sorted[i - 1].record.hash, sorted[i].record.hash);
    EXPECT_EQ(ReadEntryText(pack, long_name.c_str()), "3");
    const std::string saved = ReadFileBytes(path);
    // The pointer difference gives the position of "a" in the sorted index, and so its name slot.
    // After saving, the slot holds only "a" scrambled, with the stray byte gone.
    const std::string stored_a =
        saved.substr(GetU32(saved, 20) + 80 * (pack.Find("a") - &sorted[0]), 80);
    EXPECT_EQ(stored_a.find_first_not_of('\0', 1), std::string::npos);
}

TEST_F(PackFileTest, ReadOnlyArchivesAreMadeWritableAndLongPathsRefused) {
    std::string path = PathOf("ro.pak");
    MakeArchive(path, {{"a", "1"}});
    ASSERT_EQ(chmod(path.c_str(), S_IRUSR), 0);  // the read-only attribute on Windows
    PackFile pack(sink_);
    ASSERT_TRUE(pack.Open(path.c_str()));
    EXPECT_TRUE(pack.add_data("b", "2", 1, 0, 1));
    EXPECT_TRUE(pack.Close());
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // Open cleared the read-only state, so the file is writable again.
    EXPECT_NE(info.st_mode & S_IWUSR, 0u);

    // The folder plus kMaxPackPathBytes more characters is over the limit.
    std::string long_path = folder_ + std::string(kMaxPackPathBytes, 'p');
    EXPECT_FALSE(pack.Open(long_path.c_str()));
    EXPECT_EQ(pack.open_result(), PackOpenResult::kPathTooLong);
    // After the refused Open, pack has no archive open, so add_data fails.
    EXPECT_FALSE(pack.add_data("c", "3", 1, 0, 1));
}

TEST_F(PackFileTest, ReadingOnlyChangesNothing) {
    std::string path = PathOf("read.pak");
    MakeArchive(path, {{"a", "1"}});
    const std::string before = ReadFileBytes(path);
    PackFile pack(sink_);
    ASSERT_TRUE(pack.OpenForReading(path.c_str()));
    EXPECT_EQ(ReadEntryText(pack, "a"), "1");
    // An archive opened for reading refuses additions.
    EXPECT_FALSE(pack.add_data("b", "2", 1, 0, 1));
    EXPECT_TRUE(pack.Close());
    EXPECT_EQ(ReadFileBytes(path), before);

    // Nothing is created either: an empty or missing file is no archive.
    std::string missing = PathOf("missing.pak");
    std::remove(missing.c_str());
    EXPECT_FALSE(pack.OpenForReading(missing.c_str()));
    EXPECT_EQ(pack.open_result(), PackOpenResult::kCannotOpen);
    EXPECT_EQ(platform::QueryPathType(missing.c_str()), platform::PathType::Missing);
    ASSERT_TRUE(WriteFileBytes(missing, ""));
    EXPECT_FALSE(pack.OpenForReading(missing.c_str()));
    EXPECT_EQ(pack.open_result(), PackOpenResult::kTruncated);
    EXPECT_EQ(ReadFileBytes(missing), "");
}

}  // namespace
}  // namespace engine
