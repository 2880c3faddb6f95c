/*
 * Checks the manifest text format: a "version = a.b.c" header, then one "name = Keyword(version,
 * size, done, crc)" line per entry. ParseManifest turns such text into a WorkList, and its
 * optional ManifestCheck names the first line that does not read. MergeRemote folds a remote list
 * into a pending work list, and LoadManifest and WriteManifest move lists to and from disk.
 * Expected rows are compared field by field in ExpectEntries, and written text is compared after
 * WithLineEnds adapts it to the platform's line end. File tests run in ManifestFileTest, which
 * gives each test its own file named after the test.
 */
#include "engine/manifest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "engine/version.h"
#include "platform/file_attributes.h"
#include "tests/support/file_helpers.h"

namespace engine {
namespace {

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// Text mode writes this line end.
#ifdef _WIN32
constexpr const char* kLineEnd = "\r\n";
#else
// Outside Windows, text mode writes the line feed as it is, so the expected text needs no change.
constexpr const char* kLineEnd = "\n";
#endif

// One entry as a test expects it. The name is a std::string so that long names such as kName255
// compare directly with the entry's character array.
struct Expected {
    ActionKind action;
    uint32_t version;
    int32_t size;
    int32_t done;
    std::string name;
    uint32_t crc;
};

// make_unique value-initializes the WorkList, so count and overflowed start cleared. Later code
// relies on this when it appends with count++ from zero.
std::unique_ptr<WorkList> NewList() { return std::make_unique<WorkList>(); }

void ExpectEntries(const WorkList& list, const std::vector<Expected>& expected) {
    // ASSERT_EQ leaves the helper when the counts differ, so entries beyond what was parsed are
    // never compared.
    ASSERT_EQ(list.count, static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const ManifestEntry& e = list.entries[i];
        EXPECT_EQ(e.action, expected[i].action);
        EXPECT_EQ(e.version, expected[i].version);
        EXPECT_EQ(e.size, expected[i].size);
        EXPECT_EQ(e.done, expected[i].done);
        EXPECT_EQ(std::string(e.name), expected[i].name);
        EXPECT_EQ(e.crc, expected[i].crc);
    }
}

ManifestEntry Entry(ActionKind action, uint32_t version, int32_t size, int32_t done,
                    const std::string& name, uint32_t crc) {
    // Value-initialization zeroes every field not set below. snprintf cuts the name to fit the
    // array and always terminates it.
    ManifestEntry e{};
    e.action = action;
    e.version = version;
    e.size = size;
    e.done = done;
    std::snprintf(e.name, sizeof e.name, "%s", name.c_str());
    e.crc = crc;
    return e;
}

// Lines with "\n" ends, as the text-mode writer puts them on this platform.
std::string WithLineEnds(const std::string& text) {
    std::string out;
    // Each "\n" becomes kLineEnd, so "a\nb" becomes "a\r\nb" on Windows and stays "a\nb"
    // elsewhere.
    for (char c : text) {
        if (c == '\n') {
            out += kLineEnd;
        } else {
            out += c;
        }
    }
    return out;
}

// 255 characters is the longest name that is kept; a name one longer makes its whole line skipped,
// never cut.
const std::string kName255(255, 'n');
const std::string kName256(256, 'n');

// Many cases start with "v" as a throwaway first line: without a header the first line is always
// consumed as one, so a real entry placed there would be lost, as the second Replace case shows.
TEST(ParseManifestTest, HeaderAndEntries) {
    struct Case {
        const char* label;
        std::string text;
        // result is false only when the parse stops early: on an unknown or miscased keyword, a
        // blank before the parenthesis, or a keyword longer than any in the table. Entries read
        // before the stop stay in the list. Unparseable lines are only skipped and keep the result
        // true.
        bool result;
        // The version is packed one byte per part with the first part highest, so 1.2.3 is
        // 0x010203. A part above 255 adds into its neighbour: 0.256.1 gives 256 << 8 + 1 =
        // 0x010001, and 0.300.0 gives 300 << 8 = 0x012C00.
        uint32_t version;
        std::vector<Expected> entries;
    } const cases[] = {
        {"empty text", "", true, 0, {}},
        {"header only", "version = 1.2.3", true, 0x010203, {}},
        {"header without blanks", "version=1.2.3\n", true, 0x010203, {}},
        {"partial header keeps missing parts 0", "version = 1.2\n", true, 0x010200, {}},
        {"header keyword is case-sensitive", "Version = 1.2.3\n", true, 0, {}},
        {"header part above 255 runs into its neighbour",
         "version = 0.256.1\n",
         true,
         0x010001,
         {}},
        {"full entry",
         "version = 1.2.3\ndata\\a.dat = Replace(1.2.3, 100, 40, 1a2b)\n",
         true,
         0x010203,
         {{ActionKind::Replace, 0x010203, 100, 40, "data\\a.dat", 0x1a2b}}},
        {"CR LF line ends",
         "version = 1.2.3\r\na = Merge(1.0.0, 5, 0, ff)\r\nb = Remove(1.0.1)\r\n",
         true,
         0x010203,
         {{ActionKind::Merge, 0x010000, 5, 0, "a", 0xff},
          {ActionKind::Remove, 0x010001, 0, 0, "b", 0}}},
        {"without a header the first line is consumed as one",
         "a = Replace(1.0.0, 1, 0, 0)\nb = Merge(1.0.1, 2, 0, 0)\n",
         true,
         0,
         {{ActionKind::Merge, 0x010001, 2, 0, "b", 0}}},
        {"entry ending after the version has size, done and crc 0",
         "v\nname = Replace(1.2.3)\n",
         true,
         0,
         {{ActionKind::Replace, 0x010203, 0, 0, "name", 0}}},
        {"missing trailing numbers stay 0",
         "v\na = Replace(1.2.3, 100)\nb = Replace(1.2.3, 100, 7)\n",
         true,
         0,
         {{ActionKind::Replace, 0x010203, 100, 0, "a", 0},
          {ActionKind::Replace, 0x010203, 100, 7, "b", 0}}},
        {"blank before the parenthesis ends the parse",
         "v\na = Replace(1.0.0)\nb = Replace (1.0.0)\nc = Replace(1.0.0)\n",
         false,
         0,
         {{ActionKind::Replace, 0x010000, 0, 0, "a", 0}}},
        {"unknown keyword ends the parse, earlier entries stay",
         "v\na = Replace(1.0.0)\nb = Frobnicate(1.0.0)\nc = Replace(1.0.0)\n",
         false,
         0,
         {{ActionKind::Replace, 0x010000, 0, 0, "a", 0}}},
        {"keywords are case-sensitive", "v\na = replace(1.0.0)\n", false, 0, {}},
        {"keyword longer than any in the table ends the parse",
         "v\na = ExecuteExitX(1.0.0)\nb = " + std::string(5000, 'K') + "(1.0.0)\n",
         false,
         0,
         {}},
        {"unparseable lines are skipped",
         "v\ngarbage\nx = Replace\nx = Replace(1.2)\n= Replace(1.2.3)\nx = (1.2.3)\nx "
         "Replace(1.2.3)\n"
         "ok = Execute(1.2.3, 1, 2, 3)\n",
         true,
         0,
         {{ActionKind::Execute, 0x010203, 1, 2, "ok", 3}}},
        {"blank lines and leading white space are skipped, nothing doubled",
         "v\n\n\n  \t a = Merge(1.0.0, 5, 0, a)\n\r\n\n",
         true,
         0,
         {{ActionKind::Merge, 0x010000, 5, 0, "a", 0xa}}},
        {"blanks around the equals sign are optional",
         "v\na=Replace(1.0.0)\nb   =   Replace(1.0.0)\n",
         true,
         0,
         {{ActionKind::Replace, 0x010000, 0, 0, "a", 0},
          {ActionKind::Replace, 0x010000, 0, 0, "b", 0}}},
        {"numbers: signs, hex in either case, 0x prefix",
         "v\na = Replace(1.0.0, -5, +6, DEADBEEF)\nb = Replace(1.0.0, 0, 0, 0x1f)\n"
         "c = Replace(1.0.0, 0, 0, ffffffff)\n",
         true,
         0,
         {{ActionKind::Replace, 0x010000, -5, 6, "a", 0xdeadbeef},
          {ActionKind::Replace, 0x010000, 0, 0, "b", 0x1f},
          {ActionKind::Replace, 0x010000, 0, 0, "c", 0xffffffff}}},
        {"version part above 255 runs into its neighbour",
         "v\na = Replace(0.300.0)\n",
         true,
         0,
         {{ActionKind::Replace, 0x012C00, 0, 0, "a", 0}}},
        {"name of 255 characters is kept, 256 is skipped, never cut",
         "v\n" + kName256 + " = Replace(1.0.0)\n" + kName255 + " = Replace(1.0.1)\n",
         true,
         0,
         {{ActionKind::Replace, 0x010001, 0, 0, kName255, 0}}},
        {"fields never reach into the next line",
         "v\na\n= Replace(1.0.0)\nb = Replace\n(1.0.0)\n",
         true,
         0,
         {}},
        {"a line feed at the very start belongs to the header line",
         "\na = Replace(1.0.0)\n",
         true,
         0,
         {}},
        {"text ends at a NUL",
         std::string("v\na = Replace(1.0.0)\n\0b = Replace(1.0.0)\n", 40),
         true,
         0,
         {{ActionKind::Replace, 0x010000, 0, 0, "a", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto list = NewList();
        // The length is passed explicitly so the NUL case can carry bytes after the NUL; the parse
        // must still end at the NUL.
        EXPECT_EQ(ParseManifest(c.text.data(), c.text.size(), list.get()), c.result);
        EXPECT_EQ(list->version, c.version);
        // None of these texts fills the list, so overflowed must stay false in every case.
        EXPECT_FALSE(list->overflowed);
        ExpectEntries(*list, c.entries);
    }
}

// Whether a text reads whole decides whether an update run takes it at all.
TEST(ParseManifestTest, CheckFindsTheFirstLineThatDoesNotRead) {
    struct Case {
        const char* label;
        std::string text;
        ManifestFault fault;
        int32_t line;
        std::string line_text;
    } const cases[] = {
        {"header and entries", "version = 1.2.3\na = Replace(1.0.0, 5, 0, ff)\n",
         ManifestFault::None, 0, ""},
        {"CR LF, blank lines, short entries, blanks at the ends",
         "version = 1.2.3 \r\n\r\n  a = Replace(1.0.0)\r\nb = Merge(1.0.0, 5) \r\n \t\n",
         ManifestFault::None, 0, ""},
        {"byte-order mark before the header", "\xEF\xBB\xBFversion = 1.2.3\na = Remove(1.0.0)\n",
         ManifestFault::None, 0, ""},
        {"empty text", "", ManifestFault::NoHeader, 1, ""},
        {"no header", "a = Replace(1.0.0)\n", ManifestFault::NoHeader, 1, "a = Replace(1.0.0)"},
        {"partial header", "version = 1.2\n", ManifestFault::NoHeader, 1, "version = 1.2"},
        {"an HTML page", "<html><body>Moved</body></html>\n", ManifestFault::NoHeader, 1,
         "<html><body>Moved</body></html>"},
        {"a typo in a keyword", "version = 1.0.2\na = Replace(1.0.2)\nb = Replce(1.0.2, 1, 0, 0)\n",
         ManifestFault::UnknownKeyword, 3, "b = Replce(1.0.2, 1, 0, 0)"},
        {"a line that is no entry", "version = 1.0.2\n\ngarbage\r\na = Replace(1.0.2)\n",
         ManifestFault::UnreadableLine, 3, "garbage"},
        {"an entry cut short", "version = 1.0.2\na = Replace(1.0.2, 100, 0, 1a\n",
         ManifestFault::UnreadableLine, 2, "a = Replace(1.0.2, 100, 0, 1a"},
        {"an entry with more after it", "version = 1.0.2\na = Replace(1.0.2) x\n",
         ManifestFault::UnreadableLine, 2, "a = Replace(1.0.2) x"},
        {"a name too long", "version = 1.0.2\n" + kName256 + " = Replace(1.0.0)\n",
         ManifestFault::UnreadableLine, 2, (kName256 + " = Replace(1.0.0)").substr(0, 95)},
        {"the first fault counts", "v\nx\nb = Replce(1.0.0)\n", ManifestFault::NoHeader, 1, "v"},
    };
    // The check is stricter than the parse. "v" passes as a header line in ParseManifest but is
    // reported here as NoHeader, and so are a partial header and an HTML page. A leading
    // byte-order mark and blanks at the ends of lines are accepted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto list = NewList();
        ManifestCheck check;
        // The return value is not examined here; only the fault, line and text in the check are.
        ParseManifest(c.text.data(), c.text.size(), list.get(), &check);
        EXPECT_EQ(check.fault, c.fault);
        EXPECT_EQ(check.line, c.line);
        // The check's text holds the faulty line without its CR or LF. A long line is kept only to
        // its first 95 characters, as the name-too-long case shows.
        EXPECT_EQ(std::string(check.text), c.line_text);
    }
    // The byte-order mark does not hide the header.
    auto list = NewList();
    // The two-argument form takes a NUL-terminated text.
    EXPECT_TRUE(ParseManifest("\xEF\xBB\xBFversion = 1.2.3\n", list.get()));
    EXPECT_EQ(list->version, 0x010203u);
}

TEST(ParseManifestTest, EveryKeywordHasItsNumber) {
    // The keywords are listed in the order of their numbers, so the array index must equal the
    // parsed ActionKind value, from Complete at 0 to DownLoad at 8.
    const char* keywords[] = {"Complete", "ExecuteExit", "ReplaceSelf", "Execute", "Replace",
                              "Merge",    "CheckCRC",    "Remove",      "DownLoad"};
    for (int32_t i = 0; i < kActionKindCount; ++i) {
        SCOPED_TRACE(keywords[i]);
        std::string text =
            std::string("version = 1.0.0\nx = ") + keywords[i] + "(1.0.0, 1, 4, 0)\n";
        auto list = NewList();
        EXPECT_TRUE(ParseManifest(text.c_str(), list.get()));
        ASSERT_EQ(list->count, 1);
        EXPECT_EQ(static_cast<int32_t>(list->entries[0].action), i);
        EXPECT_STREQ(ActionKeyword(i), keywords[i]);
    }
    // ActionKeyword gives nullptr for numbers outside 0 to kActionKindCount - 1.
    EXPECT_EQ(ActionKeyword(-1), nullptr);
    EXPECT_EQ(ActionKeyword(kActionKindCount), nullptr);
}

// ActionFromNumber writes the action only on success: after the two failing calls the action still
// holds Replace from the call with 4.
TEST(ActionFromNumberTest, AcceptsOnlyTheTable) {
    ActionKind action = ActionKind::Complete;
    EXPECT_TRUE(ActionFromNumber(4, &action));
    EXPECT_EQ(action, ActionKind::Replace);
    EXPECT_FALSE(ActionFromNumber(9, &action));
    EXPECT_FALSE(ActionFromNumber(-1, &action));
    EXPECT_EQ(action, ActionKind::Replace);
}

// Each line names a distinct file f0, f1, ..., so the last entry kept can be told apart from the
// others.
std::string EntryLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "f" + std::to_string(i) + " = Replace(1.0.0, 1, 0, 0)\n";
    return text;
}

// A list filled exactly to kMaxEntries is not marked. One more entry is dropped and sets
// overflowed, while the first kMaxEntries entries stay in their order.
TEST(ParseManifestTest, FullListKeepsTheFirstEntriesAndSaysSo) {
    auto list = NewList();
    std::string text = "version = 1.0.0\n" + EntryLines(kMaxEntries);
    EXPECT_TRUE(ParseManifest(text.data(), text.size(), list.get()));
    EXPECT_EQ(list->count, kMaxEntries);
    EXPECT_FALSE(list->overflowed);

    text += "extra = Replace(1.0.0)\n";
    EXPECT_TRUE(ParseManifest(text.data(), text.size(), list.get()));
    EXPECT_EQ(list->count, kMaxEntries);
    EXPECT_TRUE(list->overflowed);
    EXPECT_STREQ(list->entries[kMaxEntries - 1].name,
                 ("f" + std::to_string(kMaxEntries - 1)).c_str());

    // A fresh parse starts with a clear mark.
    EXPECT_TRUE(ParseManifest("version = 1.0.0\n", list.get()));
    EXPECT_FALSE(list->overflowed);
}

// A text longer than the limit, whose limit falls inside the line of "cut":
// a few entries between long lines that are skipped as unparseable.
std::string OverlongText() {
    // The text is filled with entry lines, each followed by a 9999-character filler line that is
    // skipped as unparseable.
    std::string text = "version = 1.0.0\n";
    const std::string filler = std::string(9999, '#') + "\n";
    while (text.size() < kMaxManifestFileBytes - 20)
        text += "a = Replace(1.0.0, 1, 0, 0)\n" + filler;
    // Cutting the text to 20 bytes short of the limit may end it inside a line. The "cut" line is
    // then added after a fresh line feed, so the limit falls inside the "cut" line.
    text.resize(kMaxManifestFileBytes - 20);
    text += "\ncut = Replace(1.0.0, 1, 0, 12345678)\n";
    return text;
}

TEST(ParseManifestTest, OverlongTextKeepsOnlyWholeLinesAndSaysSo) {
    std::string text = OverlongText();
    ASSERT_GT(text.size(), kMaxManifestFileBytes);
    // Both the length form and the NUL-terminated form must stop at the limit. They must drop the
    // partial "cut" line, mark the list overflowed, and keep an "a" entry as the last one.
    for (bool terminated : {false, true}) {
        SCOPED_TRACE(terminated);
        auto list = NewList();
        bool result = terminated ? ParseManifest(text.c_str(), list.get())
                                 : ParseManifest(text.data(), text.size(), list.get());
        EXPECT_TRUE(result);
        EXPECT_TRUE(list->overflowed);
        ASSERT_GT(list->count, 0);
        EXPECT_STREQ(list->entries[list->count - 1].name, "a");
    }
}

// work_version is the installed version. work holds the pending entries and remote holds the
// server's list.
struct MergeCase {
    const char* label;
    uint32_t work_version;
    std::vector<ManifestEntry> work;
    std::vector<ManifestEntry> remote;
    std::vector<Expected> expected;
};

// A remote entry matches a pending entry only when both the action and the name, byte for byte,
// are the same. On a match, equal nonzero CRCs take only the version and keep the progress;
// otherwise every remote field is copied, including done. Unmatched remote entries are appended in
// order, after the pending ones, when their version is above work_version (compared unsigned) or
// when they are CheckCRC entries.
TEST(MergeRemoteTest, Rules) {
    const uint32_t v100 = PackVersion(1, 0, 0), v101 = PackVersion(1, 0, 1),
                   v110 = PackVersion(1, 1, 0);
    const MergeCase cases[] = {
        {"different crc: the pending entry takes every remote field",
         v100,
         {Entry(ActionKind::Replace, v100, 50, 30, "a", 0x11)},
         {Entry(ActionKind::Replace, v101, 60, 0, "a", 0x22)},
         {{ActionKind::Replace, v101, 60, 0, "a", 0x22}}},
        {"equal crc: only the version changes, the progress stays",
         v100,
         {Entry(ActionKind::Replace, v100, 50, 30, "a", 0x11)},
         {Entry(ActionKind::Replace, v101, 99, 0, "a", 0x11)},
         {{ActionKind::Replace, v101, 50, 30, "a", 0x11}}},
        {"equal crcs of 0 prove nothing: the pending entry takes every remote field",
         v100,
         {Entry(ActionKind::Replace, v100, 50, 30, "a", 0)},
         {Entry(ActionKind::Replace, v101, 60, 0, "a", 0)},
         {{ActionKind::Replace, v101, 60, 0, "a", 0}}},
        {"a matched remote entry is not appended again",
         v100,
         {Entry(ActionKind::Merge, v101, 5, 1, "p.pak", 7)},
         {Entry(ActionKind::Merge, v110, 5, 0, "p.pak", 7)},
         {{ActionKind::Merge, v110, 5, 1, "p.pak", 7}}},
        {"same name with another action does not match",
         v100,
         {Entry(ActionKind::Replace, v100, 5, 1, "a", 7)},
         {Entry(ActionKind::Merge, v101, 5, 0, "a", 7)},
         {{ActionKind::Replace, v100, 5, 1, "a", 7}, {ActionKind::Merge, v101, 5, 0, "a", 7}}},
        {"names compare byte for byte",
         v101,
         {Entry(ActionKind::Replace, v100, 5, 1, "A", 7)},
         {Entry(ActionKind::Replace, v100, 5, 0, "a", 7)},
         {{ActionKind::Replace, v100, 5, 1, "A", 7}}},
        {"only remote entries newer than the installed version are appended, in order",
         v101,
         {},
         {Entry(ActionKind::Replace, v100, 1, 0, "older", 0),
          Entry(ActionKind::Replace, v101, 1, 0, "same", 0),
          Entry(ActionKind::Replace, v110, 1, 0, "newer", 0),
          Entry(ActionKind::Remove, v110, 0, 0, "gone", 0)},
         {{ActionKind::Replace, v110, 1, 0, "newer", 0},
          {ActionKind::Remove, v110, 0, 0, "gone", 0}}},
        {"versions compare unsigned",
         v101,
         {},
         {Entry(ActionKind::Replace, 0x80000000u, 1, 0, "high", 0)},
         {{ActionKind::Replace, 0x80000000u, 1, 0, "high", 0}}},
        {"CheckCRC entries are appended whatever their version",
         v110,
         {},
         {Entry(ActionKind::CheckCRC, v100, 9, 4, "exe", 0x33)},
         {{ActionKind::CheckCRC, v100, 9, 4, "exe", 0x33}}},
        {"a pending CheckCRC entry absorbs its remote twin",
         v110,
         {Entry(ActionKind::CheckCRC, v100, 9, 4, "exe", 0x33)},
         {Entry(ActionKind::CheckCRC, v100, 9, 4, "exe", 0x33)},
         {{ActionKind::CheckCRC, v100, 9, 4, "exe", 0x33}}},
        {"pending entries first, then the appended ones",
         v100,
         {Entry(ActionKind::Replace, v100, 1, 0, "stale", 0)},
         {Entry(ActionKind::Replace, v101, 2, 0, "new", 0)},
         {{ActionKind::Replace, v100, 1, 0, "stale", 0},
          {ActionKind::Replace, v101, 2, 0, "new", 0}}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto work = NewList();
        auto remote = NewList();
        work->version = c.work_version;
        // Both lists start zeroed from NewList, so these appends fill them from index 0.
        for (const ManifestEntry& e : c.work) work->entries[work->count++] = e;
        for (const ManifestEntry& e : c.remote) remote->entries[remote->count++] = e;
        MergeRemote(work.get(), remote.get());
        // MergeRemote leaves the list version as it was; the caller sets the new one.
        EXPECT_EQ(work->version, c.work_version);  // the caller sets the new one
        EXPECT_FALSE(work->overflowed);
        ExpectEntries(*work, c.expected);
    }
}

// With one slot free, the first merge fills the list exactly and does not mark it.
TEST(MergeRemoteTest, EntriesThatDoNotFitMarkTheList) {
    auto work = NewList();
    auto remote = NewList();
    work->count = kMaxEntries - 1;
    for (int32_t i = 0; i < work->count; ++i)
        work->entries[i] = Entry(ActionKind::Replace, 1, 1, 0, "w", 0);
    remote->entries[remote->count++] = Entry(ActionKind::Replace, 2, 1, 0, "fits", 0);
    MergeRemote(work.get(), remote.get());
    EXPECT_EQ(work->count, kMaxEntries);
    EXPECT_FALSE(work->overflowed);

    remote->count = 0;
    // A CheckCRC entry is appended whatever its version, so this one needs a slot. The list is
    // full, so it is left out and overflowed is set instead.
    remote->entries[remote->count++] = Entry(ActionKind::CheckCRC, 0, 1, 4, "left out", 0);
    MergeRemote(work.get(), remote.get());
    EXPECT_EQ(work->count, kMaxEntries);
    EXPECT_TRUE(work->overflowed);
}

// An overflowed remote list marks the work list even when there is nothing to merge.
TEST(MergeRemoteTest, AnIncompleteRemoteListMarksTheWorkList) {
    auto work = NewList();
    auto remote = NewList();
    remote->overflowed = true;
    MergeRemote(work.get(), remote.get());
    EXPECT_TRUE(work->overflowed);
}

class ManifestFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's own name is part of the file name, so every test in this fixture uses a
        // different file in the current folder.
        path_ = std::string("manifest_test_") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
        // Removes a file left behind by an earlier run, so every test starts without one.
        std::remove(path_.c_str());
    }
    void TearDown() override {
        // Clears read-only first, so a file left read-only by WriteReplacesAReadOnlyFile can still
        // be removed.
        platform::SetNormalAttributes(path_.c_str());
        std::remove(path_.c_str());
    }
    const char* path() const { return path_.c_str(); }

    std::string path_;
};

// A missing file makes LoadManifest return false and leaves the version and entries untouched.
TEST_F(ManifestFileTest, LoadMissingFileLeavesTheList) {
    auto list = NewList();
    list->count = 1;
    list->version = 7;
    list->entries[0] = Entry(ActionKind::Replace, 1, 2, 3, "keep", 4);
    EXPECT_FALSE(LoadManifest(path(), list.get()));
    EXPECT_EQ(list->version, 7u);
    ExpectEntries(*list, {{ActionKind::Replace, 1, 2, 3, "keep", 4}});
}

TEST_F(ManifestFileTest, LoadReadsEitherLineEnd) {
    for (const char* eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol[0] == '\r' ? "CR LF" : "LF");
        ASSERT_TRUE(WriteFileBytes(path(), std::string("version = 2.0.1") + eol +
                                               "a\\b.pak = Merge(2.0.1, 10, 3, beef)" + eol +
                                               "c = CheckCRC(1.0.0, 5, 4, 1)" + eol));
        auto list = NewList();
        EXPECT_TRUE(LoadManifest(path(), list.get()));
        EXPECT_EQ(list->version, 0x020001u);
        ExpectEntries(*list, {{ActionKind::Merge, 0x020001, 10, 3, "a\\b.pak", 0xbeef},
                              {ActionKind::CheckCRC, 0x010000, 5, 4, "c", 1}});
    }
}

// A parse stopped by an unknown keyword makes LoadManifest return false, but the entry read before
// the stop stays in the list.
TEST_F(ManifestFileTest, LoadReportsAStoppedParse) {
    ASSERT_TRUE(WriteFileBytes(path(), "version = 1.0.0\na = Replace(1.0.0)\nb = Bogus(1.0.0)\n"));
    auto list = NewList();
    EXPECT_FALSE(LoadManifest(path(), list.get()));
    EXPECT_EQ(list->count, 1);
}

// An overlong file still loads with true, but the list is marked overflowed, just as when the same
// text is parsed in memory.
TEST_F(ManifestFileTest, LoadOfAnOverlongFileSaysEntriesWereLeftOut) {
    ASSERT_TRUE(WriteFileBytes(path(), OverlongText()));
    auto list = NewList();
    EXPECT_TRUE(LoadManifest(path(), list.get()));
    EXPECT_TRUE(list->overflowed);
    ASSERT_GT(list->count, 0);
    EXPECT_STREQ(list->entries[list->count - 1].name, "a");
}

// Every entry line is written with all four numbers, and the crc is written as lowercase hex
// without a prefix.
TEST_F(ManifestFileTest, WriteGivesTheDocumentedFormat) {
    auto list = NewList();
    list->version = PackVersion(1, 2, 3);
    list->entries[list->count++] =
        Entry(ActionKind::Replace, PackVersion(1, 2, 3), 100, 40, "data\\a.dat", 0x1a2b);
    EXPECT_TRUE(WriteManifest(*list, path()));
    EXPECT_EQ(ReadFileBytes(path()),
              WithLineEnds("version = 1.2.3\ndata\\a.dat = Replace(1.2.3, 100, 40, 1a2b)\n"));
}

TEST_F(ManifestFileTest, WriteMasksVersionsAndFormatsNumbers) {
    auto list = NewList();
    // Each part of a written version is one byte: 0x012C03 prints as 1.44.3, because 0x2C is 44.
    list->version = PackVersion(1, 300, 3);  // 0x012C03: 300 runs into the first part
    // 0xAB01FF02 prints as 1.255.2, because the top byte is dropped. Sizes print as signed decimal
    // across the full int32 range.
    list->entries[list->count++] = Entry(ActionKind::Merge, 0xAB01FF02u, -1, 0, "a", 0);
    list->entries[list->count++] =
        Entry(ActionKind::CheckCRC, 0, 2147483647, 4, "b/c", 0xDEADBEEFu);
    list->entries[list->count++] =
        Entry(ActionKind::DownLoad, 0, -2147483647 - 1, 0, "http://x/", 0xF);
    EXPECT_TRUE(WriteManifest(*list, path()));
    EXPECT_EQ(ReadFileBytes(path()),
              WithLineEnds("version = 1.44.3\n"
                           "a = Merge(1.255.2, -1, 0, 0)\n"
                           "b/c = CheckCRC(0.0.0, 2147483647, 4, deadbeef)\n"
                           "http://x/ = DownLoad(0.0.0, -2147483648, 0, f)\n"));
}

// Complete entries and action numbers outside the table are not written. The header is still
// written, with version 0.0.0.
TEST_F(ManifestFileTest, WriteLeavesOutCompleteAndUnknownActions) {
    auto list = NewList();
    list->entries[list->count++] = Entry(ActionKind::Complete, 0, 1, 1, "done", 0);
    list->entries[list->count++] = Entry(static_cast<ActionKind>(9), 0, 1, 1, "bad", 0);
    list->entries[list->count++] = Entry(static_cast<ActionKind>(-1), 0, 1, 1, "bad", 0);
    list->entries[list->count++] = Entry(ActionKind::Remove, 0, 0, 0, "old", 0);
    EXPECT_TRUE(WriteManifest(*list, path()));
    EXPECT_EQ(ReadFileBytes(path()),
              WithLineEnds("version = 0.0.0\nold = Remove(0.0.0, 0, 0, 0)\n"));
}

TEST_F(ManifestFileTest, WriteThenLoadGivesTheSameList) {
    auto list = NewList();
    list->version = PackVersion(3, 4, 5);
    // One entry for each action except Complete, at 0, because Complete is never written and could
    // not read back.
    for (int32_t action = 1; action < kActionKindCount; ++action) {
        list->entries[list->count++] =
            Entry(static_cast<ActionKind>(action), PackVersion(1, 2, action), action * 1000, action,
                  "dir\\sub/file" + std::to_string(action), 0x80000000u + action);
    }
    // A 255-character name and an all-ones crc must also survive the round trip.
    list->entries[list->count++] = Entry(ActionKind::Replace, 0, 1, 0, kName255, 0xffffffffu);
    EXPECT_TRUE(WriteManifest(*list, path()));

    auto loaded = NewList();
    EXPECT_TRUE(LoadManifest(path(), loaded.get()));
    EXPECT_EQ(loaded->version, list->version);
    ASSERT_EQ(loaded->count, list->count);
    for (int32_t i = 0; i < list->count; ++i) {
        SCOPED_TRACE(i);
        const ManifestEntry& a = list->entries[i];
        const ManifestEntry& b = loaded->entries[i];
        EXPECT_EQ(a.action, b.action);
        EXPECT_EQ(a.version, b.version);
        EXPECT_EQ(a.size, b.size);
        EXPECT_EQ(a.done, b.done);
        EXPECT_STREQ(a.name, b.name);
        EXPECT_EQ(a.crc, b.crc);
    }
}

TEST_F(ManifestFileTest, AFullListAtItsWidestReadsBackWhole) {
    // Far beyond the remote manifest's 100 KB: the local manifest outgrows it
    // and must still load without entries left out.
    auto list = NewList();
    list->version = 0xFFFFFFFFu;
    for (int32_t i = 0; i < kMaxEntries; ++i) {
        // The index prefix keeps the names distinct after they are cut to 255 characters.
        std::string name = std::to_string(i) + std::string(255, 'w');
        // The widest values in every field make each line as long as it can be.
        list->entries[list->count++] = Entry(ActionKind::ExecuteExit, 0xFFFFFFFFu, -2147483647 - 1,
                                             -2147483647 - 1, name.substr(0, 255), 0xFFFFFFFFu);
    }
    ASSERT_TRUE(WriteManifest(*list, path()));
    // The written file must be larger than kMaxManifestBytes yet no larger than
    // kMaxManifestFileBytes, the limit that loading reads up to.
    EXPECT_GT(ReadFileBytes(path()).size(), kMaxManifestBytes);
    EXPECT_LE(ReadFileBytes(path()).size(), kMaxManifestFileBytes);
    auto loaded = NewList();
    EXPECT_TRUE(LoadManifest(path(), loaded.get()));
    EXPECT_FALSE(loaded->overflowed);
    ASSERT_EQ(loaded->count, kMaxEntries);
    EXPECT_STREQ(loaded->entries[kMaxEntries - 1].name, list->entries[kMaxEntries - 1].name);
}

// WriteManifest must replace a read-only file and leave the new file writable.
TEST_F(ManifestFileTest, WriteReplacesAReadOnlyFile) {
    ASSERT_TRUE(WriteFileBytes(path(), "old contents\n"));
    // The C library's chmod sets the read-only attribute on Windows as well.
    ASSERT_EQ(chmod(path(), S_IRUSR), 0);
    ASSERT_TRUE(platform::IsReadOnly(path()));
    EXPECT_TRUE(WriteManifest(*NewList(), path()));
    EXPECT_FALSE(platform::IsReadOnly(path()));
    EXPECT_EQ(ReadFileBytes(path()), WithLineEnds("version = 0.0.0\n"));
}

TEST_F(ManifestFileTest, WriteFailsWhenTheFileCannotBeOpened) {
    // The folder does not exist, so the file cannot be opened and WriteManifest must return false.
    EXPECT_FALSE(WriteManifest(*NewList(), "no_such_folder_for_manifest_test/version.ini"));
}

}  // namespace
}  // namespace engine
