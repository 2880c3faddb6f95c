// libcurl easy transfers with the write, header and progress callbacks of a run.
#include "engine/transfer.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/local_manifest.h"
#include "platform/clock.h"

namespace engine {
namespace {

// The anonymous login sent with every transfer; FTP servers expect an
// e-mail address as the password and check no more than its form.
constexpr char kAnonymousLogin[] = "anonymous:updater@example.com";

constexpr long kStatusRangeNotSatisfiable = 416;

static_assert(kErrorTextBytes == CURL_ERROR_SIZE, "libcurl's error buffer size");
static_assert(kMaxChunkBytes == CURL_MAX_READ_SIZE, "libcurl's largest receive buffer");
static_assert(kMinChunkBytes == CURL_MAX_WRITE_SIZE, "libcurl's piece per write call");

// Per-transfer state shared by the callbacks.
struct Session {
    const TransferControl* control;
    CURL* handle = nullptr;
    ReceiveBuffer* manifest = nullptr;  // manifest transfer, else null
    DownloadSink* sink = nullptr;       // file transfer, else null
    std::unique_ptr<char[]> chunk;      // file transfer: the chunk being gathered
    size_t chunk_capacity = 0;
    size_t chunk_length = 0;
    uint32_t chunk_started_tick = 0;  // when the chunk's first byte arrived
    bool stopped = false;             // a stop request aborted the transfer
    bool too_large = false;           // the manifest did not fit
    bool stalled = false;             // nothing arrived for give_up_ms
    bool refused = false;             // the sink refused a chunk
    bool body_checked = false;        // the answer's status was looked at
    bool went_secure = false;         // an https address was reached on the way
    bool downgraded = false;          // then a redirect led back to http
    long unfollowed_status = 0;       // a 3xx answer whose body arrived instead
    curl_off_t last_received = 0;     // bytes seen by the progress callback
    uint32_t last_data_tick = 0;      // when last_received last grew
};

bool StartsWith(const char* text, const char* prefix) {
    for (; *prefix != '\0'; ++text, ++prefix) {
        char c = *text;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != *prefix) return false;
    }
    return true;
}

const char* CurrentUrl(Session* session) {
    char* url = nullptr;
    curl_easy_getinfo(session->handle, CURLINFO_EFFECTIVE_URL, &url);
    return url != nullptr ? url : "";
}

bool IsHttp(const char* url) { return StartsWith(url, "http://") || StartsWith(url, "https://"); }

// An HTTP answer that is a redirect libcurl did not follow (no Location, or
// one it cannot use): its body is a page about the move, never the file.
long UnfollowedRedirect(Session* session) {
    if (!IsHttp(CurrentUrl(session))) return 0;
    long status = 0;
    curl_easy_getinfo(session->handle, CURLINFO_RESPONSE_CODE, &status);
    return status >= 300 && status < 400 ? status : 0;
}

bool StopRequested(Session* session) {
    if (session->control->stop_flag->load(std::memory_order_relaxed) == 0) return false;
    // A stop freezes the local manifest for the rest of the run.
    if (session->control->writes_stopped != nullptr) *session->control->writes_stopped = true;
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

// Hands the gathered chunk to the sink, then yields to the window's thread.
bool HandOverChunk(Session* session) {
    if (session->chunk_length == 0) return true;
    bool taken = session->sink->Add(session->chunk.get(), session->chunk_length);
    session->chunk_length = 0;
    if (!taken) {
        session->refused = true;
        return false;
    }
    platform::SleepMs(1);
    return true;
}

bool ChunkHeldLongEnough(const Session* session) {
    return session->chunk_length > 0 &&
           platform::TickMs() - session->chunk_started_tick >= kMaxChunkHoldMs;
}

size_t GatherFileBytes(Session* session, const char* data, size_t n) {
    size_t left = n;
    while (left > 0) {
        if (session->chunk_length == 0) session->chunk_started_tick = platform::TickMs();
        size_t room = session->chunk_capacity - session->chunk_length;
        size_t piece = left < room ? left : room;
        std::memcpy(session->chunk.get() + session->chunk_length, data, piece);
        session->chunk_length += piece;
        data += piece;
        left -= piece;
        if (session->chunk_length == session->chunk_capacity && !HandOverChunk(session)) return 0;
    }
    if (ChunkHeldLongEnough(session) && !HandOverChunk(session)) return 0;
    return n;
}

size_t OnWrite(char* data, size_t size, size_t count, void* context) {
    Session* session = static_cast<Session*>(context);
    if (StopRequested(session)) return 0;
    if (!session->body_checked) {
        session->body_checked = true;
        session->unfollowed_status = UnfollowedRedirect(session);
        if (session->unfollowed_status != 0) return 0;
    }
    size_t n = size * count;
    if (session->sink != nullptr) return GatherFileBytes(session, data, n);
    return WriteManifestChunk(session, data, n);
}

// Sees every answer of a redirect chain before its body: once an https
// address was reached, an answer from a plain http one is not taken.
size_t OnHeader(char*, size_t size, size_t count, void* context) {
    Session* session = static_cast<Session*>(context);
    const char* url = CurrentUrl(session);
    if (StartsWith(url, "https://")) {
        session->went_secure = true;
    } else if (session->went_secure && StartsWith(url, "http://")) {
        session->downgraded = true;
        return 0;
    }
    return size * count;
}

// Runs while data arrives and while none does, so a stop request or a
// silent server is noticed even when the write callback is never called.
int OnProgress(void* context, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    Session* session = static_cast<Session*>(context);
    if (StopRequested(session)) return 1;
    // Bytes that came before a pause of the server reach the disk meanwhile.
    if (session->sink != nullptr && ChunkHeldLongEnough(session) && !HandOverChunk(session))
        return 1;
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

void SetOptions(CURL* handle, const char* url, Session* session, int64_t resume_from, char* error) {
    curl_easy_setopt(handle, CURLOPT_URL, url);
    curl_easy_setopt(handle, CURLOPT_USERPWD, kAnonymousLogin);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnWrite);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, session);
    if (session->manifest != nullptr) curl_easy_setopt(handle, CURLOPT_HEADER, 0L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
    if (resume_from != 0)
        curl_easy_setopt(handle, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(resume_from));
    // An HTTP error page is not the file asked for: fail with result 22 so
    // that the retries and the backup addresses take over.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    // A server that moved its files still serves them; a page about the move
    // never becomes the manifest or a file.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, session);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, session);
    const TransferControl& control = *session->control;
    if (control.share != nullptr && control.share->Handle() != nullptr)
        curl_easy_setopt(handle, CURLOPT_SHARE, control.share->Handle());
    // Fewer, larger reads from the socket for the larger chunks.
    if (session->sink != nullptr)
        curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, static_cast<long>(session->chunk_capacity));
    if (control.ca_file != nullptr) curl_easy_setopt(handle, CURLOPT_CAINFO, control.ca_file);
}

// Our own failures take precedence over the result libcurl saw.
int OwnResult(Session* session, int result, char* error) {
    if (session->stopped) {
        // Whichever callback noticed the stop, the run sees the refused write.
        return CURLE_WRITE_ERROR;
    }
    if (session->refused) return CURLE_WRITE_ERROR;
    if (session->too_large) {
        std::snprintf(error, kErrorTextBytes, "version.ini is larger than %u bytes",
                      static_cast<unsigned>(session->manifest->capacity));
        return kResultTooLarge;
    }
    if (session->stalled) {
        std::snprintf(error, kErrorTextBytes, "No data received for %u seconds",
                      static_cast<unsigned>(session->control->give_up_ms / 1000));
        return kResultTimedOut;
    }
    if (session->downgraded) {
        std::snprintf(error, kErrorTextBytes, "Redirect from https to http refused");
        return kResultHttpError;
    }
    if (session->unfollowed_status != 0) {
        std::snprintf(error, kErrorTextBytes, "HTTP %ld redirect that cannot be followed",
                      session->unfollowed_status);
        return kResultHttpError;
    }
    return result;
}

// One easy handle, its options in a fixed order, performed and cleaned up.
int Perform(const char* url, Session* session, int64_t resume_from, char* error) {
    InitTransferLibrary();
    error[0] = '\0';
    CURL* handle = curl_easy_init();
    if (handle == nullptr) {
        std::snprintf(error, kErrorTextBytes, "%s", curl_easy_strerror(CURLE_FAILED_INIT));
        return CURLE_FAILED_INIT;
    }
    session->handle = handle;
    SetOptions(handle, url, session, resume_from, error);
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
    // A 3xx without a body never reached the write callback's check.
    if (result == CURLE_OK && !session->body_checked)
        session->unfollowed_status = UnfollowedRedirect(session);
    // What arrived before a failure is kept: a resume then starts after it.
    if (!session->stopped && session->sink != nullptr && session->unfollowed_status == 0)
        HandOverChunk(session);
    curl_easy_cleanup(handle);
    session->handle = nullptr;

    result = OwnResult(session, result, error);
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
    return Perform(url, &session, 0, error);
}

int FetchServedText(const char* base, const char* name, ReceiveBuffer* buffer,
                    const TransferControl& control, char* error) {
    buffer->length = 0;
    char url[kMaxUrlBytes];
    if (!BuildUrl(url, base, name)) return UrlTooLong(error);
    Session session;
    session.control = &control;
    session.manifest = buffer;
    return Perform(url, &session, 0, error);
}

int FetchFile(const char* base, const char* name, int64_t size, int64_t resume_from,
              DownloadSink& sink, const TransferControl& control, char* error) {
    char url[kMaxUrlBytes];
    if (!BuildUrl(url, base, name)) return UrlTooLong(error);
    Session session;
    session.control = &control;
    session.sink = &sink;
    size_t chunk = control.chunk_bytes;
    // A small file costs no large buffers (under Wine each is a mapping of
    // its own, made and dropped for every file).
    int64_t left = size - resume_from;
    if (left > 0 && static_cast<uint64_t>(left) < chunk) chunk = static_cast<size_t>(left);
    if (chunk < kMinChunkBytes) chunk = kMinChunkBytes;
    if (chunk > kMaxChunkBytes) chunk = kMaxChunkBytes;
    session.chunk.reset(new char[chunk]);
    session.chunk_capacity = chunk;
    return Perform(url, &session, resume_from, error);
}

const char* TransferResultText(int code) { return curl_easy_strerror(static_cast<CURLcode>(code)); }

}  // namespace engine
