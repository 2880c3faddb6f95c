// Entry names from the server: which may become paths or script text.
#include "engine/entry_name.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One row of the table: a name and the expected answer of each check. The rows show a name can
// pass the path check yet be refused as script text.
struct NameCase {
    const char* name;
    bool path_ok;    // IsSafeRelativeName
    bool script_ok;  // IsSafeScriptName
};

// The last block of rows holds names the path check accepts but the script check refuses. Quote,
// ampersand, pipe, angle brackets, caret and percent all pass as path characters here. Control
// characters, absolute, UNC and drive forms, stream colons and any ".." component fail both
// checks, while dots inside a component pass.
const NameCase kNames[] = {
    {"a.dat", true, true},
    {"data\\a.dat", true, true},
    {"data/sub/a.pak", true, true},
    {"..data\\a..b", true, true},  // dots inside a component are fine
    {"dir.\\x", true, true},
    {"update.wz", true, true},
    {"", false, false},
    {"\\windows\\system32\\x.dll", false, false},  // absolute
    {"/etc/passwd", false, false},
    {"\\\\host\\share\\x", false, false},  // UNC
    {"C:\\x.exe", false, false},           // drive
    {"c:x.exe", false, false},             // drive-relative
    {"a.dat:stream", false, false},        // alternate data stream
    {"..", false, false},
    {"..\\x.dll", false, false},
    {"../x.dll", false, false},
    {"data\\..\\..\\x", false, false},
    {"data/..", false, false},
    {"a\tb", false, false},  // control character
    {"a\"b.exe", true, false},
    {"a&calc.exe", true, false},
    {"a|b.exe", true, false},
    {"a<b.exe", true, false},
    {"a>b.exe", true, false},
    {"a^b.exe", true, false},
    {"%COMSPEC%.exe", true, false},
};

// Streaming the name into each expectation makes a failure report which row broke.
TEST(EntryNameTest, PathAndScriptChecks) {
    for (const NameCase& c : kNames) {
        EXPECT_EQ(engine::IsSafeRelativeName(c.name), c.path_ok) << c.name;
        EXPECT_EQ(engine::IsSafeScriptName(c.name), c.script_ok) << c.name;
    }
}

// Builds an entry from an action and a name. The entry starts value-initialized and strncpy copies
// at most sizeof(name) - 1 bytes, so the last byte stays zero and the name is terminated even when
// it is cut.
engine::ManifestEntry Entry(engine::ActionKind action, const char* name) {
    engine::ManifestEntry entry{};
    entry.action = action;
    std::strncpy(entry.name, name, sizeof(entry.name) - 1);
    return entry;
}

TEST(EntryNameTest, EachActionUsesItsCheck) {
    using engine::ActionKind;
    // A DownLoad entry names a web page: never a path, so never refused.
    EXPECT_TRUE(
        engine::IsEntryNameAccepted(Entry(ActionKind::DownLoad, "http://a.example/x?a=1&b=2")));
    // Replace accepts "a&b.dat" while ReplaceSelf refuses "a&b.wz", so ReplaceSelf names must also
    // pass the script check, not only the path check.
    EXPECT_TRUE(engine::IsEntryNameAccepted(Entry(ActionKind::Replace, "a&b.dat")));
    EXPECT_FALSE(engine::IsEntryNameAccepted(Entry(ActionKind::ReplaceSelf, "a&b.wz")));
    EXPECT_TRUE(engine::IsEntryNameAccepted(Entry(ActionKind::ReplaceSelf, "update.wz")));
    const ActionKind path_actions[] = {ActionKind::ExecuteExit, ActionKind::Execute,
                                       ActionKind::Replace,     ActionKind::Merge,
                                       ActionKind::CheckCRC,    ActionKind::Remove};
    // Every action in the list refuses both a parent-relative name and a drive-rooted name. The
    // action number is streamed so a failure tells which action let the name through.
    for (ActionKind action : path_actions) {
        EXPECT_FALSE(engine::IsEntryNameAccepted(Entry(action, "..\\x"))) << int(action);
        EXPECT_FALSE(engine::IsEntryNameAccepted(Entry(action, "C:\\x"))) << int(action);
    }
}

}  // namespace
