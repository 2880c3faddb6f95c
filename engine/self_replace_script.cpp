// The text of upself.bat, fixed line by line.
#include "engine/self_replace_script.h"

#include <cstdio>

namespace engine {

size_t BuildSelfReplaceScript(const char* target, const char* source, char* out, size_t size) {
    // Deletes the target until the exiting updater has released it, then
    // copies the new file over it, starts it, and removes the script.
    int n = std::snprintf(out, size,
                          "@echo off\r\n"
                          ":selfkill\r\n"
                          "attrib -a -r -s -h \"%s\"\r\n"
                          "del \"%s\"\r\n"
                          "if exist \"%s\" goto selfkill\r\n"
                          "copy update\\%s %s\r\n"
                          "%s\r\n"
                          "del \"upself.bat\"",
                          target, target, target, source, target, target);
    if (n < 0 || static_cast<size_t>(n) >= size) return 0;
    return static_cast<size_t>(n);
}

}  // namespace engine
