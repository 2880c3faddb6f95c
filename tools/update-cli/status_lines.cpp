// Status texts; the literals are GBK at run time (-fexec-charset=GBK).
#include "tools/update-cli/status_lines.h"

#include <cstdio>

#include "engine/status_channel.h"
#include "engine/version.h"

namespace updatecli {

namespace {

// Room for the longest text: two names of 263 bytes cannot occur in one
// line, and the numbers take at most 11 bytes each.
constexpr size_t kMaxStatusTextBytes = 768;

// Formats into a fixed stack buffer. An encoding error gives "". Output that does not fit is cut
// to 767 bytes, because snprintf returns the full untruncated length.
template <typename... Args>
std::string Format(const char* format, Args... args) {
    char text[kMaxStatusTextBytes];
    const int length = std::snprintf(text, sizeof text, format, args...);
    if (length < 0) return "";
    return std::string(text, static_cast<size_t>(length) < sizeof text ? static_cast<size_t>(length)
                                                                       : sizeof text - 1);
}

// Record values are reinterpreted as signed 32-bit numbers for the %d fields.
int32_t Value(const engine::StatusRecord& record, int index) {
    return static_cast<int32_t>(record.values[index]);
}

}  // namespace

int32_t KiloBytes(int32_t bytes) {
    // In 64 bits, so that sizes near the 32-bit limit do not wrap.
    return static_cast<int32_t>((static_cast<int64_t>(bytes) + 1023) / 1024);
}

std::string StatusText(const engine::StatusRecord& record, const RunFigures& figures) {
    const int32_t done_kb = KiloBytes(figures.done_bytes);
    const int32_t total_kb = KiloBytes(figures.total_bytes);
    switch (record.code) {
        case engine::RecTotals:
            return Format("总共 %d 个文件(%d KB/%d KB)", figures.total_files, done_kb, total_kb);
        case engine::RecProgress:
            // values[1] fills the first figure of the current file and values[0] the second. The
            // run totals come from figures.
            return Format("下载 %s (%d KB/%d KB)，总共 %d 个文件(%d KB/%d KB)", record.text,
                          KiloBytes(Value(record, 1)), KiloBytes(Value(record, 0)), figures.total_files,
                          done_kb, total_kb);
        case engine::RecMerging:
            return Format("下载完成，正在合并 %s", record.text);
        case engine::RecRedownload:
            return Format("%s校验失败，重新下载(%d KB/%d KB)，总共 %d 个文件(%d KB/%d KB)", record.text,
                          KiloBytes(Value(record, 1)), KiloBytes(Value(record, 0)), figures.total_files,
                          done_kb, total_kb);
        case engine::RecDone:
            // The packed local version is split into three parts through the engine's accessors.
            return Format("升级完成(本地版本%d.%d.%d)", engine::VersionMajor(figures.local_version),
                          engine::VersionMinor(figures.local_version),
                          engine::VersionPatch(figures.local_version));
        case engine::RecDownloadFailed:
            // The error code shown is values[0] of the failure record.
            return Format("更新失败,请尝试其他升级服务器,错误代码(%d)", Value(record, 0));
        case engine::RecMergeFailed:
            return "更新失败，请尝试重新运行升级程序！";
        case engine::RecFileFailed:
            return "更新失败，请尝试重新运行更新程序。";
        case engine::RecManualDownload:
            return "请手动下载更新！";
        default:
            return "";
    }
}

std::string NoConnectionText() { return "连接升级服务器失败！"; }

std::string FileFailedBoxText() {
    return "更新程序无法正常更新游戏，可能原因：\n1. 文件是只读属性\n2. 文件正被其它程序使用\n"
           "3. 当前用户无操作权限\n请检查游戏目录下的文件，尝试重新运行更新程序。";
}

std::string FileFailedBoxCaption(uint32_t system_error) {
    // The system error is cast to int so that it matches %d.
    return Format("错误(%d)", static_cast<int>(system_error));
}

}  // namespace updatecli
