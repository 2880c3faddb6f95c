// Reads the address file of the test servers and the fault server's counts.
#include "tests/support/test_servers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace testsupport {
namespace {

constexpr size_t kMaxLineBytes = 4096;  // longer lines are not ours: a malformed file

// The fixture writes Unix paths; Wine shows the Unix root as drive Z:.
#ifdef _WIN32
std::string HostPath(const std::string& path) {
    return !path.empty() && path[0] == '/' ? "Z:" + path : path;
}
#else
std::string HostPath(const std::string& path) { return path; }
#endif

// Calls take(line) for each line of a text file without its line end; false
// when the file cannot be read or holds an overlong line.
template <typename Take>
bool ForEachLine(const std::string& path, Take take) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char line[kMaxLineBytes];
    bool ok = true;
    while (ok && std::fgets(line, sizeof line, file)) {
        size_t length = std::strlen(line);
        if (length == sizeof line - 1 && line[length - 1] != '\n') ok = false;
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;
        if (ok) take(std::string(line, length));
    }
    std::fclose(file);
    return ok;
}

}  // namespace

bool LoadTestServers(TestServers* servers, std::string* error) {
    const char* env_path = std::getenv("UPDATER_SERVERS_ENV");
    if (!env_path || !*env_path) {
        *error = "UPDATER_SERVERS_ENV is not set: register the test with updater_use_servers()";
        return false;
    }
    TestServers found;
    const std::string path = HostPath(env_path);
    if (!ForEachLine(path, [&](const std::string& line) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos) return;
            const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
            if (key == "HTTP_BASE") found.http_base = value;
            if (key == "FTP_BASE") found.ftp_base = value;
            if (key == "FAULT_BASE") found.fault_base = value;
            if (key == "WWW_ROOT") found.www_root = HostPath(value);
            if (key == "FAULT_STATS") found.fault_stats = HostPath(value);
            if (key == "HTTPS_BASE") found.https_base = value;
            if (key == "TLS_CA_FILE") found.tls_ca_file = HostPath(value);
            if (key == "NGINX_ACCESS_LOG") found.nginx_access_log = HostPath(value);
        })) {
        *error = "cannot read " + path + " (did the update_servers_start test pass?)";
        return false;
    }
    if (found.http_base.empty() || found.ftp_base.empty() || found.fault_base.empty() ||
        found.www_root.empty() || found.fault_stats.empty()) {
        *error = path + " lacks one of HTTP_BASE, FTP_BASE, FAULT_BASE, WWW_ROOT, FAULT_STATS";
        return false;
    }
    *servers = found;
    return true;
}

bool WriteServedFile(const TestServers& servers, const std::string& relative,
                     const std::string& bytes) {
    const std::filesystem::path target = std::filesystem::path(servers.www_root) / relative;
    std::error_code ignored;
    std::filesystem::create_directories(target.parent_path(), ignored);
    FILE* file = std::fopen(target.string().c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

ServedCounts ReadFaultCounts(const TestServers& servers, const std::string& request_path) {
    ServedCounts counts;
    // Lines are "REQUESTS BYTES PATH"; the server replaces the file whole, so
    // it is never seen half written.
    ForEachLine(servers.fault_stats, [&](const std::string& line) {
        int requests = 0;
        long long bytes = 0;
        int path_at = 0;
        if (std::sscanf(line.c_str(), "%d %lld %n", &requests, &bytes, &path_at) == 2 &&
            line.compare(path_at, std::string::npos, request_path) == 0) {
            counts.requests = requests;
            counts.bytes = bytes;
        }
    });
    return counts;
}

}  // namespace testsupport
