// Archive names are code page 936 bytes; file names and terminals may not be.
#pragma once

#include <string>

namespace pak {

// Converts code page 936 text to UTF-8; false for bytes that are not 936.
bool Cp936ToUtf8(const std::string& cp936, std::string* utf8);

// A relative file path as the system gives it (UTF-8 on POSIX, the ANSI
// code page on Windows; folders separated by '/') to an archive name (code
// page 936, folders separated by '\\'), and back (with the system's own
// separator). False when the name has no form in the other encoding.
bool NativeToArchiveName(const std::string& native, std::string* archive);
bool ArchiveToNativeName(const std::string& archive, std::string* native);

// Sets up the process's locale or console once, before any output.
void PrepareConsole();

// text (code page 936) as the terminal shows it: converted when the terminal
// takes UTF-8, the bytes themselves otherwise. Bytes that do not convert are
// shown as \xNN.
std::string ForConsole(const std::string& text);

}  // namespace pak
