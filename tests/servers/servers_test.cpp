// The local update servers behave as the engine's scenario tests assume:
// nginx serves byte ranges, vsftpd logs in anonymously and resumes, and each
// mode of the fault server breaks a transfer the way it promises.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "tests/support/test_servers.h"

namespace {

constexpr long kSize = 200000;  // several of libcurl's receive chunks
constexpr long kResume = 70001;

// Bytes whose every position differs from its neighbours, so an offset error
// or a corrupted byte shows up in a comparison.
std::string Pattern(long size) {
    std::string bytes(static_cast<size_t>(size), '\0');
    unsigned state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    return bytes;
}

struct Fetched {
    CURLcode code = CURLE_OK;
    long status = 0;  // HTTP status or FTP reply code
    std::string body;
};

size_t Append(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

constexpr long kGiveUpSeconds = 60;  // a broken server must fail the test, not hang it

// One transfer as the updater makes it: anonymous login, optional resume.
Fetched Fetch(const std::string& url, long resume_from = 0, long give_up_seconds = kGiveUpSeconds) {
    Fetched fetched;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERPWD, "anonymous:tester@example.com");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &fetched.body);
    if (resume_from) curl_easy_setopt(curl, CURLOPT_RESUME_FROM, resume_from);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, give_up_seconds);
    fetched.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &fetched.status);
    curl_easy_cleanup(curl);
    return fetched;
}

class ServersTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(testsupport::LoadTestServers(&servers_, &error)) << error;
    }
    // Publishes bytes under servers_test/<folder>/<name>; returns the path below www.
    std::string Publish(const std::string& folder, const std::string& name,
                        const std::string& bytes) {
        const std::string relative = "servers_test/" + folder + "/" + name;
        EXPECT_TRUE(testsupport::WriteServedFile(servers_, relative, bytes)) << relative;
        return relative;
    }
    testsupport::TestServers servers_;
    const std::string file_ = Pattern(kSize);
};

TEST_F(ServersTest, NginxServesWholeFilesAndByteRanges) {
    const std::string url = servers_.http_base + "/" + Publish("nginx", "data/a.bin", file_);

    const Fetched whole = Fetch(url);
    EXPECT_EQ(CURLE_OK, whole.code);
    EXPECT_EQ(200, whole.status);
    EXPECT_TRUE(whole.body == file_);

    const Fetched rest = Fetch(url, kResume);
    EXPECT_EQ(CURLE_OK, rest.code);
    EXPECT_EQ(206, rest.status);
    EXPECT_TRUE(rest.body == file_.substr(kResume));

    // Resuming a file that is already complete: nginx answers 416, which
    // libcurl takes for "nothing left" (result 0, no body) unless HTTP errors
    // are made to fail, when it is result 22.
    const Fetched past = Fetch(url, kSize);
    EXPECT_EQ(CURLE_OK, past.code);
    EXPECT_EQ(416, past.status);
    EXPECT_EQ(0u, past.body.size());

    EXPECT_EQ(404, Fetch(servers_.http_base + "/servers_test/nginx/missing.bin").status);
}

TEST_F(ServersTest, VsftpdLogsInAnonymouslyAndResumes) {
    const std::string url = servers_.ftp_base + "/" + Publish("vsftpd", "data/a.bin", file_);

    const Fetched whole = Fetch(url);
    EXPECT_EQ(CURLE_OK, whole.code) << curl_easy_strerror(whole.code);
    EXPECT_TRUE(whole.body == file_);

    const Fetched rest = Fetch(url, kResume);
    EXPECT_EQ(CURLE_OK, rest.code) << curl_easy_strerror(rest.code);
    EXPECT_TRUE(rest.body == file_.substr(kResume));

    // Resuming at the end fetches nothing; past the end is the result the
    // updater treats quietly.
    const Fetched at_end = Fetch(url, kSize);
    EXPECT_EQ(CURLE_OK, at_end.code);
    EXPECT_EQ(0u, at_end.body.size());
    EXPECT_EQ(CURLE_BAD_DOWNLOAD_RESUME, Fetch(url, kSize + 1).code);
    EXPECT_EQ(CURLE_REMOTE_FILE_NOT_FOUND,
              Fetch(servers_.ftp_base + "/servers_test/vsftpd/missing.bin").code);
}

enum class Body {
    kWhole,
    kRest,
    kFirstHalf,
    kFirstHalfOfRest,
    kEmpty,
    kCorrupted,
    kManifest,
    kHalfManifest,
    kErrorPage,
    kBigManifest,
    kManyEntries
};

struct FaultCase {
    const char* mode;
    const char* name;  // version.ini or a game file
    long resume_from;
    CURLcode code;
    long status;
    Body body;
    long served;  // bytes the server counts as sent
};

const char kManifest[] = "version = 1.0.1\na.bin = Replace(1.0.1, 200000, 0, 0)\n";
constexpr long kManifestSize = sizeof kManifest - 1;

