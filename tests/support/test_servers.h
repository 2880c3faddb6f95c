// Where the local update servers of the test fixture listen (nginx, vsftpd and
// the fault server of tests/servers) and the folder they all serve. A test gets
// them by registering with updater_use_servers() (cmake/UpdaterTesting.cmake);
// the fixture then names its address file in UPDATER_SERVERS_ENV.
#pragma once

#include <string>

namespace testsupport {

struct TestServers {
    std::string http_base;         // nginx, "http://127.0.0.1:PORT": byte ranges
    std::string ftp_base;          // vsftpd, "ftp://127.0.0.1:PORT": anonymous, any password, REST
    std::string fault_base;        // "http://127.0.0.1:PORT"; fault_base + "/drop/case" is an
                                   // update address whose files all fail (docs/test-servers.md)
    std::string www_root;          // the served folder, in the form this build opens paths
    std::string fault_stats;       // the fault server's counts per request path
    std::string https_base;        // nginx over TLS, "https://127.0.0.1:PORT"; /moved/<path>
                                   // redirects within https, /downgrade/<path> to http_base
    std::string tls_ca_file;       // the CA of https_base's certificate (PEM)
    std::string nginx_access_log;  // one line per request of either nginx server,
                                   // the TCP connection's serial number last
};

// Reads the address file. False, with the reason in *error, when the test runs
// without the fixture or the file is malformed.
bool LoadTestServers(TestServers* servers, std::string* error);

// Writes bytes to www/<relative> ('/' separated), creating its folders; the
// servers see it at once. Tests run in parallel against one set of servers, so
// each keeps to a folder of its own (by convention the test's name).
bool WriteServedFile(const TestServers& servers, const std::string& relative,
                     const std::string& bytes);

struct ServedCounts {
    int requests = 0;
    long long bytes = 0;  // body bytes the fault server sent (or began to send)
};

// The fault server's counts for one request path, e.g. "/ok/case1/a.pak";
// zeros for a path it has not seen.
ServedCounts ReadFaultCounts(const TestServers& servers, const std::string& request_path);

}  // namespace testsupport
