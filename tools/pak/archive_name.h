// File names below a folder to the names a pack archive stores.
#pragma once

#include <string>

namespace pak {

// A relative path as the system's file functions give it (folders separated
// by '/') to an archive name: code page 936, folders separated by '\\'.
// False when the name has no code page 936 form.
bool NativeToArchiveName(const std::string& native, std::string* archive);

}  // namespace pak
