// A minimal HTTP server on 127.0.0.1 for the crash reporter's tests: it takes
// one request per connection (headers and a Content-Length body), records it,
// answers with a fixed status and closes. Answers can be held back until
// Release(), to catch a client in the middle of a transfer.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct ReceivedRequest {
    std::string head;  // request line and headers, up to the blank line
    std::string body;
};

class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(int status);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    bool Listening() const { return port_ != 0; }
    // "http://127.0.0.1:<port><path>".
    std::string Url(const char* path) const;

    void HoldAnswers();
    void Release();
    // True once count requests have arrived in full.
    bool WaitForRequests(size_t count, int timeout_ms);
    std::vector<ReceivedRequest> Requests();

private:
    void Serve();
    void HandleConnection(uintptr_t connection);

    int status_;
    uintptr_t listener_;
    unsigned short port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool hold_ = false;
    bool stopping_ = false;
    std::vector<ReceivedRequest> requests_;
    std::thread thread_;
};

}  // namespace testsupport
