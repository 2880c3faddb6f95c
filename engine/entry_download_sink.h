// The run's DownloadSink for one entry of the work list: each chunk goes to
// the open download file and its digest, then into the entry's done,
// version.ini, DoneBytes and a RecProgress record, so a later run resumes
// after the last chunk that reached the disk.
//
// Thread contract: used on the worker thread only; DoneBytes is read by the
// window without a lock, records go through the channel's own lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/download_digest.h"
#include "engine/manifest.h"
#include "engine/status_channel.h"
#include "engine/transfer.h"

namespace engine {

class EntryDownloadSink : public DownloadSink {
public:
    // file: the open download file, chunks are appended. list: the work list
    // whose entry index grows. manifest_path: rewritten after every chunk,
    // unless *writes_stopped (the run's ManifestWritesStopped) is set.
    // digest: takes every chunk that reached the file (null: none kept).
    EntryDownloadSink(std::FILE* file, WorkList* list, int32_t index,
                      std::atomic<int32_t>* done_bytes, StatusChannel* channel,
                      const char* manifest_path, const std::atomic<bool>* writes_stopped,
                      DownloadDigest* digest)
        : file_(file),
          list_(list),
          index_(index),
          done_bytes_(done_bytes),
          channel_(channel),
          manifest_path_(manifest_path),
          writes_stopped_(writes_stopped),
          digest_(digest) {}

    // True once version.ini could not be saved (RecFileFailed was written):
    // the window shows that as the end of the run.
    bool manifest_failed() const { return manifest_failed_; }

    // Writes and flushes the chunk, adds it to the digest, done and DoneBytes, saves
    // version.ini and reports RecProgress. A chunk that cannot be written, or
    // a version.ini that cannot be saved (RecFileFailed), is refused; done
    // then counts only bytes that reached the file.
    bool Add(const char* data, size_t length) override;

private:
    std::FILE* file_;
    WorkList* list_;
    int32_t index_;
    std::atomic<int32_t>* done_bytes_;
    StatusChannel* channel_;
    const char* manifest_path_;
    const std::atomic<bool>* writes_stopped_;
    DownloadDigest* digest_;
    bool manifest_failed_ = false;
};

}  // namespace engine
