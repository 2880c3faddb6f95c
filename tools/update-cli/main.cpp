// update-cli: the updater without a window, for operators, automation and
// players without a desktop.
#include <curl/curl.h>

#include <csignal>
#include <cstdio>

#include "tools/common/console_text.h"
#include "tools/update-cli/cli.h"

namespace {

// Ctrl+C asks the run to stop at its next chunk; the local manifest then
// keeps the state of that moment, so the next run resumes.
void OnInterrupt(int) { updatecli::RequestStop(); }

}  // namespace

int main(int argc, char** argv) {
    tools::PrepareConsole();
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        std::fputs("update-cli: libcurl could not be initialised\n", stderr);
        return updatecli::kExitStartFailed;
    }
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    const int code = updatecli::RunUpdateCli(argc, argv, stdout, stderr);
    curl_global_cleanup();
    return code;
}
