// mkrelease: makes update releases for publishers and checks served ones.
#include <curl/curl.h>

#include <cstdio>

#include "tools/common/console_text.h"
#include "tools/mkrelease/commands.h"

int main(int argc, char** argv) {
    tools::PrepareConsole();
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        std::fputs("mkrelease: libcurl could not be initialised\n", stderr);
        return mkrelease::kExitFailed;
    }
    const int code = mkrelease::RunMkrelease(argc, argv, stdout, stderr);
    curl_global_cleanup();
    return code;
}
