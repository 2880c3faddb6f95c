// Appends lines to update_error.log; a log that cannot be opened only loses the line.
#include "engine/error_log.h"

#include <cstdarg>
#include <cstdio>

namespace engine {
namespace {

// Opens, writes and closes the log for each line, so each line is flushed when the call returns
// and no handle is kept between calls.
void AppendLine(const char* format, ...) {
    std::FILE* log = std::fopen(kErrorLogPath, "a+");
    if (log == nullptr) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(log, format, args);
    va_end(args);
    std::fclose(log);
}

}  // namespace

void ResetErrorLog() {
    // Mode "w" truncates the log to empty; a log that cannot be opened is left as it is.
    std::FILE* log = std::fopen(kErrorLogPath, "w");
    if (log != nullptr) std::fclose(log);
}

// Each logger fills one fixed format ending in a newline, so each call adds one line unless text
// itself holds newlines.
void LogManifestFailure(int code, const char* text) {
    AppendLine("下载version.ini错误(%d):%s\n", code, text);
}

void LogManifestLine(int line, const char* text) {
    AppendLine("version.ini第%d行无法识别:%s\n", line, text);
}

void LogSignatureRefused(const char* address, const char* reason) {
    AppendLine("%s/version.sig校验失败:%s\n", address, reason);
}

void LogFileFailure(const char* name, int code, const char* text) {
    AppendLine("下载%s文件，错误(%d):%s\n", name, code, text);
}

void LogRefusedEntry(const char* name, const char* reason) {
    AppendLine("拒绝处理%s文件:%s\n", name, reason);
}

}  // namespace engine
