// The stages of one update run, in their fixed order.
#include "engine/update_worker.h"

#include <cstring>
#include <ctime>

#include "engine/apply_entry.h"
#include "engine/crc32.h"
#include "engine/download_digest.h"
#include "engine/entry_download_sink.h"
#include "engine/entry_name.h"
#include "engine/error_log.h"
#include "engine/file_hash.h"
#include "engine/path_ops.h"
#include "engine/status_records.h"
#include "platform/clock.h"
#include "platform/file_attributes.h"
#include "platform/file_system.h"
#include "platform/system_error.h"
#include "platform/timer_resolution.h"

namespace engine {
namespace {

constexpr char kErrorCaption[] = "error";

void CopyAddress(char* out, const char* address) {
    size_t length = strnlen(address, kMaxAddressBytes - 1);
    std::memcpy(out, address, length);
    out[length] = '\0';
}

}  // namespace

UpdateWorker::UpdateWorker(const char* address, StatusChannel& channel, const char* backups,
                           int32_t backup_count, MessageSink& messages)
    : work_(new WorkList),
      remote_(new WorkList),
      merged_(new WorkList),
      receive_(new char[kMaxManifestBytes + 1]),
      settled_(new bool[kMaxEntries]()),
      channel_(channel),
      messages_(messages) {
    CopyAddress(server_, address);
    if (backups != nullptr && backup_count > 0) {
        backup_count_ = backup_count < kMaxBackupAddresses ? backup_count : kMaxBackupAddresses;
        backups_.reset(new char[static_cast<size_t>(backup_count_) * kMaxAddressBytes]);
        for (int32_t i = 0; i < backup_count_; ++i) {
            CopyAddress(&backups_[static_cast<size_t>(i) * kMaxAddressBytes],
                        backups + static_cast<size_t>(i) * kMaxAddressBytes);
        }
    }
    error_[0] = '\0';
    control_.stop_flag = &StopFlag;
    control_.writes_stopped = &ManifestWritesStopped;
    platform::MakeDirectory(kDownloadFolder);
    LoadLocalManifest(kLocalManifestPath, work_.get());
    LocalVersion.store(work_->version);
}

UpdateWorker::~UpdateWorker() {
    if (download_file_ != nullptr) std::fclose(download_file_);
}

void UpdateWorker::SetTrustedKeys(const TrustedKeys& keys) {
    keys_ = keys;
    if (!IsSigned()) return;
    signature_text_.reset(new char[kMaxSignatureTextBytes]);
    signature_.reset(new ReleaseSignature);
}

void UpdateWorker::Run() {
    // For the whole run: 1 ms pauses that last 1 ms on every system, and one
    // connection per server for all the files of the release.
    platform::TimerResolutionScope fine_timer;
    TransferShare share;
    control_.share = &share;
    RunStages();
    control_.share = nullptr;
}

void UpdateWorker::RunStages() {
    // StopFlag was cleared by Start; clearing it again here would lose a stop
    // request made between Start and the first step of the run.
    error_[0] = '\0';
    ResetErrorLog();
    if (ManifestStage() == StageEnd::EndRun) return;
    ReportTotals();
    if (DownloadStage() == StageEnd::EndRun) return;
    if (ApplyStage() == StageEnd::EndRun) return;
    WriteDone(channel_);
}

// Fetches the remote manifest, checks and parses it, and merges it into a
// copy of the work list; the work list changes only when all of it was
// taken. Returns the attempt's result.
int UpdateWorker::FetchAndMerge() {
    ReceiveBuffer buffer{receive_.get(), kMaxManifestBytes, 0};
    int code = FetchManifest(server_, &buffer, control_, error_);
    if (code != kResultOk) return code;
    code = ReadRemoteManifest(buffer.length);
    if (code != kResultOk) return code;
    if (IsSigned()) {
        code = CheckSignature(buffer.length);
        if (code != kResultOk) return code;
    }
    *merged_ = *work_;
    uint32_t remote_version = remote_->version;
    MergeRemote(merged_.get(), remote_.get());
    merged_->version = remote_version;
    if (merged_->overflowed) return TooManyEntries();
    work_.swap(merged_);
    return kResultOk;
}

int UpdateWorker::TooManyEntries() {
    // A cut list would end as "complete" with files missing.
    std::snprintf(error_, sizeof(error_), "version.ini lists more than %d entries",
                  static_cast<int>(kMaxEntries));
    return kResultTooLarge;
}

// The one place a received manifest is judged before anything of it is
// used: it must read whole, or the attempt fails and the local manifest
// stays as it was.
int UpdateWorker::ReadRemoteManifest(size_t length) {
    receive_[length] = '\0';
    ManifestCheck check;
    ParseManifest(receive_.get(), length, remote_.get(), &check);
    if (check.fault == ManifestFault::TooLong || remote_->overflowed) return TooManyEntries();
    if (check.fault != ManifestFault::None) {
        std::snprintf(
            error_, sizeof(error_), "version.ini line %d is not %s: %s",
            static_cast<int>(check.line),
            check.fault == ManifestFault::NoHeader ? "\"version = a.b.c\"" : "a known entry",
            check.text);
        LogManifestLine(check.line, check.text);
        return kResultBadManifest;
    }
    return kResultOk;
}

// Fetches version.sig from the same address and checks it against the
// manifest just received (receive_, manifest_length bytes) and the installed
// version. A refusal fails the attempt like a failed transfer, so the next
// attempt or backup address gets its chance: one tampered mirror must not
// stop a player whose backup is sound.
int UpdateWorker::CheckSignature(size_t manifest_length) {
    ReceiveBuffer buffer{signature_text_.get(), kMaxSignatureTextBytes, 0};
    char transfer_error[kErrorTextBytes] = "";
    const int code = FetchServedText(server_, kSignatureName, &buffer, control_, transfer_error);
    // A stop request ends the attempt as it would any transfer.
    if (code == kResultWriteRefused && StopFlag.load() != 0) return code;
    SignatureCheck check = SignatureCheck::Malformed;
    const char* reason = transfer_error;
    if (code == kResultOk) {
        const SignatureContext context{&keys_,          receive_.get(),
                                       manifest_length, remote_->version,
                                       work_->version,  static_cast<int64_t>(std::time(nullptr))};
        SignatureParse parse = SignatureParse::Ok;
        check = CheckReleaseSignature(signature_text_.get(), buffer.length, context,
                                      signature_.get(), &parse);
        if (check == SignatureCheck::Ok) return kResultOk;
        reason = check == SignatureCheck::Malformed ? DescribeSignatureParse(parse)
                                                    : DescribeSignatureCheck(check);
    } else if (code == kResultTooLarge) {
        reason = DescribeSignatureParse(SignatureParse::TooLong);
    }
    std::snprintf(error_, sizeof(error_), "%s: %.200s", kSignatureName, reason);
    LogSignatureRefused(server_, reason);
    WriteSignatureRefused(channel_, static_cast<uint32_t>(check));
    return kResultSignatureRefused;
}

UpdateWorker::StageEnd UpdateWorker::ManifestStage() {
    // A stop request is looked at before every attempt and during every
    // pause: a player who closed the window gets no box and waits for no
    // further address.
    int code = kResultOk;
    bool fetched = false;
    for (int attempt = 0; attempt < kManifestAttempts && !fetched; ++attempt) {
        if (Stopped()) return StageEnd::EndRun;
        code = FetchAndMerge();
        fetched = code == kResultOk;
        if (!fetched && !PauseUnlessStopped(kRetryPauseMs)) return StageEnd::EndRun;
    }
    for (int32_t i = 0; i < backup_count_ && !fetched; ++i) {
        CopyAddress(server_, &backups_[static_cast<size_t>(i) * kMaxAddressBytes]);
        for (int attempt = 0; attempt < kBackupManifestAttempts && !fetched; ++attempt) {
            if (Stopped()) return StageEnd::EndRun;
            code = FetchAndMerge();
            fetched = code == kResultOk;
            if (!fetched && !PauseUnlessStopped(kRetryPauseMs)) return StageEnd::EndRun;
        }
    }
    if (!fetched) {
        messages_.Show(error_, kErrorCaption);
        ServerReached.store(0);
        StopFlag.store(1);
        WriteDownloadFailed(channel_, static_cast<uint32_t>(code));
        LogManifestFailure(code, code == kResultSignatureRefused ? kSignatureRefusedText
                                                                 : TransferResultText(code));
        return StageEnd::EndRun;
    }
    LocalVersion.store(work_->version);
    if (work_->count > 0 && !SaveManifest(*work_, kLocalManifestPath, &ManifestWritesStopped)) {
        WriteFileFailed(channel_, kLocalManifestPath, platform::LastErrorCode());
        return StageEnd::EndRun;
    }
    ServerReached.store(1);
    return StageEnd::Next;
}

void UpdateWorker::ReportTotals() {
    // Sizes are 32-bit in the records; sums wrap like the fields they fill.
    uint32_t total = 0;
    uint32_t done = 0;
    for (int32_t i = 0; i < work_->count; ++i) {
        const ManifestEntry& entry = work_->entries[i];
        if (entry.action == ActionKind::CheckCRC) continue;  // done holds an action there
        total += static_cast<uint32_t>(entry.size);
        done += static_cast<uint32_t>(entry.done);
    }
    TotalBytes.store(static_cast<int32_t>(total));
    DoneBytes.store(static_cast<int32_t>(done));
    WriteTotals(channel_, static_cast<uint32_t>(work_->count), total, done);
}

// Sleeps in short steps; false as soon as a stop is requested.
bool UpdateWorker::PauseUnlessStopped(uint32_t milliseconds) {
    for (uint32_t slept = 0; slept < milliseconds; slept += kStopPollMs) {
        if (Stopped()) return false;
        platform::SleepMs(kStopPollMs);
    }
    return !Stopped();
}

bool UpdateWorker::PersistManifest() {
    if (SaveManifest(*work_, kLocalManifestPath, &ManifestWritesStopped, true)) return true;
    WriteFileFailed(channel_, kLocalManifestPath, platform::LastErrorCode());
    return false;
}

// Whether the file at native_path is the one the release describes: with a
// key, the signed size and SHA-256 of its name; without, its crc (0: the
// file is not checked).
bool UpdateWorker::MatchesRelease(const ManifestEntry& entry, const char* native_path) {
    if (!IsSigned()) return entry.crc == 0 || FileCrc(native_path) == entry.crc;
    int64_t size = 0;
    uint8_t digest[kDigestBytes];
    return FileSha256(native_path, &size, digest) && MatchesSignedFile(entry, size, digest);
}

bool UpdateWorker::MatchesSignedFile(const ManifestEntry& entry, int64_t size,
                                     const uint8_t (&sha256)[kDigestBytes]) const {
    const SignedFile* file = FindSignedFile(*signature_, entry.name);
    return file != nullptr && size == file->size &&
           std::memcmp(sha256, file->sha256, kDigestBytes) == 0;
}

DigestKind UpdateWorker::DigestFor(const ManifestEntry& entry) const {
    if (IsSigned()) return DigestKind::Sha256;
    return entry.crc != 0 ? DigestKind::Crc32 : DigestKind::LengthOnly;
}

// The same judgement as MatchesRelease, over the bytes a download wrote.
bool UpdateWorker::DigestMatchesRelease(const ManifestEntry& entry, DownloadDigest& digest) const {
    switch (digest.kind()) {
    case DigestKind::LengthOnly:
        return true;
    case DigestKind::Crc32:
        return digest.crc() == entry.crc;
    case DigestKind::Sha256:
        break;
    }
    uint8_t sha256[kDigestBytes];
    digest.FinishSha256(sha256);
    return MatchesSignedFile(entry, digest.length(), sha256);
}

UpdateWorker::StageEnd UpdateWorker::RefuseEntry(const ManifestEntry& entry) {
    LogRefusedEntry(entry.name, kReasonUnsafeName);
    WriteFileFailed(channel_, entry.name, kRefusedNameError);
    return StageEnd::EndRun;
}

namespace {

// A difference of two sizes from the manifest, taken in 64 bits (hostile
// sizes overflow 32), wrapped into the 32-bit counter it is added to.
int32_t Wrap32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// Actions that use the downloaded file update/<name>.
bool UsesDownloadedFile(ActionKind action) {
    switch (action) {
    case ActionKind::ExecuteExit:
    case ActionKind::ReplaceSelf:
    case ActionKind::Execute:
    case ActionKind::Replace:
    case ActionKind::Merge:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Whether update/<name> is still the finished download: with a crc, the
// crc decides (as when it was accepted); without one, its length.
bool UpdateWorker::IsDownloadIntact(const ManifestEntry& entry) {
    char path[kMaxDownloadPathBytes];
    char native[platform::kMaxPathBytes];
    if (!DownloadPath(entry.name, path, sizeof(path)) || !platform::NativePath(path, native)) {
        return false;
    }
    int64_t length = platform::FileLength(path);
    if (length < 0) return false;
    if (IsSigned()) return MatchesRelease(entry, native);
    if (entry.crc != 0) return FileCrc(native) == entry.crc;
    return length == entry.size;
}

// Whether entry index needs nothing more from the download stage. A done
// that equals size from an earlier run is only a claim: the file may have
// been emptied, quarantined or never written (a kill between download and
// apply), and applying it then would install nothing under "complete". So
// such an entry is checked once per run; a file that fails is fetched again
// from its start. A CheckCRC entry's done holds its fallback action, never
// progress, so it is never passed over before its check.
bool UpdateWorker::PassOver(int32_t index) {
    ManifestEntry& entry = work_->entries[index];
    if (entry.done != entry.size) return false;
    if (settled_[index]) return true;
    if (entry.action == ActionKind::CheckCRC) return false;
    if (!UsesDownloadedFile(entry.action) || !IsEntryNameAccepted(entry)) return true;
    settled_[index] = true;
    if (IsDownloadIntact(entry)) return true;
    // An empty file lost nothing that was counted: it is simply fetched.
    if (entry.done != 0) {
        DoneBytes.fetch_sub(entry.done);
        entry.done = 0;
        WriteRedownload(channel_, entry.name, static_cast<uint32_t>(entry.size), 0);
    }
    return false;
}

UpdateWorker::StageEnd UpdateWorker::DownloadStage() {
    int32_t i = 0;
    while (i < work_->count) {
        if (StopFlag.load() != 0) return StageEnd::EndRun;
        if (work_->entries[i].action == ActionKind::DownLoad) return StageEnd::Next;
        while (i < work_->count && PassOver(i)) ++i;
        if (i == work_->count) return StageEnd::Next;
        ManifestEntry& entry = work_->entries[i];
        // The name of a DownLoad entry is a web page, never a file to fetch.
        if (entry.action == ActionKind::DownLoad) return StageEnd::Next;
        if (!IsEntryNameAccepted(entry)) return RefuseEntry(entry);
        if (entry.action == ActionKind::CheckCRC) {
            char installed[platform::kMaxPathBytes];
            if ((!IsSigned() && entry.crc == 0) ||
                (platform::NativePath(entry.name, installed) && MatchesRelease(entry, installed))) {
                entry.done = entry.size;
                settled_[i] = true;
                continue;
            }
            entry.action = static_cast<ActionKind>(entry.done);
            entry.done = 0;
            TotalBytes.fetch_add(entry.size);
            WriteRedownload(channel_, entry.name, static_cast<uint32_t>(entry.size), 0);
            if (entry.action == ActionKind::DownLoad) return StageEnd::Next;
        }
        if (IsSigned() && FindSignedFile(*signature_, entry.name) == nullptr) {
            // Nothing could ever vouch for this file: refused, never fetched.
            LogRefusedEntry(entry.name, kReasonUnsignedFile);
            WriteFileFailed(channel_, entry.name, kUnsignedFileError);
            return StageEnd::EndRun;
        }
        if (DownloadEntry(i) == StageEnd::EndRun) return StageEnd::EndRun;
        if (entry.action == ActionKind::ExecuteExit || entry.action == ActionKind::ReplaceSelf) {
            return StageEnd::Next;  // later entries wait for the next run
        }
    }
    return StageEnd::Next;
}

// Transfer attempts for one entry until its file is accepted, or the run ends.
UpdateWorker::StageEnd UpdateWorker::DownloadEntry(int32_t index) {
    ManifestEntry& entry = work_->entries[index];
    char path[kMaxDownloadPathBytes];
    char native[platform::kMaxPathBytes];
    if (!DownloadPath(entry.name, path, sizeof(path)) || !platform::NativePath(path, native)) {
        return RefuseEntry(entry);
    }
    int last_code = kResultOk;
    bool open_failed = false;
    uint32_t open_error = 0;
    for (int attempt = 0; attempt < kFileAttempts; ++attempt) {
        if (attempt > 0 && !PauseUnlessStopped(kRetryPauseMs)) return StageEnd::EndRun;
        if (Stopped()) return StageEnd::EndRun;
        platform::MakeWritable(native);
        if (entry.done != 0) {
            // Resume from what the manifest says reached the disk: bytes
            // written after the last manifest rewrite are cut off, and a file
            // shorter than done (or gone) is fetched again from its start.
            int64_t length = platform::FileLength(path);
            if (length < entry.done || entry.done < 0) {
                DoneBytes.fetch_sub(entry.done);
                entry.done = 0;
            } else if (length > entry.done) {
                platform::TruncateFile(path, static_cast<uint64_t>(entry.done));
            }
        }
        // The part kept from earlier attempts starts the digest; a part that
        // cannot be read back is fetched again.
        DownloadDigest digest(DigestFor(entry));
        if (entry.done != 0 &&
            !(digest.AddFile(native, entry.done) && digest.length() == entry.done)) {
            DoneBytes.fetch_sub(entry.done);
            entry.done = 0;
            digest.Restart();
        }
        if (entry.done != 0) {
            download_file_ = std::fopen(native, "ab+");
        } else {
            CreateParentDirectories(path);
            download_file_ = std::fopen(native, "wb+");
        }
        open_failed = download_file_ == nullptr;
        if (open_failed) {
            open_error = platform::LastErrorCode();
            continue;
        }
        EntryDownloadSink sink(download_file_, work_.get(), index, &DoneBytes, &channel_,
                               kLocalManifestPath, &ManifestWritesStopped, &digest);
        int code = FetchFile(server_, entry.name, entry.size, entry.done, sink, control_, error_);
        std::fclose(download_file_);
        download_file_ = nullptr;
        // The window shows RecFileFailed as the end of the run: so it is.
        if (sink.manifest_failed()) return StageEnd::EndRun;
        // A transfer the player stopped is no failure to report.
        if (Stopped()) return StageEnd::EndRun;
        if (code == kResultOk) {
            if (DigestMatchesRelease(entry, digest)) {
                // A file shorter or longer than announced is still the one
                // the crc vouches for; fetching past its end would never end.
                // (A signed release names the exact size.) The save after
                // the last chunk already holds done = size when the lengths
                // agree; the next run checks the file again before it uses it.
                const bool recorded = entry.done == entry.size;
                DoneBytes.fetch_add(Wrap32(int64_t{entry.size} - entry.done));
                entry.done = entry.size;
                settled_[index] = true;
                if (!recorded && !PersistManifest()) return StageEnd::EndRun;
                return StageEnd::Next;
            }
            platform::DeleteFileAt(path);
            DoneBytes.fetch_sub(entry.done);
            entry.done = 0;
            if (!PersistManifest()) return StageEnd::EndRun;
            WriteRedownload(channel_, entry.name, static_cast<uint32_t>(entry.size), 0);
            last_code = kResultOk;
            continue;
        }
        last_code = code;
        if (code == kResultRangeIgnored || code == kResultResumeRefused) {
            // The server answers a resume with the whole file, or refuses
            // the position (FTP: the file there is shorter): start over, or
            // every later attempt and run would fail the same way.
            DoneBytes.fetch_sub(entry.done);
            entry.done = 0;
            if (!PersistManifest()) return StageEnd::EndRun;
        }
        // 33 is mended by the next attempt on its own: no box to dismiss.
        if (code != kResultWriteRefused && code != kResultResumeRefused &&
            code != kResultRangeIgnored) {
            messages_.Show(error_, kErrorCaption);
        }
        LogFileFailure(entry.name, code, TransferResultText(code));
        if (StopFlag.load() != 0) return StageEnd::EndRun;
    }
    if (open_failed) {
        WriteFileFailed(channel_, path, open_error);
    } else {
        WriteDownloadFailed(channel_, static_cast<uint32_t>(last_code));
    }
    return StageEnd::EndRun;
}

UpdateWorker::StageEnd UpdateWorker::ApplyStage() {
    ApplyContext context{work_.get(),
                         &channel_,
                         &messages_,
                         &StopFlag,
                         reinterpret_cast<uint8_t*>(receive_.get()),
                         kMaxManifestBytes,
                         &ManifestWritesStopped};
    for (int32_t i = 0; i < work_->count; ++i) {
        if (ApplyEntry(context, i) == ApplyOutcome::EndRun) return StageEnd::EndRun;
    }
    return StageEnd::Next;
}

}  // namespace engine
