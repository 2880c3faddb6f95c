// libcurl easy transfers with the write and progress callbacks of a run.
#include "engine/transfer.h"

#include <curl/curl.h>

#include <climits>
#include <cstring>

#include "engine/local_manifest.h"
#include "engine/status_records.h"
#include "platform/clock.h"
#include "platform/system_error.h"

namespace engine {
namespace {

// The anonymous login sent with every transfer; FTP servers expect an
// e-mail address as the password and check no more than its form.
constexpr char kAnonymousLogin[] = "anonymous:updater@example.com";

constexpr long kStatusRangeNotSatisfiable = 416;

static_assert(kErrorTextBytes == CURL_ERROR_SIZE, "libcurl's error buffer size");

// Per-transfer state shared by the callbacks.
struct Session {
    const TransferControl* control;
    ReceiveBuffer* manifest;       // manifest transfer, else null
    const FileDownload* download;  // file transfer, else null
    bool stopped = false;          // a stop request aborted the transfer
    bool too_large = false;        // the manifest did not fit
    bool stalled = false;          // nothing arrived for give_up_ms
    curl_off_t last_received = 0;  // bytes seen by the progress callback
    uint32_t last_data_tick = 0;   // when last_received last grew
};

void InitLibrary() {
    // Once per process, before the first handle; function statics are
    // initialised under a lock, and runs never overlap anyway.
    static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)init;
}

bool StopRequested(Session* session) {
    if (session->control->stop_flag->load(std::memory_order_relaxed) == 0) return false;
    // A stop freezes the local manifest for the rest of the process.
    ManifestWritesStopped = true;
    session->stopped = true;
    return true;
}

size_t WriteManifestChunk(Session* session, const char* data, size_t n) {
    ReceiveBuffer* buffer = session->manifest;
    if (n > buffer->capacity - buffer->length) {
        session->too_large = true;
        return 0;
    }
    std::memcpy(buffer->data + buffer->length, data, n);
    buffer->length += n;
    platform::SleepMs(1);
    return n;
}

size_t WriteFileChunk(Session* session, const char* data, size_t n) {
    const FileDownload& download = *session->download;
    ManifestEntry& entry = download.list->entries[download.index];
    // done is a signed 32-bit count in the manifest; more never fits it.
    if (entry.done < 0 || n > static_cast<size_t>(INT32_MAX - entry.done)) return 0;
    // Only bytes that reached the disk count, so a resume never skips any.
    if (std::fwrite(data, 1, n, download.file) != n || std::fflush(download.file) != 0) return 0;
    entry.done += static_cast<int32_t>(n);
    if (!SaveManifest(*download.list, download.manifest_path)) {
        WriteFileFailed(*download.channel, download.manifest_path, platform::LastErrorCode());
        return 0;
    }
    download.done_bytes->fetch_add(static_cast<int32_t>(n), std::memory_order_relaxed);
    WriteProgress(*download.channel, entry.name, static_cast<uint32_t>(entry.size),
                  static_cast<uint32_t>(entry.done));
    platform::SleepMs(1);
    return n;
}

size_t OnWrite(char* data, size_t size, size_t count, void* context) {
    Session* session = static_cast<Session*>(context);
    if (StopRequested(session)) return 0;
    size_t n = size * count;
    if (session->download != nullptr) return WriteFileChunk(session, data, n);
    return WriteManifestChunk(session, data, n);
}

// Runs while data arrives and while none does, so a stop request or a
// silent server is noticed even when the write callback is never called.
int OnProgress(void* context, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    Session* session = static_cast<Session*>(context);
    if (StopRequested(session)) return 1;
    uint32_t now = platform::TickMs();
    if (received != session->last_received) {
        session->last_received = received;
        session->last_data_tick = now;
        return 0;
    }
    if (now - session->last_data_tick >= session->control->give_up_ms) {
        session->stalled = true;
        return 1;
    }
    return 0;
}

// One easy handle, its options in a fixed order, performed and cleaned up.
int Perform(const char* url, Session* session, bool manifest, int32_t resume_from, char* error) {
    InitLibrary();
    error[0] = '\0';
    CURL* handle = curl_easy_init();
    if (handle == nullptr) {
        std::snprintf(error, kErrorTextBytes, "%s", curl_easy_strerror(CURLE_FAILED_INIT));
        return CURLE_FAILED_INIT;
    }
    curl_easy_setopt(handle, CURLOPT_URL, url);
    curl_easy_setopt(handle, CURLOPT_USERPWD, kAnonymousLogin);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnWrite);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, session);
    if (manifest) curl_easy_setopt(handle, CURLOPT_HEADER, 0L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
    if (resume_from != 0)
        curl_easy_setopt(handle, CURLOPT_RESUME_FROM, static_cast<long>(resume_from));
    // An HTTP error page is not the file asked for: fail with result 22 so
    // that the retries and the backup addresses take over.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, session);
    session->last_data_tick = platform::TickMs();
    int result = curl_easy_perform(handle);
    if (result == CURLE_HTTP_RETURNED_ERROR && resume_from != 0) {
        // 416 to a resume means nothing is left to send, as without the
        // error-status option: the CRC check then judges the file.
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        if (status == kStatusRangeNotSatisfiable) {
            result = CURLE_OK;
            error[0] = '\0';
        }
    }
    curl_easy_cleanup(handle);

    if (session->stopped) {
        // Whichever callback noticed the stop, the run sees the refused write.
        result = CURLE_WRITE_ERROR;
    } else if (session->too_large) {
        result = kResultTooLarge;
        std::snprintf(error, kErrorTextBytes, "version.ini is larger than %u bytes",
                      static_cast<unsigned>(session->manifest->capacity));
    } else if (session->stalled) {
        result = kResultTimedOut;
        std::snprintf(error, kErrorTextBytes, "No data received for %u seconds",
                      static_cast<unsigned>(session->control->give_up_ms / 1000));
    }
    if (result != CURLE_OK && error[0] == '\0') {
        std::snprintf(error, kErrorTextBytes, "%s",
                      curl_easy_strerror(static_cast<CURLcode>(result)));
    }
    return result;
}

