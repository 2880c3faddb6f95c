// [ServerType] of updatecfg.ini and the presence test of an edition's client.
#include "config/edition_config.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "config/ini_file.h"

namespace config {

namespace {

// Key names are "ServerName%d" and the like with a 32-bit number.
constexpr size_t kKeyBytes = 32;

int32_t ReadInt(const char* key, int32_t default_value) {
    return ReadConfigInt(kUpdateConfigFile, kEditionSection, key, default_value);
}

// format takes one %d; even "ServerName-2147483648" (21 characters) fits the 32-byte key.
void ReadNumberedString(const char* format, int32_t number, const char* default_value, char* out,
                        size_t out_bytes) {
    char key[kKeyBytes];
    std::snprintf(key, sizeof key, format, static_cast<int>(number));
    ReadConfigString(kUpdateConfigFile, kEditionSection, key, default_value, out, out_bytes);
}

}  // namespace

int32_t ReadEditionCount() { return ReadInt("Count", 0); }

EditionEntry ReadEditionEntry(int32_t index) {
    EditionEntry entry;
    entry.Index = index;
    // A missing name shows kDefaultEditionName; a missing DirName leaves Dir empty, which means
    // the current directory.
    ReadNumberedString("ServerName%d", index, kDefaultEditionName, entry.Name, sizeof entry.Name);
    char key[kKeyBytes];
    std::snprintf(key, sizeof key, "ServerType%d", static_cast<int>(index));
    // Kind is kept as read; values other than 0 and 1 are not checked here.
    entry.Kind = ReadInt(key, 0);
    ReadNumberedString("DirName%d", index, "", entry.Dir, sizeof entry.Dir);
    return entry;
}

EditionChoice ReadEditionChoice() {
    EditionChoice choice;
    choice.LastSelType = ReadInt("LastSelType", 0);
    choice.LastSel = ReadInt("LastSel", 0);
    return choice;
}

void SaveEditionChoice(bool second_kind, int32_t position) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(position));
    // The two writes are independent and their results are ignored, so one key may be saved
    // without the other.
    WriteConfigString(kUpdateConfigFile, kEditionSection, "LastSelType", second_kind ? "1" : "0");
    WriteConfigString(kUpdateConfigFile, kEditionSection, "LastSel", text);
}

bool FormClientPath(const char* dir, char (&out)[kClientPathBytes]) {
    out[0] = '\0';
    const size_t length = std::strlen(dir);
    // kMaxEditionDirChars is 64 - 1 - 13 = 50: a 50-character dir gives 63 characters plus the
    // terminator, exactly 64 bytes. A Dir read to its full 63 characters is refused.
    if (length == 0 || length > kMaxEditionDirChars) return false;
    std::snprintf(out, sizeof out, "%s/%s", dir, kEditionClientProgram);
    return true;
}

bool PathPresent(const char* path) {
    char trimmed[MAX_PATH];
    const size_t length = std::strlen(path);
    // Paths of MAX_PATH bytes or more are not looked up and count as absent.
    if (length == 0 || length >= sizeof trimmed) return false;
    std::memcpy(trimmed, path, length + 1);
    size_t end = length;
    while (end > 1 && (trimmed[end - 1] == '/' || trimmed[end - 1] == '\\')) trimmed[--end] = '\0';
    return GetFileAttributesA(trimmed) != INVALID_FILE_ATTRIBUTES;
}

bool EditionPresent(const EditionEntry& entry) {
    // The current directory's edition is listed without any check.
    if (entry.Dir[0] == '\0') return true;
    char client[kClientPathBytes];
    return FormClientPath(entry.Dir, client) && PathPresent(client);
}

bool FormPageTarget(const char* url, char (&out)[kPageTargetBytes]) {
    // Only values not starting with "http:" are joined with the current directory.
    if (std::strncmp(url, "http:", 5) != 0) return FormCurrentDirPath(url, out, sizeof out);
    const int written = std::snprintf(out, sizeof out, "%s", url);
    // A URL of 260 bytes or more gives an empty target and false instead of a cut one.
    if (written < 0 || static_cast<size_t>(written) >= sizeof out) {
        out[0] = '\0';
        return false;
    }
    return true;
}

void ReadPageUrl(int32_t position, char (&out)[kPageUrlBytes]) {
    // The position is the number in the key name; a missing key gives kDefaultEditionPage.
    ReadNumberedString("url%d", position, kDefaultEditionPage, out, sizeof out);
}

}  // namespace config
