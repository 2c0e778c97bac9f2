// tapvault-usage-probe: the load shapes bench/server_load.sh needs besides
// wrk, against any HTTP server on loopback (the usage server or nginx):
//
//   burst PORT N          N game-style clients connect at once, each posts one
//                         report and leaves its connection open; prints how
//                         many were answered and how fast
//   slow PORT N SECONDS   N connections that stay idle or trickle a request a
//                         byte every 2 s (re-opened when closed), while one
//                         normal client posts reports one after another;
//                         prints that client's latency percentiles
//   flood PORT N SECONDS  N connections sending endless header lines as fast
//                         as they can (re-opened when closed)
//
// Plain POSIX sockets and epoll, one thread per role.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kPath = "/Tapvault/api/PostStartCount";

// What the game's HTTP client sends for a report: a bare POST, no
// Connection header.
std::string GameRequest() {
    return std::string("POST ") + kPath +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: tapvault\r\nAccept: */*\r\nContent-Length: 0\r\n\r\n";
}

void RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A non-blocking socket with its connect started; -1 when out of sockets.
int StartConnect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    const sockaddr_in address = Loopback(port);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether buffer holds one whole answer (header and Content-Length body).
bool WholeAnswer(const std::string& buffer) {
    const std::size_t end = buffer.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    std::size_t length = 0;
    const std::size_t at = buffer.find("Content-Length: ");
    if (at != std::string::npos && at < end) length = std::strtoul(buffer.c_str() + at + 16, nullptr, 10);
    return buffer.size() >= end + 4 + length;
}

int StatusOf(const std::string& buffer) {
    return buffer.rfind("HTTP/1.", 0) == 0 && buffer.size() > 12 ? std::atoi(buffer.c_str() + 9) : 0;
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()));
    return values[index];
}

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int Burst(int port, int clients) {
    struct Client {
        int fd = -1;
        bool sent = false;
        bool done = false;
        std::string received;
        double latencyMs = 0;
        int status = 0;
    };
    std::vector<Client> all(static_cast<std::size_t>(clients));
    const int poller = epoll_create1(0);
    const std::string request = GameRequest();
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i].fd = StartConnect(port);
        if (all[i].fd < 0) continue;
        epoll_event event{};
        event.events = EPOLLOUT | EPOLLIN;
        event.data.u64 = i;
        epoll_ctl(poller, EPOLL_CTL_ADD, all[i].fd, &event);
    }
    // The game gives up on a report after 15 s.
    const Clock::time_point deadline = start + std::chrono::seconds(15);
    int finished = 0;
    std::vector<epoll_event> events(1024);
    while (finished < clients && Clock::now() < deadline) {
        const int count = epoll_wait(poller, events.data(), static_cast<int>(events.size()), 100);
        for (int e = 0; e < count; ++e) {
            Client& client = all[events[static_cast<std::size_t>(e)].data.u64];
            if (client.done) continue;
            if (!client.sent && (events[static_cast<std::size_t>(e)].events & EPOLLOUT)) {
                int error = 0;
                socklen_t length = sizeof error;
                getsockopt(client.fd, SOL_SOCKET, SO_ERROR, &error, &length);
                if (error == 0 && send(client.fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                                      static_cast<ssize_t>(request.size())) {
                    client.sent = true;
                    epoll_event event{};
                    event.events = EPOLLIN;
                    event.data.u64 = events[static_cast<std::size_t>(e)].data.u64;
                    epoll_ctl(poller, EPOLL_CTL_MOD, client.fd, &event);
                } else if (error != 0) {
                    client.done = true;
                    ++finished;
                }
                continue;
            }
            char buffer[4096];
            const ssize_t read = recv(client.fd, buffer, sizeof buffer, 0);
            if (read > 0) client.received.append(buffer, static_cast<std::size_t>(read));
            if (WholeAnswer(client.received) || read == 0 || (read < 0 && errno != EAGAIN)) {
                client.done = true;
                client.status = StatusOf(client.received);
                client.latencyMs = MillisecondsSince(start);
                ++finished;
                // The connection stays open, as the game's client leaves it.
                epoll_ctl(poller, EPOLL_CTL_DEL, client.fd, nullptr);
            }
        }
    }
    std::vector<double> latencies;
    int ok = 0;
    for (const Client& client : all) {
        if (client.status == 200) {
            ++ok;
            latencies.push_back(client.latencyMs);
        }
    }
    std::printf("burst clients %d answered_200 %d p50_ms %.1f p99_ms %.1f max_ms %.1f\n", clients, ok,
                Percentile(latencies, 0.5), Percentile(latencies, 0.99),
                latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()));
    for (const Client& client : all)
        if (client.fd >= 0) close(client.fd);
    close(poller);
    return 0;
}

// One report on a fresh connection, blocking; its latency, or a negative
// value when it failed.
double OneReport(int port) {
    const Clock::time_point start = Clock::now();
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const sockaddr_in address = Loopback(port);
    const std::string request = GameRequest();
    std::string received;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        ssize_t count = 0;
        while (!WholeAnswer(received) && (count = recv(fd, buffer, sizeof buffer, 0)) > 0) {
            received.append(buffer, static_cast<std::size_t>(count));
        }
    }
    close(fd);
    return StatusOf(received) == 200 ? MillisecondsSince(start) : -1;
}

int Slow(int port, int connections, int seconds) {
    std::atomic<bool> done{false};
    std::atomic<long> opened{0}, reopened{0};
    std::atomic<int> peakOpen{0};
    // The slow side: a single loop over all connections.
    std::thread slow([&] {
        struct Slowpoke {
            int fd = -1;
            std::size_t sent = 0;
            bool trickles = false;
        };
        const std::string partial = GameRequest().substr(0, 40);  // never finished
        std::vector<Slowpoke> all(static_cast<std::size_t>(connections));
        auto open = [&](Slowpoke& poke) {
            poke.fd = StartConnect(port);
            poke.sent = 0;
            if (poke.fd >= 0) ++opened;
        };
        for (std::size_t i = 0; i < all.size(); ++i) {
            all[i].trickles = i % 2 == 0;
            open(all[i]);
        }
        while (!done) {
            int alive = 0;
            for (Slowpoke& poke : all) {
                if (poke.fd < 0) {
                    open(poke);
                    ++reopened;
                    continue;
                }
                // A closed connection shows as readable with nothing to read.
                char probe[512];
                const ssize_t read = recv(poke.fd, probe, sizeof probe, MSG_DONTWAIT);
                if (read == 0 || (read < 0 && errno != EAGAIN && errno != ENOTCONN && errno != EINPROGRESS)) {
                    close(poke.fd);
                    poke.fd = -1;
                    continue;
                }
                ++alive;
                if (poke.trickles && poke.sent < partial.size()) {
                    if (send(poke.fd, partial.data() + poke.sent, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) ++poke.sent;
                }
            }
            peakOpen = std::max(peakOpen.load(), alive);
            for (int i = 0; i < 20 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (Slowpoke& poke : all)
            if (poke.fd >= 0) close(poke.fd);
    });
    // Let the slow connections pile up before measuring.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::vector<double> latencies;
    int failed = 0;
    const Clock::time_point until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
        const double latency = OneReport(port);
        if (latency < 0) {
            ++failed;
        } else {
            latencies.push_back(latency);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    done = true;
    slow.join();
    std::printf(
        "slow connections %d peak_open %d reopened %ld normal_ok %zu normal_failed %d p50_ms %.2f p99_ms %.2f "
        "max_ms %.2f\n",
        connections, peakOpen.load(), reopened.load(), latencies.size(), failed, Percentile(latencies, 0.5),
        Percentile(latencies, 0.99), latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()));
    return 0;
}

int Flood(int port, int connections, int seconds) {
    std::atomic<bool> done{false};
    std::atomic<long long> bytes{0};
    std::atomic<long> reconnects{0};
    std::vector<std::thread> flooders;
    for (int c = 0; c < connections; ++c) {
        flooders.emplace_back([&] {
            const std::string line = "X-Flood: " + std::string(1000, 'f') + "\r\n";
            std::string chunk;
            while (chunk.size() < 64 * 1024) chunk += line;
            while (!done) {
                const int fd = socket(AF_INET, SOCK_STREAM, 0);
                timeval timeout{1, 0};
                setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
                const sockaddr_in address = Loopback(port);
                if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                    const std::string start = std::string("POST ") + kPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
                    ssize_t sent = send(fd, start.data(), start.size(), MSG_NOSIGNAL);
                    while (!done && sent > 0) {
                        sent = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
                        if (sent > 0) bytes += sent;
                    }
                }
                close(fd);
                ++reconnects;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    done = true;
    for (std::thread& flooder : flooders) flooder.join();
    std::printf("flood connections %d sent_mb %.1f connections_opened %ld\n", connections, bytes / 1e6,
                reconnects.load());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    RaiseFileLimit();
    const std::string mode = argc > 1 ? argv[1] : "";
    const int port = argc > 2 ? std::atoi(argv[2]) : 0;
    const int count = argc > 3 ? std::atoi(argv[3]) : 0;
    const int seconds = argc > 4 ? std::atoi(argv[4]) : 10;
    if (port <= 0 || count <= 0) {
        std::fprintf(stderr,
                     "usage: tapvault-usage-probe burst PORT CLIENTS\n"
                     "       tapvault-usage-probe slow PORT CONNECTIONS SECONDS\n"
                     "       tapvault-usage-probe flood PORT CONNECTIONS SECONDS\n");
        return 2;
    }
    if (mode == "burst") return Burst(port, count);
    if (mode == "slow") return Slow(port, count, seconds);
    if (mode == "flood") return Flood(port, count, seconds);
    std::fprintf(stderr, "unknown mode '%s'\n", mode.c_str());
    return 2;
}
