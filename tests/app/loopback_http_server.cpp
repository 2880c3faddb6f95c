// LoopbackHttpServer: one accepting thread, one connection at a time.
#include "tests/app/loopback_http_server.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace testsupport {

namespace {

// Once more than 64 KiB has arrived without a blank line ending the headers, the connection is
// dropped and nothing is recorded.
constexpr size_t kMaxHeadBytes = 64 * 1024;
constexpr size_t kMaxBodyBytes = 64 * 1024 * 1024;
// Applied as SO_RCVTIMEO, so a client that stalls makes recv fail after 20 s and frees the single
// serving thread for the next connection.
constexpr DWORD kReceiveTimeoutMs = 20000;

// The match ignores case but needs a CRLF before the header name, which the request line always
// supplies. 17 is the length of "\r\ncontent-length:". A missing or non-numeric value gives 0,
// meaning an empty body.
size_t ContentLength(const std::string& head) {
    std::string lower = head;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    return std::strtoul(lower.c_str() + at + 17, nullptr, 10);
}

}  // namespace

// Binding to port 0 lets the system choose a free port, which getsockname reads back. On any
// failure listener_ stays invalid, port_ stays 0 so Listening() is false, and no thread starts.
LoopbackHttpServer::LoopbackHttpServer(int status) : status_(status), listener_(INVALID_SOCKET) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) return;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 8) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closesocket(listener);
        return;
    }
    listener_ = listener;
    port_ = ntohs(address.sin_port);
    // The thread starts last, so Serve sees listener_ and port_ already set.
    thread_ = std::thread([this] { Serve(); });
}

// Setting stopping_ releases a handler blocked on a held answer. Closing the listener then makes
// accept fail so Serve returns. Without both, the join would hang.
LoopbackHttpServer::~LoopbackHttpServer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (listener_ != INVALID_SOCKET) closesocket(listener_);  // ends the accept
    if (thread_.joinable()) thread_.join();
    WSACleanup();
}

std::string LoopbackHttpServer::Url(const char* path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttpServer::HoldAnswers() {
    std::lock_guard<std::mutex> lock(mutex_);
    hold_ = true;
}

void LoopbackHttpServer::Release() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hold_ = false;
    }
    changed_.notify_all();
}

// Counts every request recorded since construction and returns false on timeout.
bool LoopbackHttpServer::WaitForRequests(size_t count, int timeout_ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                             [&] { return requests_.size() >= count; });
}

std::vector<ReceivedRequest> LoopbackHttpServer::Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void LoopbackHttpServer::Serve() {
    for (;;) {
        SOCKET connection = accept(listener_, nullptr, nullptr);
        if (connection == INVALID_SOCKET) return;
        HandleConnection(connection);
        closesocket(connection);
    }
}

void LoopbackHttpServer::HandleConnection(uintptr_t connection) {
    DWORD timeout = kReceiveTimeoutMs;
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
               sizeof timeout);
    std::string received;
    size_t head_end = std::string::npos;
    size_t wanted = 0;
    char buffer[16 * 1024];
    for (;;) {
        if (head_end == std::string::npos) {
            head_end = received.find("\r\n\r\n");
            if (head_end != std::string::npos) {
                // Example: a blank line found at 100 with Content-Length 5 gives wanted = 100 + 4
                // + 5 = 109 bytes.
                wanted = head_end + 4 + ContentLength(received.substr(0, head_end + 2));
            } else if (received.size() > kMaxHeadBytes) {
                return;
            }
        }
        if (head_end != std::string::npos && received.size() >= wanted) break;
        if (received.size() > kMaxHeadBytes + kMaxBodyBytes) return;
        int got = recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) return;
        received.append(buffer, static_cast<size_t>(got));
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The head keeps the last header's CRLF. The body is everything after the blank line,
        // including any bytes beyond Content-Length.
        requests_.push_back({received.substr(0, head_end + 2), received.substr(head_end + 4)});
        changed_.notify_all();
        // The request is recorded and announced before the hold, so WaitForRequests succeeds while
        // the client still waits for its answer.
        changed_.wait(lock, [&] { return !hold_ || stopping_; });
    }
    char answer[128];
    int length = std::snprintf(answer, sizeof answer,
                               "HTTP/1.1 %d Test\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                               status_);
    send(connection, answer, length, 0);
}

}  // namespace testsupport
