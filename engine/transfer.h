// Transfers through libcurl's easy interface: the remote manifest into
// memory, and one file of the work list into its open download file with
// resumption. One easy handle per call, cleaned up before it returns.
//
// Thread contract: called on the worker thread only. The stop flag is read
// there (written by the window); DoneBytes is written there (read by the
// window); records go through the channel's own lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/manifest.h"
#include "engine/status_channel.h"

namespace engine {

// The error text buffer libcurl fills (CURL_ERROR_SIZE).
constexpr size_t kErrorTextBytes = 256;

// A transfer that receives nothing for this long gives up as a failed
// attempt (libcurl has no time-out of its own by default).
constexpr uint32_t kNoDataGiveUpMs = 60000;

// Longest address handed to libcurl: a base address of 1023 characters, '/',
// and a name of 255, with the terminator.
constexpr size_t kMaxUrlBytes = 1024 + 1 + kMaxNameBytes;

// libcurl result codes the run looks at.
constexpr int kResultOk = 0;
constexpr int kResultHttpError = 22;      // an HTTP error status (4xx, 5xx)
constexpr int kResultWriteRefused = 23;   // the write callback took nothing: stop or disk
constexpr int kResultTimedOut = 28;       // nothing received for give_up_ms
constexpr int kResultRangeIgnored = 33;   // the server sent the whole file to a resume
constexpr int kResultResumeRefused = 36;  // the server refused the resume position
constexpr int kResultTooLarge = 63;       // the manifest does not fit the receive buffer

// What every transfer shares: the owner's stop request and the give-up time.
struct TransferControl {
    const std::atomic<uint8_t>* stop_flag;  // 1 = abort at the next chunk or progress call
    uint32_t give_up_ms = kNoDataGiveUpMs;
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

// The destination of a file transfer and what each chunk updates.
struct FileDownload {
    std::FILE* file;  // the open download file; chunks are appended
    WorkList* list;   // the work list; entry index's done grows
    int32_t index;
    std::atomic<int32_t>* done_bytes;  // DoneBytes of the run
    StatusChannel* channel;
    const char* manifest_path;  // rewritten after every chunk ("version.ini")
};

// Fetches "<base>/<name>" of the entry into download.file, asking for the
// bytes from done on when done is not 0. Each chunk is written and flushed,
// added to done and DoneBytes, persisted in the manifest, reported as
// RecProgress, then the thread yields for 1 ms. A chunk that cannot be
// written (disk, manifest, stop request) ends the transfer with
// kResultWriteRefused; done then counts only bytes that reached the file.
int FetchFile(const char* base, const FileDownload& download, const TransferControl& control,
              char* error);

// libcurl's text for a result code (curl_easy_strerror).
const char* TransferResultText(int code);

}  // namespace engine
