// The manual download fallback address of updatecfg.ini [ManualDownload].
#include "config/manual_download_address.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/game_folder.h"

namespace {

TEST(ManualDownloadFallbackTest, ReadWholeOrNotAtAll) {
    const std::string longest = "http://" + std::string(120, 'a');
    const struct {
        const char* name;
        std::string file;  // updatecfg.ini, "" for none
        std::string expected;
    } cases[] = {
        {"no file: no fallback", "", ""},
        {"no key", "[Dump]\r\nhost=dump.example.com\r\n", ""},
        {"set", "[ManualDownload]\r\naddress=dl.example.com/new\r\n", "dl.example.com/new"},
        {"127 characters", "[ManualDownload]\r\naddress=" + longest + "\r\n", longest},
        {"128 characters would be cut", "[ManualDownload]\r\naddress=" + longest + "b\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::GameFolder folder;
        ASSERT_TRUE(folder.Enter());
        if (!c.file.empty()) {
            ASSERT_TRUE(folder.Write("updatecfg.ini", c.file));
        }
        char out[config::kManualDownloadAddressBytes];
        std::fill(out, out + sizeof out, 'x');
        config::ReadManualDownloadFallback(out);
        EXPECT_EQ(std::string(out), c.expected);
    }
}

}  // namespace
