// Verification over libcurl, with the updater's addresses and login.
#include "tools/mkrelease/release_verify.h"

#include <curl/curl.h>

#include <memory>

#include "engine/crc32.h"
#include "engine/manifest.h"
#include "engine/version.h"
#include "tools/common/console_text.h"
#include "tools/mkrelease/release_plan.h"

namespace mkrelease {

namespace {

using engine::ManifestEntry;

// The updater logs in anonymously on every transfer; a server that refused
// that would refuse the players too.
constexpr char kAnonymousLogin[] = "anonymous:mkrelease@localhost";

struct Received {
    std::string* text = nullptr;  // the manifest; null for a file
    bool too_long = false;        // the manifest passed kMaxManifestBytes
    int64_t size = 0;
    uint32_t crc = 0;
};

size_t OnData(char* data, size_t item, size_t count, void* context) {
    Received* received = static_cast<Received*>(context);
    const size_t length = item * count;
    if (received->text != nullptr) {
        if (received->text->size() + length > engine::kMaxManifestBytes) {
            received->too_long = true;
            return 0;
        }
        received->text->append(data, length);
    }
    received->size += static_cast<int64_t>(length);
    received->crc = engine::Crc32(received->crc, data, length);
    return length;
}

struct Outcome {
    CURLcode code;
    long status;  // the HTTP or FTP response code, 0 when none came
    std::string error;
};

Outcome Fetch(const std::string& url, Received* received) {
    Outcome outcome{CURLE_FAILED_INIT, 0, ""};
    CURL* handle = curl_easy_init();
    if (handle == nullptr) {
        outcome.error = "libcurl could not start a transfer";
        return outcome;
    }
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_USERPWD, kAnonymousLogin);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, received);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
    // The updater takes an error page as the file; here it is the problem.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kVerifyConnectSeconds);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kVerifyStallSeconds);
    outcome.code = curl_easy_perform(handle);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &outcome.status);
    outcome.error = error[0] != '\0' ? error : curl_easy_strerror(outcome.code);
    curl_easy_cleanup(handle);
    return outcome;
}

bool IsMissing(const Outcome& outcome) {
    return outcome.code == CURLE_REMOTE_FILE_NOT_FOUND ||
           (outcome.code == CURLE_HTTP_RETURNED_ERROR &&
            (outcome.status == 404 || outcome.status == 410));
}

// Checks one listed file; prints its line and returns whether it is sound.
bool CheckFile(const std::string& address, const ManifestEntry& entry, std::FILE* out) {
    const std::string shown = tools::ForConsole(entry.name);
    const std::string problem = NameProblem(entry);
    if (!problem.empty()) {
        std::fprintf(out, "REFUSED  %s: %s\n", shown.c_str(), problem.c_str());
        return false;
    }
    Received received;
    const Outcome outcome = Fetch(address + "/" + entry.name, &received);
    if (IsMissing(outcome)) {
        std::fprintf(out, "MISSING  %s: %s\n", shown.c_str(), outcome.error.c_str());
        return false;
    }
    if (outcome.code != CURLE_OK) {
        std::fprintf(out, "FAILED   %s: %s (%d)\n", shown.c_str(), outcome.error.c_str(),
                     static_cast<int>(outcome.code));
        return false;
    }
    if (received.size != entry.size) {
        std::fprintf(out, "SIZE     %s: announced %d bytes, served %lld\n", shown.c_str(),
                     entry.size, static_cast<long long>(received.size));
        return false;
    }
    if (entry.crc != 0 && received.crc != entry.crc) {
        std::fprintf(out, "CRC      %s: announced %08x, served %08x\n", shown.c_str(), entry.crc,
                     received.crc);
        return false;
    }
    std::fprintf(out, "OK       %s (%d bytes%s)\n", shown.c_str(), entry.size,
                 entry.crc != 0 ? "" : ", no CRC-32 announced");
    return true;
}

}  // namespace

int VerifyRelease(const std::string& address, std::FILE* out) {
    std::string text;
    Received received;
    received.text = &text;
    const std::string manifest_url = address + "/version.ini";
    const Outcome outcome = Fetch(manifest_url, &received);
    if (received.too_long) {
        std::fprintf(out, "MANIFEST %s: longer than the %zu bytes the updater reads\n",
                     manifest_url.c_str(), engine::kMaxManifestBytes);
        return 1;
    }
    if (outcome.code != CURLE_OK) {
        std::fprintf(out, "MANIFEST %s: %s (%d)\n", manifest_url.c_str(), outcome.error.c_str(),
                     static_cast<int>(outcome.code));
        return 1;
    }

    std::unique_ptr<engine::WorkList> list = std::make_unique<engine::WorkList>();
    int problems = 0;
    engine::ManifestCheck check;
    engine::ParseManifest(text.data(), text.size(), list.get(), &check);
    if (check.fault != engine::ManifestFault::None &&
        check.fault != engine::ManifestFault::TooLong) {
        // The updater refuses such a manifest whole.
        std::fprintf(out, "MANIFEST %s: line %d does not read, so the updater refuses it: %s\n",
                     manifest_url.c_str(), static_cast<int>(check.line),
                     tools::ForConsole(check.text).c_str());
        ++problems;
    }
    if (list->overflowed) {
        std::fprintf(out, "MANIFEST %s: more than the %d entries the updater reads\n",
                     manifest_url.c_str(), engine::kMaxEntries);
        ++problems;
    }
    char version[engine::kVersionTextBytes];
    std::fprintf(out, "version %s, %d entries at %s\n",
                 engine::FormatVersion(list->version, version, sizeof version), list->count,
                 address.c_str());

    int checked = 0;
    for (int32_t i = 0; i < list->count; ++i) {
        const ManifestEntry& entry = list->entries[i];
        if (!HasServedFile(entry)) continue;
        ++checked;
        if (!CheckFile(address, entry, out)) ++problems;
    }
    std::fprintf(out, "%d files checked, %d problem%s\n", checked, problems,
                 problems == 1 ? "" : "s");
    return problems;
}

}  // namespace mkrelease