const FaultCase kFaultCases[] = {
    {"ok", "a.bin", 0, CURLE_OK, 200, Body::kWhole, kSize},
    {"ok", "a.bin", kResume, CURLE_OK, 206, Body::kRest, kSize - kResume},
    {"drop", "a.bin", 0, CURLE_PARTIAL_FILE, 200, Body::kFirstHalf, kSize / 2},
    {"drop", "a.bin", kResume, CURLE_PARTIAL_FILE, 206, Body::kFirstHalfOfRest,
     (kSize - kResume) / 2},
    {"drop", "version.ini", 0, CURLE_OK, 200, Body::kManifest, kManifestSize},
    {"drop-all", "version.ini", 0, CURLE_PARTIAL_FILE, 200, Body::kHalfManifest, kManifestSize / 2},
    {"stall", "a.bin", 0, CURLE_OPERATION_TIMEDOUT, 200, Body::kFirstHalf, kSize / 2},
    {"slow", "a.bin", 0, CURLE_OK, 200, Body::kWhole, kSize},
    {"norange", "a.bin", kResume, CURLE_RANGE_ERROR, 200, Body::kEmpty, kSize},
    {"norange", "a.bin", 0, CURLE_OK, 200, Body::kWhole, kSize},
    // libcurl itself takes a 416 to a resume request for "nothing left to fetch".
    {"416", "a.bin", kResume, CURLE_OK, 416, Body::kEmpty, 0},
    {"416", "a.bin", 0, CURLE_OK, 200, Body::kWhole, kSize},
    {"wrong", "a.bin", 0, CURLE_OK, 200, Body::kCorrupted, kSize},
    {"404", "a.bin", 0, CURLE_OK, 404, Body::kErrorPage, 0},
    {"500", "a.bin", 0, CURLE_OK, 500, Body::kErrorPage, 0},
    {"404", "version.ini", 0, CURLE_OK, 200, Body::kManifest, kManifestSize},
    {"404-all", "version.ini", 0, CURLE_OK, 404, Body::kErrorPage, 0},
    {"500-all", "version.ini", 0, CURLE_OK, 500, Body::kErrorPage, 0},
    {"bigmanifest", "version.ini", 0, CURLE_OK, 200, Body::kBigManifest, -1},
    {"manyentries", "version.ini", 0, CURLE_OK, 200, Body::kManyEntries, -1},
    {"bigmanifest", "a.bin", 0, CURLE_OK, 200, Body::kWhole, kSize},
};

class FaultServerTest : public ServersTest, public ::testing::WithParamInterface<int> {};

TEST_P(FaultServerTest, BreaksTransfersAsItsModeSays) {
    const FaultCase& c = kFaultCases[GetParam()];
    const std::string folder = "fault" + std::to_string(GetParam());
    Publish(folder, "a.bin", file_);
    Publish(folder, "version.ini", kManifest);
    const std::string request =
        "/" + std::string(c.mode) + "/servers_test/" + folder + "/" + c.name;
    SCOPED_TRACE(request);

    // A stalled server is left after 2 s; it would wait for 120.
    const bool stalls = std::string(c.mode) == "stall";
    const Fetched got =
        Fetch(servers_.fault_base + request, c.resume_from, stalls ? 2 : kGiveUpSeconds);
    EXPECT_EQ(c.code, got.code) << curl_easy_strerror(got.code);
    EXPECT_EQ(c.status, got.status);
    const std::string& b = got.body;
    switch (c.body) {
    case Body::kWhole:
        EXPECT_TRUE(b == file_);
        break;
    case Body::kRest:
        EXPECT_TRUE(b == file_.substr(kResume));
        break;
    case Body::kFirstHalf:
        EXPECT_TRUE(b == file_.substr(0, kSize / 2));
        break;
    case Body::kFirstHalfOfRest:
        EXPECT_TRUE(b == file_.substr(kResume, (kSize - kResume) / 2));
        break;
    case Body::kEmpty:
        EXPECT_EQ(0u, b.size());
        break;
    case Body::kCorrupted: {
        ASSERT_EQ(file_.size(), b.size());
        size_t same = 0;
        for (size_t i = 0; i < b.size(); ++i) same += b[i] == file_[i];
        EXPECT_EQ(0u, same);
        break;
    }
    case Body::kManifest:
        EXPECT_EQ(kManifest, b);
        break;
    case Body::kHalfManifest:
        EXPECT_EQ(std::string(kManifest, kManifestSize / 2), b);
        break;
    case Body::kErrorPage:
        EXPECT_NE(std::string::npos, b.find("<html>"));
        break;
    case Body::kBigManifest:
        EXPECT_GT(b.size(), 102400u);
        EXPECT_EQ(0u, b.rfind("version = 9.9.9\n", 0));
        EXPECT_NE(std::string::npos, b.find(" = Replace(9.9.9, 1, 0, 0)\n"));
        break;
    case Body::kManyEntries: {
        EXPECT_LT(b.size(), 102400u);
        EXPECT_EQ(0u, b.rfind("version = 9.9.9\n", 0));
        size_t entries = 0;
        for (size_t at = 0; (at = b.find("(9.9.9, 1, 0, 0)\n", at)) != std::string::npos; ++at)
            ++entries;
        EXPECT_EQ(2561u, entries);
        break;
    }
    }
    const testsupport::ServedCounts counts = testsupport::ReadFaultCounts(servers_, request);
    EXPECT_EQ(1, counts.requests);
    if (c.served >= 0) {
        EXPECT_EQ(c.served, counts.bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FaultServerTest,
                         ::testing::Range(0, static_cast<int>(std::size(kFaultCases))));

TEST_F(ServersTest, DropFirstDropsOnlyTheFirstRequestSoAResumeCompletes) {
    Publish("dropfirst", "a.bin", file_);
    const std::string request = "/dropfirst/servers_test/dropfirst/a.bin";

    const Fetched first = Fetch(servers_.fault_base + request);
    EXPECT_EQ(CURLE_PARTIAL_FILE, first.code);
    const Fetched rest = Fetch(servers_.fault_base + request, static_cast<long>(first.body.size()));
    EXPECT_EQ(CURLE_OK, rest.code);
    EXPECT_EQ(206, rest.status);
    EXPECT_TRUE(first.body + rest.body == file_);

    const testsupport::ServedCounts counts = testsupport::ReadFaultCounts(servers_, request);
    EXPECT_EQ(2, counts.requests);
    EXPECT_EQ(kSize, counts.bytes);  // the second request fetched only the rest
}

}  // namespace
