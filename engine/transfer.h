// Transfers through libcurl's easy interface: the remote manifest into
// memory, and one file of the work list through its owner's DownloadSink with
// resumption. One easy handle per call, cleaned up before it returns; the
// run's share (engine/transfer_share.h) keeps connections between calls.
//
// Thread contract: called on the worker thread only. The stop flag is read
// there (written by the window); the sink is called there.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/manifest.h"
#include "engine/transfer_share.h"

namespace engine {

// The error text buffer libcurl fills (CURL_ERROR_SIZE).
constexpr size_t kErrorTextBytes = 256;

// A transfer that receives nothing for this long gives up as a failed
// attempt (libcurl has no time-out of its own by default).
constexpr uint32_t kNoDataGiveUpMs = 60000;

// The bytes a file transfer gathers before it hands them to the sink as one
// chunk. Every chunk pays a flush, a rewrite of version.ini, a record and a
// 1 ms pause, so the chunk bounds the speed of a run; it is also the most a
// killed run fetches again. libcurl itself never hands over more than 16 KiB
// at once. Measured in docs/benchmarks.md.
constexpr size_t kFileChunkBytes = 4 * 1024 * 1024;
// A chunk also ends once its first byte has waited this long, so that a slow
// link still moves the progress bar and keeps on disk what it received.
constexpr uint32_t kMaxChunkHoldMs = 100;
// Limits of TransferControl::chunk_bytes: libcurl's own piece, and its
// largest receive buffer (CURL_MAX_READ_SIZE).
constexpr size_t kMinChunkBytes = 16 * 1024;
constexpr size_t kMaxChunkBytes = 10 * 1024 * 1024;

// Redirects a transfer follows (http and https only, never from https to
// http); a further one fails the attempt.
constexpr long kMaxRedirects = 5;

// Longest address handed to libcurl: a base address of 1023 characters, '/',
// and a name of 255, with the terminator.
constexpr size_t kMaxUrlBytes = 1024 + 1 + kMaxNameBytes;

// libcurl result codes the run looks at.
constexpr int kResultOk = 0;
constexpr int kResultHttpError = 22;      // an HTTP error status, or a 3xx not followed
constexpr int kResultWriteRefused = 23;   // the sink took nothing: stop or disk
constexpr int kResultTimedOut = 28;       // nothing received for give_up_ms
constexpr int kResultRangeIgnored = 33;   // the server sent the whole file to a resume
constexpr int kResultResumeRefused = 36;  // the server refused the resume position
constexpr int kResultTooLarge = 63;       // the manifest does not fit the receive buffer

// What every transfer of a run shares: the owner's stop request, the give-up
// time, the run's libcurl share and the chunk size.
struct TransferControl {
    const std::atomic<uint8_t>* stop_flag;  // 1 = abort at the next chunk or progress call
    uint32_t give_up_ms = kNoDataGiveUpMs;
    TransferShare* share = nullptr;  // owned by the run; null = every transfer connects anew
    // The run's ManifestWritesStopped: set when a stop request aborts a
    // transfer, so the local manifest keeps the state of that moment (null:
    // no switch).
    std::atomic<bool>* writes_stopped = nullptr;
    size_t chunk_bytes = kFileChunkBytes;  // kept within kMinChunkBytes..kMaxChunkBytes
    // Tests only: a file of CA certificates to trust instead of the system's.
    const char* ca_file = nullptr;
};

// The manifest's destination. data holds capacity bytes; length counts the
// bytes received. A manifest that would not fit ends the transfer with
// kResultTooLarge and never writes past capacity.
struct ReceiveBuffer {
    char* data;
    size_t capacity;
    size_t length;
};

// Fetches "<base>/version.ini" into *buffer (length := 0 first). Returns the
// libcurl result; error receives libcurl's text or our own for the results
// of ours (kErrorTextBytes bytes).
int FetchManifest(const char* base, ReceiveBuffer* buffer, const TransferControl& control,
                  char* error);

// The same for another text served beside version.ini ("<base>/<name>"), the
// release signature.
int FetchServedText(const char* base, const char* name, ReceiveBuffer* buffer,
                    const TransferControl& control, char* error);

// Where a file transfer's bytes go; its owner (the run) implements it.
class DownloadSink {
public:
    // The next chunk of the file, in order, at most chunk_bytes long. Returns
    // true once the chunk is on disk and its progress saved and reported;
    // false refuses it (disk full, version.ini cannot be written) and ends
    // the transfer with kResultWriteRefused.
    virtual bool Add(const char* data, size_t length) = 0;

protected:
    ~DownloadSink() = default;
};

// Fetches "<base>/<name>", asking for the bytes from resume_from on when it
// is not 0, and hands them to the sink in chunks of control.chunk_bytes (or
// what kMaxChunkHoldMs gathered), the thread yielding for 1 ms after each.
// size is the file's announced length: a file with less left to fetch than
// a chunk gets buffers only as large as that (more bytes than announced
// still arrive whole, in more chunks). Bytes received
// before a failure still reach the sink; after a stop request they do not.
int FetchFile(const char* base, const char* name, int64_t size, int64_t resume_from,
              DownloadSink& sink, const TransferControl& control, char* error);

// libcurl's text for a result code (curl_easy_strerror).
const char* TransferResultText(int code);

}  // namespace engine
