// Verification over libcurl, with the updater's addresses and login.
#include "tools/mkrelease/release_verify.h"

#include <curl/curl.h>

#include <cstring>

#include <ctime>
#include <memory>

#include "engine/crc32.h"
#include "engine/file_hash.h"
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

// State gathered during one transfer. text is set only for the manifest or the signature, but
// size, CRC-32 and SHA-256 are always computed over every byte received.
struct Received {
    std::string* text = nullptr;               // the manifest or signature; null for a file
    size_t limit = engine::kMaxManifestBytes;  // longest text kept
    bool too_long = false;                     // the text passed limit
    int64_t size = 0;
    uint32_t crc = 0;
    engine::Sha256Stream sha256;
};

// libcurl's write callback. Returning a count other than length makes libcurl abort the transfer
// with a write error, which stops an overlong text early. Example: kept 900, limit 1000, a chunk
// of 200 gives 1100 > 1000, so too_long is set.
size_t OnData(char* data, size_t item, size_t count, void* context) {
    Received* received = static_cast<Received*>(context);
    const size_t length = item * count;
    if (received->text != nullptr) {
        if (received->text->size() + length > received->limit) {
            received->too_long = true;
            return 0;
        }
        received->text->append(data, length);
    }
    received->size += static_cast<int64_t>(length);
    received->crc = engine::Crc32(received->crc, data, length);
    received->sha256.Add(data, length);
    return length;
}

struct Outcome {
    CURLcode code;
    long status;  // the HTTP or FTP response code, 0 when none came
    std::string error;
};

// Each call uses its own easy handle, cleaned up before returning. The error buffer is local but
// outlives curl_easy_perform, the only call that fills it. The code stays CURLE_FAILED_INIT when
// no handle could be made.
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
    // A transfer slower than 1 byte per second for kVerifyStallSeconds is aborted rather than
    // waiting forever.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kVerifyStallSeconds);
    outcome.code = curl_easy_perform(handle);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &outcome.status);
    // libcurl's detailed message is preferred; the generic text for the code is used only when the
    // buffer stayed empty.
    outcome.error = error[0] != '\0' ? error : curl_easy_strerror(outcome.code);
    curl_easy_cleanup(handle);
    return outcome;
}

// A missing file shows up as CURLE_REMOTE_FILE_NOT_FOUND over FTP, or as an HTTP error with status
// 404 or 410 because FAILONERROR is set. Any other error status counts as a failure, not as
// missing.
bool IsMissing(const Outcome& outcome) {
    return outcome.code == CURLE_REMOTE_FILE_NOT_FOUND ||
           (outcome.code == CURLE_HTTP_RETURNED_ERROR &&
            (outcome.status == 404 || outcome.status == 410));
}

// Checks one listed file; prints its line and returns whether it is sound.
// signature: the verified signature whose hashes the file must have, or null.
bool CheckFile(const std::string& address, const ManifestEntry& entry,
               const engine::ReleaseSignature* signature, std::FILE* out) {
    // Checks run in a fixed order: name, fetch, missing, failure, size, CRC, signature. The first
    // that fails prints its line. The name is checked before any request, so a refused name is
    // never fetched.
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
    // An announced CRC of 0 skips the CRC-32 comparison, as in SignFolder.
    if (entry.crc != 0 && received.crc != entry.crc) {
        std::fprintf(out, "CRC      %s: announced %08x, served %08x\n", shown.c_str(), entry.crc,
                     received.crc);
        return false;
    }
    if (signature != nullptr) {
        const engine::SignedFile* signed_file = engine::FindSignedFile(*signature, entry.name);
        if (signed_file == nullptr) {
            std::fprintf(out, "UNSIGNED %s: not listed in %s\n", shown.c_str(),
                         engine::kSignatureName);
            return false;
        }
        uint8_t digest[engine::kDigestBytes];
        // The digest is finished only here, after every byte has passed through OnData.
        received.sha256.Finish(digest);
        if (signed_file->size != received.size ||
            std::memcmp(digest, signed_file->sha256, engine::kDigestBytes) != 0) {
            std::fprintf(out, "HASH     %s: not the signed size and SHA-256\n", shown.c_str());
            return false;
        }
    }
    std::fprintf(out, "OK       %s (%d bytes%s%s)\n", shown.c_str(), entry.size,
                 entry.crc != 0 ? "" : ", no CRC-32 announced",
                 signature != nullptr ? ", signed SHA-256" : "");
    return true;
}

