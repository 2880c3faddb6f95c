// update_error.log in the game directory: one GBK line per failure of the
// current run (the file is emptied when a run starts).
#pragma once

namespace engine {

constexpr char kErrorLogPath[] = "update_error.log";

// Empties the log; a run calls it first.
void ResetErrorLog();

// "下载version.ini错误(<code>):<text>" for a manifest that no address delivered.
void LogManifestFailure(int code, const char* text);

// "version.ini第<line>行无法识别:<text>" for a remote manifest refused
// because that line does not read (the header, or an entry).
void LogManifestLine(int line, const char* text);

// "<address>/version.sig校验失败:<reason>" for a manifest attempt refused by
// its release signature (missing, malformed, expired, another key...).
void LogSignatureRefused(const char* address, const char* reason);

// "下载<name>文件，错误(<code>):<text>" for a failed file transfer.
void LogFileFailure(const char* name, int code, const char* text);

// "拒绝处理<name>文件:<reason>" for an entry the run refused to touch.
void LogRefusedEntry(const char* name, const char* reason);

// Reasons of LogRefusedEntry.
constexpr char kReasonUnsafeName[] = "文件名不安全";
constexpr char kReasonUnverifiedProgram[] = "程序未通过CRC校验";
constexpr char kReasonUnsignedFile[] = "不在更新签名中";

}  // namespace engine
