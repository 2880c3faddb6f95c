// The crash-report address handed to dump.dll: "http://<host>/accept.php",
// the host being a deployment setting read from updatecfg.ini [Dump] host
// (docs/configuration.md).
//
// The host is a DNS name or IPv4 address with an optional ":port". A value
// that is empty, too long or holds anything else (a path, user information,
// blanks, a scheme) is refused and the default host is used instead, so the
// configuration can only name the server, never change what is posted where.
#pragma once

#include <cstddef>

namespace config {

// The address buffer the process entry keeps for the life of the process.
constexpr size_t kCrashReportAddressBytes = 1024;
// A DNS name has at most 253 characters, each label 1 to 63.
constexpr size_t kMaxCrashHostNameChars = 253;
constexpr size_t kMaxHostLabelChars = 63;
// Name, ':' and five port digits.
constexpr size_t kMaxCrashHostChars = kMaxCrashHostNameChars + 6;

constexpr char kCrashReportSection[] = "Dump";
constexpr char kCrashReportHostKey[] = "host";
// Reserved for examples: a deployment that leaves the key out posts nowhere real.
constexpr char kDefaultCrashReportHost[] = "dump.example.com";

// True when host is a host name or IPv4 address of valid characters, with an
// optional port from 1 to 65535.
bool IsValidCrashReportHost(const char* host);

// Fills out with zeros and writes "http://<host>/accept.php", the default host
// taking the place of one that is not valid.
void FormCrashReportAddress(const char* host, char (&out)[kCrashReportAddressBytes]);

// The same with the host read from updatecfg.ini of the current directory.
void ReadCrashReportAddress(char (&out)[kCrashReportAddressBytes]);

}  // namespace config