// Fetches and checks version.sig. Returns the problems found (0 or 1) and
// sets *usable when its hashes can be trusted for the files' checks.
int CheckSignature(const std::string& address, const std::string& manifest, uint32_t version,
                   const engine::TrustedKeys* keys, engine::ReleaseSignature* signature,
                   bool* usable, std::FILE* out) {
    *usable = false;
    std::string text;
    Received received;
    received.text = &text;
    received.limit = engine::kMaxSignatureTextBytes;
    const std::string url = address + "/" + engine::kSignatureName;
    const Outcome outcome = Fetch(url, &received);
    // A missing signature counts as no problem only when no key was given. With a key, it falls
    // through and counts as one problem.
    if (keys == nullptr && IsMissing(outcome)) {
        std::fprintf(out, "UNSIGNED %s is not served (give --key to require it)\n", url.c_str());
        return 0;
    }
    // Tested before the code: OnData's abort also leaves the code not OK, and the length is the
    // clearer message.
    if (received.too_long) {
        std::fprintf(out, "SIGNATURE %s: longer than a release signature can be\n", url.c_str());
        return 1;
    }
    if (outcome.code != CURLE_OK) {
        std::fprintf(out, "SIGNATURE %s: %s (%d)\n", url.c_str(), outcome.error.c_str(),
                     static_cast<int>(outcome.code));
        return 1;
    }
    engine::TrustedKeys own;
    if (keys == nullptr) {
        // Without a key given, the signature can still show itself whole:
        // checked with the key it names, which says nothing about who that is.
        if (engine::ParseReleaseSignature(text.data(), text.size(), signature) ==
            engine::SignatureParse::Ok) {
            own.configured = own.count = 1;
            std::memcpy(own.keys[0], signature->key, engine::kPublicKeyBytes);
        }
        keys = &own;
    }
    // now comes from the clock, so a signature whose validity has run out fails here.
    const engine::SignatureContext context{keys,
                                           manifest.data(),
                                           manifest.size(),
                                           version,
                                           0,
                                           static_cast<int64_t>(std::time(nullptr))};
    engine::SignatureParse parse = engine::SignatureParse::Ok;
    const engine::SignatureCheck check =
        engine::CheckReleaseSignature(text.data(), text.size(), context, signature, &parse);
    char key[engine::kPublicKeyTextBytes];
    engine::PublicKeyText(signature->key, key);
    if (check != engine::SignatureCheck::Ok) {
        std::fprintf(
            out, "SIGNATURE %s: %s%s%s\n", url.c_str(), engine::DescribeSignatureCheck(check),
            check == engine::SignatureCheck::Malformed ? ": " : "",
            check == engine::SignatureCheck::Malformed ? engine::DescribeSignatureParse(parse)
                                                       : "");
        return 1;
    }
    *usable = true;
    // Hours left use integer division. Example: 7,775,000 seconds remaining prints 2159.
    std::fprintf(out, "SIGNED   by %s%s, %d files, valid for %lld more hours\n", key,
                 keys == &own ? " (the key it names; give --key to check it is yours)" : "",
                 signature->file_count,
                 static_cast<long long>((signature->expires - context.now) / 3600));
    return 0;
}

}  // namespace

int VerifyRelease(const std::string& address, const engine::TrustedKeys* keys, std::FILE* out) {
    std::string text;
    Received received;
    received.text = &text;
    const std::string manifest_url = address + "/version.ini";
    const Outcome outcome = Fetch(manifest_url, &received);
    // The too-long check comes first because the aborted transfer also fails with a non-OK code.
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
    // The version and count are printed even after a manifest fault, and the files are still
    // checked, so one run reports every problem.
    char version[engine::kVersionTextBytes];
    std::fprintf(out, "version %s, %d entries at %s\n",
                 engine::FormatVersion(list->version, version, sizeof version), list->count,
                 address.c_str());

    std::unique_ptr<engine::ReleaseSignature> signature =
        std::make_unique<engine::ReleaseSignature>();
    bool signed_usable = false;
    problems +=
        CheckSignature(address, text, list->version, keys, signature.get(), &signed_usable, out);
    // With a key required, a file is sound only with its signed hash.
    const bool need_hashes = keys != nullptr || signed_usable;
    int checked = 0;
    for (int32_t i = 0; i < list->count; ++i) {
        const ManifestEntry& entry = list->entries[i];
        if (!HasServedFile(entry)) continue;
        ++checked;
        if (need_hashes && !signed_usable) {
            std::fprintf(out, "UNSIGNED %s: no valid signature vouches for it\n",
                         tools::ForConsole(entry.name).c_str());
            ++problems;
            continue;
        }
        if (!CheckFile(address, entry, signed_usable ? signature.get() : nullptr, out)) ++problems;
    }
    std::fprintf(out, "%d files checked, %d problem%s\n", checked, problems,
                 problems == 1 ? "" : "s");
    // The count of problems found; 0 means every check passed.
    return problems;
}

}  // namespace mkrelease
