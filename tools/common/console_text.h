// Text between the tools and their surroundings: the manifest, the status
// records and pack names are code page 936 bytes; terminals and file names
// may use another encoding (UTF-8 on Linux, the console's code page on
// Windows).
#pragma once

#include <string>

namespace tools {

// Sets up the process's locale or console once, before any output.
void PrepareConsole();

// text (code page 936) as the console shows it: UTF-8 on POSIX (unless the
// locale is of the GBK family), and on Windows the bytes themselves for a
// code page 936 console or output that is not a console, converted for a
// console of another code page. Bytes that do not convert are shown as \xNN
// on POSIX and left as they are on Windows.
std::string ForConsole(const std::string& text);

// A relative path as the system's file functions give it (UTF-8 on POSIX,
// the ANSI code page on Windows) to the code page 936 bytes a manifest
// carries, and back. Separators are left as they are. False when the name
// has no form in the other encoding.
bool NativeToManifestName(const std::string& native, std::string* manifest);
bool ManifestToNativeName(const std::string& manifest, std::string* native);

// A code page 936 name (of a manifest or a pack archive) as a person works
// with it on this system: converted on POSIX too, unlike
// ManifestToNativeName, and with folders separated by the system's own
// separator. The separators are swapped after the conversion, where no
// character's second byte can be taken for one. False when the bytes are not
// code page 936 text or the name has no form on this system.
bool ManifestToLocalPath(const std::string& manifest, std::string* local);

}  // namespace tools
