#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace tapvault::test {

// A plain loopback socket for requests no HTTP library would send: slow,
// pipelined, oversized or malformed ones.
class RawConnection {
public:
    explicit RawConnection(int port, std::chrono::milliseconds readTimeout = std::chrono::seconds(5)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        timeval timeout{static_cast<time_t>(readTimeout.count() / 1000),
                        static_cast<suseconds_t>(readTimeout.count() % 1000 * 1000)};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { close(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }

    bool Send(const std::string& data) {
        return send(fd_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
    }

    struct Reply {
        int status = 0;
        std::string head;
        std::string body;
    };

    // The next complete answer; status 0 when the connection closed or the
    // read timed out first.
    Reply Read() {
        for (;;) {
            const std::size_t end = pending_.find("\r\n\r\n");
            if (end != std::string::npos) {
                Reply reply;
                reply.head = pending_.substr(0, end + 2);
                std::size_t length = 0;
                if (const std::size_t at = reply.head.find("Content-Length: "); at != std::string::npos) {
                    length = std::stoul(reply.head.substr(at + 16));
                }
                if (pending_.size() >= end + 4 + length) {
                    reply.body = pending_.substr(end + 4, length);
                    if (reply.head.rfind("HTTP/1.1 ", 0) == 0) reply.status = std::stoi(reply.head.substr(9, 3));
                    pending_.erase(0, end + 4 + length);
                    return reply;
                }
            }
            char buffer[4096];
            const ssize_t count = recv(fd_, buffer, sizeof buffer, 0);
            if (count <= 0) return {};
            pending_.append(buffer, static_cast<std::size_t>(count));
        }
    }

    // Whether the server closed the connection (reads end of stream) within the read timeout.
    bool ClosedByServer() {
        char buffer[4096];
        for (;;) {
            const ssize_t count = recv(fd_, buffer, sizeof buffer, 0);
            if (count == 0) return true;
            if (count < 0) return errno == ECONNRESET;
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::string pending_;
};

// Sends raw request bytes on a fresh connection; the status of the answer
// (0 if none came within a few seconds).
inline int RawStatus(int port, const std::string& request) {
    RawConnection connection(port);
    if (!connection.connected() || !connection.Send(request)) return 0;
    return connection.Read().status;
}

}  // namespace tapvault::test
