// Text between the tools and their surroundings: the manifest, the status
// records and pack names are code page 936 bytes; terminals and file names
// may use another encoding (UTF-8 on Linux, the console's code page on
// Windows).
#pragma once

#include <string>

namespace tools {

// Sets up the process's locale or console once, before any output.
void PrepareConsole();

// text (code page 936) as the terminal shows it: converted to UTF-8 when the
// terminal takes UTF-8, the bytes themselves otherwise. Bytes that do not
// convert are shown as \xNN.
std::string ForConsole(const std::string& text);

// A relative path as the system's file functions give it (UTF-8 on POSIX,
// the ANSI code page on Windows) to the code page 936 bytes a manifest
// carries, and back. Separators are left as they are. False when the name
// has no form in the other encoding.
bool NativeToManifestName(const std::string& native, std::string* manifest);
bool ManifestToNativeName(const std::string& manifest, std::string* native);

}  // namespace tools
