// Every chunk of a download: on disk first, then counted, saved and reported.
#include "engine/entry_download_sink.h"

#include <climits>

#include "engine/local_manifest.h"
#include "engine/status_records.h"
#include "platform/system_error.h"

namespace engine {

bool EntryDownloadSink::Add(const char* data, size_t length) {
    ManifestEntry& entry = list_->entries[index_];
    // done is a signed 32-bit count in the manifest; more never fits it.
    if (entry.done < 0 || length > static_cast<size_t>(INT32_MAX - entry.done)) return false;
    // Only bytes that reached the disk count, so a resume never skips any.
    if (std::fwrite(data, 1, length, file_) != length || std::fflush(file_) != 0) return false;
    if (digest_ != nullptr) digest_->Add(data, length);
    entry.done += static_cast<int32_t>(length);
    if (!SaveManifest(*list_, manifest_path_, writes_stopped_)) {
        WriteFileFailed(*channel_, manifest_path_, platform::LastErrorCode());
        manifest_failed_ = true;
        return false;
    }
    done_bytes_->fetch_add(static_cast<int32_t>(length), std::memory_order_relaxed);
    WriteProgress(*channel_, entry.name, static_cast<uint32_t>(entry.size),
                  static_cast<uint32_t>(entry.done));
    return true;
}

}  // namespace engine
