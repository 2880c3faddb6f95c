// UpdateWorker: one update run. Fetches the remote manifest (from the chosen
// address, then the backup addresses), merges it into the work list, downloads
// what the list needs into update/ with resumption and CRC checks, applies
// every entry's action, and reports each step through a StatusChannel.
//
// Use (window or command-line tool):
//   engine::StatusChannel channel;
//   engine::SystemMessageSink messages;
//   auto* worker = new engine::UpdateWorker(address, channel, backups, count, messages);
//   worker->Start();
//   ... read records from the channel; poll the public fields ...
//   worker->StopFlag = 1;                     // only to cancel
//   { platform::LockGuard wait(engine::RunLock()); delete worker; }
//
// Thread contract: construction, Start and destruction on the owner's thread
// (see worker_thread.h for Start and destruction). The owner reads StopFlag,
// ServerReached, TotalBytes, DoneBytes and LocalVersion at any time without a
// lock (each is one atomic value; a read may be a step old) and writes only
// StopFlag. The channel and the message sink must outlive the run; message
// boxes are shown on the worker thread and block the run until dismissed.
//
// The end of a run, as the owner sees it once RunLock is free:
//   StopFlag 1, ServerReached 1: a program or upself.bat was started; exit.
//   StopFlag 1, ServerReached 0: no address delivered the manifest.
//   StopFlag 0: a last record says how the run ended (RecDone, or a failure).
//   A stop request ends the run without any further record.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "engine/download_digest.h"
#include "engine/manifest.h"
#include "engine/message_sink.h"
#include "engine/release_keys.h"
#include "engine/status_channel.h"
#include "engine/transfer.h"
#include "engine/worker_thread.h"

namespace engine {

// One address (chosen or backup), terminator included.
constexpr size_t kMaxAddressBytes = 1024;

// Backup addresses a worker keeps; a longer list is cut.
constexpr int32_t kMaxBackupAddresses = 256;

// Attempts and pauses of a run.
constexpr int kManifestAttempts = 3;        // at the chosen address
constexpr int kBackupManifestAttempts = 1;  // at each backup address
constexpr int kFileAttempts = 6;            // per entry, transfers and CRC mismatches together
constexpr uint32_t kRetryPauseMs = 1000;    // after every failed attempt
constexpr uint32_t kStopPollMs = 50;        // how often a pause looks at StopFlag

// The attempt's result when a received manifest does not read whole
// (libcurl's CURLE_WEIRD_SERVER_REPLY, "Weird server reply").
constexpr int kResultBadManifest = 8;

// The attempt's result when a key is configured and the release signature
// is missing or refused (libcurl's CURLE_PEER_FAILED_VERIFICATION: the
// server could not be verified), and the text logged for it.
constexpr int kResultSignatureRefused = 60;
constexpr char kSignatureRefusedText[] = "The release signature was refused";

// The system error code recorded for a file a signed release does not list
// (Windows' ERROR_INVALID_DATA on both builds).
constexpr uint32_t kUnsignedFileError = 13;

// The folder that receives downloads.
constexpr char kDownloadFolder[] = "update";

class UpdateWorker : public WorkerThread {
public:
    // address: the chosen server address. backups: backup_count slots of
    // kMaxAddressBytes bytes, each a NUL-terminated address (may be null).
    // Creates the folder update and reads the local version.ini.
    UpdateWorker(const char* address, StatusChannel& channel, const char* backups,
                 int32_t backup_count, MessageSink& messages);
    ~UpdateWorker() override;

    // Before Start: the publisher keys the game folder trusts ([Sign]). With
    // a key configured the run takes only a release signed by one of them:
    // version.sig is fetched after version.ini and checked, and every file
    // must have its signed size and SHA-256 before it is used. With none the
    // run is unchanged.
    void SetTrustedKeys(const TrustedKeys& keys);

    // 1 once the remote manifest has been fetched and merged; 0 before, and
    // when no address delivered it.
    std::atomic<uint8_t> ServerReached{0};
    // Bytes of the work list to download and already downloaded.
    std::atomic<int32_t> TotalBytes{0};
    std::atomic<int32_t> DoneBytes{0};
    // Packed a.b.c of the local manifest (the remote one's after the merge).
    std::atomic<uint32_t> LocalVersion{0};
    // Set once a stop request aborted a transfer of this run; from then on the
    // run never rewrites the local manifest, which keeps the state of the
    // moment of the stop. A new run (a new worker) starts with it clear.
    std::atomic<bool> ManifestWritesStopped{false};

protected:
    void Run() override;

private:
    enum class StageEnd { Next, EndRun };

    void RunStages();
    StageEnd ManifestStage();
    int FetchAndMerge();
    int ReadRemoteManifest(size_t length);
    int TooManyEntries();
    void ReportTotals();
    StageEnd DownloadStage();
    bool PassOver(int32_t index);
    bool IsDownloadIntact(const ManifestEntry& entry);
    StageEnd DownloadEntry(int32_t index);
    StageEnd ApplyStage();
    bool PersistManifest();
    bool PauseUnlessStopped(uint32_t milliseconds);
    bool Stopped() const { return StopFlag.load() != 0; }
    StageEnd RefuseEntry(const ManifestEntry& entry);
    int CheckSignature(size_t manifest_length);
    bool IsSigned() const { return keys_.configured > 0; }
    bool MatchesRelease(const ManifestEntry& entry, const char* native_path);
    bool MatchesSignedFile(const ManifestEntry& entry, int64_t size,
                           const uint8_t (&sha256)[kDigestBytes]) const;
    DigestKind DigestFor(const ManifestEntry& entry) const;
    bool DigestMatchesRelease(const ManifestEntry& entry, DownloadDigest& digest) const;

    std::unique_ptr<WorkList> work_;    // the work list and its version
    std::unique_ptr<WorkList> remote_;  // the parsed remote manifest
    std::unique_ptr<WorkList> merged_;  // the merge, kept only when complete
    std::unique_ptr<char[]> receive_;   // kMaxManifestBytes + terminator
    // Entries whose done = size this run has checked or fetched itself
    // (kMaxEntries); only these are passed over without looking at update/.
    std::unique_ptr<bool[]> settled_;
    char server_[kMaxAddressBytes];
    std::unique_ptr<char[]> backups_;  // backup_count_ slots of kMaxAddressBytes
    int32_t backup_count_ = 0;
    char error_[kErrorTextBytes];
    std::FILE* download_file_ = nullptr;
    StatusChannel& channel_;
    MessageSink& messages_;
    TransferControl control_;
    TrustedKeys keys_;
    // Only with a key: the received version.sig (kMaxSignatureTextBytes) and
    // the release signature it held once it passed every check.
    std::unique_ptr<char[]> signature_text_;
    std::unique_ptr<ReleaseSignature> signature_;
};

}  // namespace engine
