// The manual download page's fallback address: updatecfg.ini [ManualDownload]
// address, a deployment setting (the maker's download page), used when the
// server's manual download record carries no usable address. Nothing stands in
// for it in the program: a deployment that leaves it out has no fallback.
#pragma once

#include <cstddef>

namespace config {

// At most 127 characters and the terminator, as the record's own address.
constexpr size_t kManualDownloadAddressBytes = 128;

constexpr char kManualDownloadSection[] = "ManualDownload";
constexpr char kManualDownloadAddressKey[] = "address";

// The value from updatecfg.ini of the current directory; empty when the key is
// missing or empty, and when it is longer than 127 characters (a cut address
// would be a wrong one). Whether it is a web address the dialog checks when it
// opens it.
void ReadManualDownloadFallback(char (&out)[kManualDownloadAddressBytes]);

}  // namespace config
