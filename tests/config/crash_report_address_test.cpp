// The crash-report address: the configured host when it is a valid host,
// otherwise the default, always within the 1024-byte buffer and zero-filled.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/crash_report_address.h"
#include "tests/support/game_folder.h"

namespace {

// Used whenever the host is refused, the empty host included.
const std::string kDefaultAddress = "http://dump.example.com/accept.php";

// One host label of the given length.
std::string Label(size_t length) { return std::string(length, 'a'); }

// Accepted hosts are dot-separated labels of letters, digits and hyphens, none empty or longer
// than 63 and none beginning or ending with a hyphen, with an optional port from 1 to 65535. Any
// scheme, path, query, fragment, credentials, space or byte above 127 is refused. Case is kept.
TEST(CrashReportAddressTest, HostDecidesOrDefaultTakesOver) {
    struct Case {
        std::string host;
        std::string address;  // empty: the default
    };
    // 63 + 1 + 63 + 1 + 63 + 1 + 61 = 253 characters, the longest name accepted; one more 'a' is
    // refused.
    const std::string longest_name =
        Label(63) + "." + Label(63) + "." + Label(63) + "." + Label(61);
    const Case cases[] = {
        {"crash.example.org", "http://crash.example.org/accept.php"},
        {"127.0.0.1:8080", "http://127.0.0.1:8080/accept.php"},
        {"Dump-1.Example.NET", "http://Dump-1.Example.NET/accept.php"},
        {"localhost:65535", "http://localhost:65535/accept.php"},
        {longest_name + ":65535", "http://" + longest_name + ":65535/accept.php"},
        {"", ""},
        {"evil.example/upload", ""},
        {"user:pw@host.example", ""},
        {"http://host.example", ""},
        {"host.example:0", ""},
        {"host.example:65536", ""},
        {"host.example:", ""},
        {"host.example:80:81", ""},
        {"host example", ""},
        {"host.example?x=1", ""},
        {"host.example#x", ""},
        {"a..b", ""},
        {".host.example", ""},
        {"host.example.", ""},
        {"-host.example", ""},
        {"host-.example", ""},
        {"h\xC9\xFD.example", ""},
        {Label(64) + ".example", ""},
        {longest_name + "a", ""},
        {std::string(2000, 'a'), ""},
    };
    for (const Case& c : cases) {
        // The trace keeps 80 characters so the 2000-character case stays readable.
        SCOPED_TRACE(c.host.substr(0, 80));
        char out[config::kCrashReportAddressBytes];
        // Filling with 'x' first means the zero check below passes only if every byte after the
        // address was written.
        std::memset(out, 'x', sizeof out);
        config::FormCrashReportAddress(c.host.c_str(), out);
        std::string expected = c.address.empty() ? kDefaultAddress : c.address;
        EXPECT_EQ(std::string(out), expected);
        EXPECT_EQ(config::IsValidCrashReportHost(c.host.c_str()), !c.address.empty());
        // The rest of the buffer is zero-filled for the library that keeps it.
        bool zero_filled = true;
        for (size_t i = expected.size(); i < sizeof out; ++i) zero_filled &= out[i] == '\0';
        EXPECT_TRUE(zero_filled);
    }
}

// The host comes from key host of [Dump] in updatecfg.ini; a missing file, section or refused
// value gives the default.
TEST(CrashReportAddressTest, HostIsReadFromUpdateConfig) {
    testsupport::GameFolder folder;
    ASSERT_TRUE(folder.Enter());
    // The 253-character name plus ":65535" is 259 characters.
    const std::string longest_host =
        Label(63) + "." + Label(63) + "." + Label(63) + "." + Label(61) + ":65535";
    struct Case {
        const char* name;
        std::string ini;  // empty: no updatecfg.ini
        std::string address;
    };
    const Case cases[] = {
        {"no file", "", kDefaultAddress},
        {"no section", "[run]\r\ngame_exe=game.exe\r\n", kDefaultAddress},
        {"set", "[Dump]\r\nhost=reports.example.net:81\r\n",
         "http://reports.example.net:81/accept.php"},
        {"refused", "[Dump]\r\nhost=reports.example.net/x\r\n", kDefaultAddress},
        {"longest", "[Dump]\r\nhost=" + longest_host + "\r\n",
         "http://" + longest_host + "/accept.php"},
        // Cut to the longest valid length this would look valid; it is refused.
        {"longer than any host", "[Dump]\r\nhost=" + longest_host + "/x\r\n", kDefaultAddress},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Remove("updatecfg.ini");
        if (!c.ini.empty()) {
            ASSERT_TRUE(folder.Write("updatecfg.ini", c.ini));
        }
        char out[config::kCrashReportAddressBytes];
        config::ReadCrashReportAddress(out);
        EXPECT_EQ(std::string(out), c.address);
    }
}

}  // namespace
