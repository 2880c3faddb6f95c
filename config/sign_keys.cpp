// [Sign] key0 and key1, read one key at a time like every setting.
#include "config/sign_keys.h"

#include <cstdio>

#include "config/ini_file.h"

namespace config {

SignKeyTexts ReadSignKeyTexts() {
    SignKeyTexts texts;
    for (int32_t i = 0; i < kSignKeyCount; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "key%d", static_cast<int>(i));
        ReadConfigString(kUpdateConfigFile, kSignSection, key, "", texts.Key[i],
                         sizeof texts.Key[i]);
    }
    return texts;
}

}  // namespace config
