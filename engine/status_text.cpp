// Status lines; the literals are GBK at run time.
#include "engine/status_text.h"

#include <cstdio>

#include "engine/release_keys.h"
#include "engine/status_channel.h"
#include "engine/version.h"

namespace engine {

const char kNoConnectionText[] = "连接升级服务器失败！";

const char kFileFailedBoxText[] =
    "更新程序无法正常更新游戏，可能原因：\n1. 文件是只读属性\n2. 文件正被其它程序使用\n"
    "3. 当前用户无操作权限\n请检查游戏目录下的文件，尝试重新运行更新程序。";

// The value comes from a record's u32, so any number that matches none of the listed checks gets
// the default text.
const char* SignatureRefusedReason(uint32_t check) {
    switch (static_cast<SignatureCheck>(check)) {
    case SignatureCheck::UnknownKey:
        return "签名密钥不受信任";
    case SignatureCheck::BadSignature:
        return "签名无效";
    case SignatureCheck::ManifestMismatch:
        return "version.ini与签名不符";
    case SignatureCheck::VersionMismatch:
        return "签名版本与version.ini不符";
    case SignatureCheck::Expired:
        return "签名已过期";
    case SignatureCheck::Rollback:
        return "服务器上的版本低于本地版本";
    default:
        return "签名文件缺失或损坏";
    }
}

// Rounds up: 1 byte gives 1, 1024 gives 1 and 1025 gives 2. The 64-bit argument keeps bytes + 1023
// from wrapping for u32 values near their limit.
int32_t SizeKb(int64_t bytes) { return static_cast<int32_t>((bytes + 1023) / 1024); }

bool FormatStatusLine(const StatusRecord& record, const RunFigures& figures,
                      char (&out)[kStatusLineBytes]) {
    // All four sizes are computed for every record. values[0] and values[1] mean file size and
    // received bytes only for RecProgress and RecRedownload, and the other cases do not use them.
    const int32_t done_kb = SizeKb(figures.done_bytes);
    const int32_t total_kb = SizeKb(figures.total_bytes);
    const int32_t file_kb = SizeKb(record.values[0]);
    const int32_t received_kb = SizeKb(record.values[1]);
    const uint32_t version = figures.local_version;
    // Cleared first so that the default case returns false with out empty, as the header promises.
    out[0] = '\0';
    switch (record.code) {
    case RecTotals:
        std::snprintf(out, sizeof out, "总共 %d 个文件(%d KB/%d KB)", figures.total_files, done_kb,
                      total_kb);
        return true;
    case RecProgress:
        std::snprintf(out, sizeof out, "下载 %s (%d KB/%d KB)，总共 %d 个文件(%d KB/%d KB)",
                      record.text, received_kb, file_kb, figures.total_files, done_kb, total_kb);
        return true;
    case RecMerging:
        std::snprintf(out, sizeof out, "下载完成，正在合并 %s", record.text);
        return true;
    case RecRedownload:
        std::snprintf(out, sizeof out,
                      "%s校验失败，重新下载(%d KB/%d KB)，总共 %d 个文件(%d KB/%d KB)", record.text,
                      received_kb, file_kb, figures.total_files, done_kb, total_kb);
        return true;
    case RecSignatureRefused:
        std::snprintf(out, sizeof out, "更新签名校验失败：%s",
                      SignatureRefusedReason(record.values[0]));
        return true;
    case RecDone:
        std::snprintf(out, sizeof out, "升级完成(本地版本%u.%u.%u)", VersionMajor(version),
                      VersionMinor(version), VersionPatch(version));
        return true;
    case RecDownloadFailed:
        // The libcurl code is printed through a signed int conversion.
        std::snprintf(out, sizeof out, "更新失败,请尝试其他升级服务器,错误代码(%d)",
                      static_cast<int>(record.values[0]));
        return true;
    case RecMergeFailed:
        // These three end states print fixed text; none of the record's values or its path appears
        // in the line.
        std::snprintf(out, sizeof out, "%s", "更新失败，请尝试重新运行升级程序！");
        return true;
    case RecFileFailed:
        std::snprintf(out, sizeof out, "%s", "更新失败，请尝试重新运行更新程序。");
        return true;
    case RecManualDownload:
        std::snprintf(out, sizeof out, "%s", "请手动下载更新！");
        return true;
    default:
        return false;
    }
}

// The caption literal plus a signed 32-bit number of at most 11 characters fits the 32-byte
// buffer.
void FormatFileFailedCaption(uint32_t system_error, char (&out)[kFileFailedCaptionBytes]) {
    std::snprintf(out, sizeof out, "错误(%d)", static_cast<int>(system_error));
}

}  // namespace engine
