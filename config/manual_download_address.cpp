// The manual download fallback address of updatecfg.ini.
#include "config/manual_download_address.h"

#include <cstring>

#include "config/ini_file.h"

namespace config {

void ReadManualDownloadFallback(char (&out)[kManualDownloadAddressBytes]) {
    // One byte more than an address may have, so that a longer value is seen
    // as too long instead of being cut.
    char value[kManualDownloadAddressBytes + 1];
    ReadConfigString(kUpdateConfigFile, kManualDownloadSection, kManualDownloadAddressKey, "",
                     value, sizeof value);
    const size_t length = std::strlen(value);
    out[0] = '\0';
    if (length < kManualDownloadAddressBytes) std::memcpy(out, value, length + 1);
}

}  // namespace config
