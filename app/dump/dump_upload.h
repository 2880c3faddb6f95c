// The background upload of waiting crash reports: one thread per start that
// posts each finished dump of the crash folder to the crash-report address
// and deletes it once the server accepted it (an HTTP status of 2xx); any
// other outcome keeps the dump for a later start.
//
// The thread never holds up the caller: it runs below normal priority, every
// transfer has bounded time-outs, it ends on its own, and it keeps the library
// loaded until it has left the library's code, so a FreeLibrary by the caller
// or an exit of the process during a transfer is safe.
#pragma once

#include <cstddef>

namespace dump {

// Reports posted by one start at most; the rest wait for the next.
constexpr size_t kMaxDumpsPerStart = 8;
// A larger file in the crash folder is no dump of ours: never sent, kept.
constexpr unsigned long kMaxDumpBytes = 32ul * 1024 * 1024;
constexpr long kConnectTimeoutMs = 10 * 1000;
constexpr long kTransferTimeoutMs = 120 * 1000;
// The form field that carries the dump; its file name is the dump's name.
constexpr char kDumpFieldName[] = "dump";

// Both texts must stay valid until the process ends. Returns at once;
// nothing happens when the thread cannot be started.
void StartDumpUpload(const char* crash_folder, const char* address);

}  // namespace dump
