// A stand-in updater for the self-replacement test under Wine: each start
// appends "started <size of its own file>" to marker.log in the current
// directory; with --hold it then keeps running (holding its file) for 3 s,
// like an updater that has not exited yet.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    char self[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, self, sizeof(self));
    WIN32_FILE_ATTRIBUTE_DATA data;
    unsigned long size = 0;
    if (length > 0 && length < sizeof(self) &&
        GetFileAttributesExA(self, GetFileExInfoStandard, &data)) {
        size = data.nFileSizeLow;
    }
    std::FILE* log = std::fopen("marker.log", "ab");
    if (log == nullptr) return 1;
    std::fprintf(log, "started %lu\n", size);
    std::fclose(log);
    if (argc > 1 && std::strcmp(argv[1], "--hold") == 0) Sleep(3000);
    return 0;
}