bool BuildUrl(char* url, const char* base, const char* name) {
    int n = std::snprintf(url, kMaxUrlBytes, "%s/%s", base, name);
    return n >= 0 && static_cast<size_t>(n) < kMaxUrlBytes;
}

int UrlTooLong(char* error) {
    std::snprintf(error, kErrorTextBytes, "Address longer than %u bytes",
                  static_cast<unsigned>(kMaxUrlBytes - 1));
    return CURLE_URL_MALFORMAT;
}

}  // namespace

int FetchManifest(const char* base, ReceiveBuffer* buffer, const TransferControl& control,
                  char* error) {
    buffer->length = 0;
    char url[kMaxUrlBytes];
    if (!BuildUrl(url, base, "version.ini")) return UrlTooLong(error);
    Session session;
    session.control = &control;
    session.manifest = buffer;
    session.download = nullptr;
    return Perform(url, &session, true, 0, error);
}

int FetchServedText(const char* base, const char* name, ReceiveBuffer* buffer,
                    const TransferControl& control, char* error) {
    buffer->length = 0;
    char url[kMaxUrlBytes];
    if (!BuildUrl(url, base, name)) return UrlTooLong(error);
    Session session;
    session.control = &control;
    session.manifest = buffer;
    session.download = nullptr;
    return Perform(url, &session, true, 0, error);
}

int FetchFile(const char* base, const FileDownload& download, const TransferControl& control,
              char* error) {
    const ManifestEntry& entry = download.list->entries[download.index];
    char url[kMaxUrlBytes];
    if (!BuildUrl(url, base, entry.name)) return UrlTooLong(error);
    Session session;
    session.control = &control;
    session.manifest = nullptr;
    session.download = &download;
    return Perform(url, &session, false, entry.done, error);
}

const char* TransferResultText(int code) { return curl_easy_strerror(static_cast<CURLcode>(code)); }

}  // namespace engine
