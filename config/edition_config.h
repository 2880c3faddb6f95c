// The editions of one installation: section [ServerType] of updatecfg.ini,
// each edition with a directory of its own holding its client "Zelmoria.exe".
//
// Keys are read one at a time, when needed, from the file in the current
// directory (config/ini_file.h); only LastSelType and LastSel are written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace config {

constexpr char kEditionSection[] = "ServerType";
constexpr char kEditionClientProgram[] = "Zelmoria.exe";

constexpr size_t kEditionNameBytes = 128;
constexpr size_t kEditionDirBytes = 64;
// "%s/Zelmoria.exe" must fit kClientPathBytes, so a directory may have at most
// 50 bytes; a longer one (including one cut by the 64-byte read) is refused.
constexpr size_t kClientPathBytes = 64;
constexpr size_t kMaxEditionDirChars = kClientPathBytes - 1 - (sizeof "/Zelmoria.exe" - 1);
constexpr size_t kPageUrlBytes = 300;
// The page handed to the browser: at most 259 bytes; a longer one is not shown.
constexpr size_t kPageTargetBytes = 260;
// Entries read at most; later ones are not listed. A Count of millions would
// otherwise mean millions of file reads before the dialog shows.
constexpr int32_t kMaxEditions = 256;

constexpr char kDefaultEditionName[] = "配置错误";
// A reserved example address: a missing page key never points at a real site.
constexpr char kDefaultEditionPage[] = "http://www.example.com/";

// EditionKind: which list shows an entry (0: "免费区", list 1009; 1: list 1010).
constexpr int32_t kEditionKindFree = 0;
constexpr int32_t kEditionKindSecond = 1;

struct EditionEntry {
    int32_t Index = 0;                  // the number in its key names
    char Name[kEditionNameBytes] = {};  // ServerName%d, default "配置错误"
    int32_t Kind = 0;                   // ServerType%d; 0 and 1 are valid
    char Dir[kEditionDirBytes] = {};    // DirName%d; empty: the current directory
};

// [ServerType] Count, default 0.
int32_t ReadEditionCount();
EditionEntry ReadEditionEntry(int32_t index);

struct EditionChoice {
    int32_t LastSelType = 0;  // 0: list 1009, anything else: list 1010
    int32_t LastSel = 0;      // position in that list
};
EditionChoice ReadEditionChoice();
// Writes LastSelType as "0" or "1" and LastSel as decimal text.
void SaveEditionChoice(bool second_kind, int32_t position);

// "<dir>/Zelmoria.exe"; false (out empty) when dir is empty or longer than
// kMaxEditionDirChars.
bool FormClientPath(const char* dir, char (&out)[kClientPathBytes]);

// True when a file or a directory of that name exists; trailing slashes and
// backslashes are ignored.
bool PathPresent(const char* path);

// An entry is listed when its directory is empty (the current directory's
// edition) or something called Zelmoria.exe exists in it.
bool EditionPresent(const EditionEntry& entry);

// The page for the remembered position: url%d as it is when it begins with
// "http:" (case matters), otherwise "<current directory>\<value>", a page file
// beside the updater. False (out empty) when the target does not fit.
bool FormPageTarget(const char* url, char (&out)[kPageTargetBytes]);
void ReadPageUrl(int32_t position, char (&out)[kPageUrlBytes]);

}  // namespace config
