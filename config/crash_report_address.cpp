// Validation of the configured crash-report host and formation of the address.
#include "config/crash_report_address.h"

#include <cstdio>
#include <cstring>

#include "config/ini_file.h"

namespace config {

namespace {

bool IsLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Labels of letters, digits and inner hyphens, separated by single dots.
bool IsValidHostName(const char* name, size_t length) {
    if (length == 0 || length > kMaxCrashHostNameChars) return false;
    size_t label_start = 0;
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && name[i] != '.') {
            if (!IsLetterOrDigit(name[i]) && name[i] != '-') return false;
            continue;
        }
        size_t label_length = i - label_start;
        if (label_length == 0 || label_length > kMaxHostLabelChars) return false;
        if (name[label_start] == '-' || name[i - 1] == '-') return false;
        label_start = i + 1;
    }
    return true;
}

bool IsValidPort(const char* port) {
    size_t length = std::strlen(port);
    if (length == 0 || length > 5) return false;
    unsigned value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (port[i] < '0' || port[i] > '9') return false;
        value = value * 10 + static_cast<unsigned>(port[i] - '0');
    }
    return value >= 1 && value <= 65535;
}

}  // namespace

bool IsValidCrashReportHost(const char* host) {
    size_t length = strnlen(host, kMaxCrashHostChars + 1);
    if (length > kMaxCrashHostChars) return false;
    const char* colon = std::strchr(host, ':');
    if (colon == nullptr) return IsValidHostName(host, length);
    return IsValidHostName(host, static_cast<size_t>(colon - host)) && IsValidPort(colon + 1);
}

void FormCrashReportAddress(const char* host, char (&out)[kCrashReportAddressBytes]) {
    std::memset(out, 0, sizeof out);
    const char* used = IsValidCrashReportHost(host) ? host : kDefaultCrashReportHost;
    // A valid host is far shorter than the buffer, so the text always fits.
    std::snprintf(out, sizeof out, "http://%s/accept.php", used);
}

void ReadCrashReportAddress(char (&out)[kCrashReportAddressBytes]) {
    // One byte more than a valid host may have, so that a longer value is
    // seen as too long instead of being cut to a valid-looking one.
    char host[kMaxCrashHostChars + 2];
    ReadConfigString(kUpdateConfigFile, kCrashReportSection, kCrashReportHostKey,
                     kDefaultCrashReportHost, host, sizeof host);
    FormCrashReportAddress(host, out);
}

}  // namespace config
