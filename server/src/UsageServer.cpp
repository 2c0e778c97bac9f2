#include "UsageServer.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_set>

#include "AdminAuth.h"
#include "Dashboard.h"
#include "UtcDay.h"

namespace tapvault {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::string_view kStartPath = "/Tapvault/api/PostStartCount";
constexpr std::string_view kAdsPath = "/Tapvault/api/PostAdsCount";
constexpr std::string_view kCountsPath = "/Tapvault/api/Counts";
constexpr const char* kJson = "application/json";
constexpr const char* kHtml = "text/html; charset=utf-8";

// After the last answer on a connection the server stops sending and reads
// what the client still sends for a moment, so that closing does not reset
// the connection before the client has read the answer. What it reads is thrown
// away into one small buffer, so a client still sending a megabyte of header
// gets its 431 instead of a reset, at no cost in memory.
constexpr auto kLingerTime = std::chrono::seconds(1);
constexpr std::size_t kLingerBytes = 8 * 1024 * 1024;

void LogError(const std::string& message) {
    // One write per line keeps lines from different threads apart.
    std::cerr << ("tapvault-usage-server: " + message + "\n") << std::flush;
}

std::string ErrorJson(const std::string& message) { return "{\"error\":\"" + message + "\"}"; }

std::string TotalsJson(const UsageTotals& totals) {
    return "{\"start\":" + std::to_string(totals.start) + ",\"ads\":" + std::to_string(totals.ads) + "}";
}

const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 303:
            return "See Other";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Payload Too Large";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Unknown";
    }
}

// One answer, written out by hand: a status line, a few headers and a small body.
struct Answer {
    int status = 200;
    std::string contentType = kJson;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool close = false;

    void Add(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }
};

Answer JsonAnswer(int status, std::string body) { return Answer{status, kJson, std::move(body), {}, false}; }

Answer HtmlAnswer(int status, std::string body) { return Answer{status, kHtml, std::move(body), {}, false}; }

std::string Serialize(const Answer& answer) {
    std::string out;
    out.reserve(160 + answer.body.size());
    out += "HTTP/1.1 ";
    out += std::to_string(answer.status);
    out += ' ';
    out += Reason(answer.status);
    out += "\r\n";
    if (!answer.body.empty() || answer.status != 204) {
        out += "Content-Type: ";
        out += answer.contentType;
        out += "\r\nContent-Length: ";
        out += std::to_string(answer.body.size());
        out += "\r\n";
    }
    for (const auto& [name, value] : answer.headers) {
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    }
    out += answer.close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    out += answer.body;
    return out;
}

// Whether a comma-separated header (Connection) lists the token.
bool HasToken(std::string_view header, std::string_view token) {
    while (!header.empty()) {
        const std::size_t comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        if (item.size() == token.size() && strncasecmp(item.data(), token.data(), token.size()) == 0) return true;
        if (comma == std::string_view::npos) break;
        header.remove_prefix(comma + 1);
    }
    return false;
}

// What the admin side needs of a request, copied so that it can be handled
// on another thread while the connection waits.
struct AdminRequest {
    std::string path;
    http::verb method = http::verb::get;
    std::string authorization;
    std::string cookie;
    std::string body;
    std::string client;
};

}  // namespace

class Connection;

class UsageServer::Impl {
public:
    // One event loop with the connections it owns; they are touched only
    // from the loop's own thread.
    struct Counted {
        std::shared_ptr<Connection> connection;
        bool close = false;
    };
    struct Worker {
        // Declared first so that they outlive the loop, whose destruction
        // destroys the connections still queued in it.
        std::unordered_set<Connection*> connections;
        // Counting requests read in this turn of the loop, committed together
        // once the loop has handled everything that was ready.
        std::vector<Counted> counted;
        std::array<std::int64_t, 2> counts{};  // per UsageEvent
        bool flushQueued = false;
        asio::io_context context{1};
        // Closes the loop's connections that ran past their deadline; it
        // ticks only while the loop has connections.
        asio::steady_timer sweep{context};
        bool sweeping = false;
    };

    Impl(CounterStore& store, UsageServerConfig config);

    Result<int> Bind();
    Status Run();
    void Stop();

    void Accept();
    // Checks the loop's connection deadlines every tick while it has any.
    void Sweep(Worker& worker);
    void OnAccepted(const beast::error_code& error, tcp::socket socket, Worker& worker);
    void Refuse(tcp::socket socket);

    std::int64_t Now() const;
    std::string ClientAddress(const std::string& peer, std::string_view forwardedFor) const;
    bool CorsAllowed(std::string_view origin) const;

    Answer HandleAdmin(const AdminRequest& request);
    // An answer when the request may not see admin pages, nothing when it may.
    std::optional<Answer> Admit(const AdminRequest& request, bool html);
    Answer Login(const AdminRequest& request);
    // Seconds the client must still wait, 0 when it may try a token.
    Result<std::int64_t> ThrottledFor(const std::string& client);
    Answer Throttled(std::int64_t seconds, bool html);

    CounterStore& store_;
    UsageServerConfig config_;
    AdminAuth auth_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning_;
    tcp::acceptor acceptor_;
    asio::steady_timer acceptRetry_;
    std::size_t nextWorker_ = 0;
    std::atomic<std::size_t> open_{0};
    std::atomic<bool> stopping_{false};
    std::mutex stopMutex_;
    bool started_ = false;
    asio::thread_pool adminPool_{2};

    // The thread that commits the loops' batches: loops never wait on the
    // database. It sleeps until a loop queues a batch with no commit under
    // way, then commits until nothing is queued.
    void WakeCommitter();
    void RunCommitter();
    std::mutex commitMutex_;
    std::condition_variable commitWake_;
    bool commitRequested_ = false;
    bool commitStop_ = false;
};

// One client connection. It reads a request, answers it, and reads the next
// one (pipelined requests are answered in the order they came). Its timer
// closes it when a started request is not complete within the request
// timeout or when it sits idle longer than the idle timeout.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(UsageServer::Impl& server, UsageServer::Impl::Worker& worker, tcp::socket socket)
        : server_(server), worker_(worker), socket_(std::move(socket)) {
        beast::error_code ignored;
        const tcp::endpoint peer = socket_.remote_endpoint(ignored);
        peer_ = peer.address().to_string();
        worker_.connections.insert(this);
        if (!worker_.sweeping) server_.Sweep(worker_);
    }
    ~Connection() {
        worker_.connections.erase(this);
        --server_.open_;
    }

    void Start() { WaitForRequest(); }

    // Closes the connection when it ran past its deadline; its pending
    // operation ends with an error and nobody is answered.
    void CloseIfExpired(std::chrono::steady_clock::time_point now) {
        if (now < deadline_) return;
        deadline_ = std::chrono::steady_clock::time_point::max();
        beast::error_code ignored;
        socket_.close(ignored);
    }

    // The server is stopping: a connection between requests closes now, one
    // whose request is being handled closes after its answer.
    void OnStop() {
        closeAfterAnswer_ = true;
        if (state_ == State::Idle || state_ == State::Reading) {
            beast::error_code ignored;
            socket_.close(ignored);
        }
    }

private:
    enum class State { Idle, Reading, Handling, Writing, Closing };

    void WaitForRequest() {
        if (server_.stopping_ || closeAfterAnswer_) return Linger();
        // Bytes already read belong to the next (pipelined) request.
        if (buffer_.size() > 0) return ReadHeader();
        state_ = State::Idle;
        ExpireAfter(server_.config_.idleTimeout);
        socket_.async_read_some(buffer_.prepare(512),
                                [self = shared_from_this()](const beast::error_code& error, std::size_t bytes) {
                                    if (error) return;  // closed, idle too long, or stopping
                                    self->buffer_.commit(bytes);
                                    self->ReadHeader();
                                });
    }

    void ReadHeader() {
        state_ = State::Reading;
        // The clock for the whole request starts with its first byte.
        ExpireAfter(server_.config_.requestTimeout);
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_.config_.maxHeaderBytes));
        parser_->body_limit(server_.config_.maxBodyBytes);
        http::async_read_header(
            socket_, buffer_, *parser_,
            [self = shared_from_this()](const beast::error_code& error, std::size_t) { self->OnHeader(error); });
    }

    void OnHeader(const beast::error_code& error) {
        if (error) return OnReadError(error);
        std::size_t fields = 0;
        for (auto it = parser_->get().begin(); it != parser_->get().end(); ++it) ++fields;
        if (fields > server_.config_.maxHeaderFields) {
            return Refuse(431, "too many header fields");
        }
        if (parser_->is_done()) return Dispatch();
        http::async_read(socket_, buffer_, *parser_,
                         [self = shared_from_this()](const beast::error_code& bodyError, std::size_t) {
                             if (bodyError) return self->OnReadError(bodyError);
                             self->Dispatch();
                         });
    }

    void OnReadError(const beast::error_code& error) {
        if (error == http::error::header_limit) return Refuse(431, "request header too large");
        if (error == http::error::body_limit) return Refuse(413, "body too large");
        // Timeouts, resets and a peer that closed leave nobody to answer;
        // a request that does not parse is told so.
        const bool parseError = &error.category() == &beast::error_code(http::error::bad_method).category() &&
                                error != http::error::end_of_stream && error != http::error::partial_message;
        if (parseError && !server_.stopping_) Refuse(400, "bad request");
    }

    // Answers and closes: the rest of the request is still in the socket.
    void Refuse(int status, const std::string& message) {
        Answer answer = JsonAnswer(status, ErrorJson(message));
        answer.close = true;
        Send(std::move(answer));
    }

    void Dispatch() {
        state_ = State::Handling;
        // A request being handled waits for the database, not the client.
        deadline_ = std::chrono::steady_clock::time_point::max();
        const auto& request = parser_->get();
        std::string_view target(request.target().data(), request.target().size());
        const std::string_view path = target.substr(0, target.find('?'));
        const http::verb method = request.method();
        const bool counting = path == kStartPath || path == kAdsPath;
        const bool keepAlive = request.keep_alive();

        if (counting) {
            const auto origin = request.find(http::field::origin);
            if (origin != request.end() && server_.CorsAllowed({origin->value().data(), origin->value().size()})) {
                corsOrigin_ = std::string(origin->value());
            }
            if (method == http::verb::post) {
                // A count closes its connection unless the client asked to
                // keep it: the game opens a fresh one for every report.
                const auto connection = request.find(http::field::connection);
                const bool askedKeepAlive =
                    keepAlive && connection != request.end() &&
                    HasToken({connection->value().data(), connection->value().size()}, "keep-alive");
                return Count(path == kStartPath ? UsageEvent::Start : UsageEvent::Ads, !askedKeepAlive);
            }
            if (method == http::verb::options) return Send(Preflight(request, keepAlive));
            Answer answer = JsonAnswer(405, ErrorJson("method not allowed"));
            answer.Add("Allow", "POST, OPTIONS");
            answer.close = !keepAlive;
            return Send(WithCors(std::move(answer)));
        }

        Answer answer = JsonAnswer(404, ErrorJson("not found"));
        answer.close = !keepAlive;
        if (server_.auth_.Enabled()) {
            if (path == kCountsPath && method != http::verb::get) {
                answer = JsonAnswer(405, ErrorJson("method not allowed"));
                answer.Add("Allow", "GET");
            } else if (path == "/login" && method == http::verb::get) {
                answer = HtmlAnswer(200, Dashboard::RenderLoginPage(""));
            } else if (path == "/login" && method != http::verb::post) {
                answer = JsonAnswer(405, ErrorJson("method not allowed"));
                answer.Add("Allow", "GET, POST");
            } else if (path == kCountsPath || (path == "/" && method == http::verb::get) || path == "/login") {
                return HandleAdmin(request, std::string(path), keepAlive);
            }
            if (path == kCountsPath || path == "/login") answer.Add("Cache-Control", "no-store");
            answer.close = !keepAlive;
        }
        Send(std::move(answer));
    }

    void Count(UsageEvent event, bool close) {
        UsageServer::Impl::Worker& worker = worker_;
        worker.counted.push_back({shared_from_this(), close});
        ++worker.counts[event == UsageEvent::Start ? 0 : 1];
        if (worker.flushQueued) return;
        worker.flushQueued = true;
        // Posted behind the handlers already queued, so that it runs once the
        // loop has read every request that arrived with this one.
        asio::post(worker.context, [&server = server_, &worker] { Flush(server, worker); });
    }

    // Queues the loop's counts as one batch for the commit thread, which
    // writes it together with what the other loops queued meanwhile (one
    // transaction, one sync). The loop goes on serving its other connections;
    // the answers come back in one hand-over per batch.
    static void Flush(UsageServer::Impl& server, UsageServer::Impl::Worker& worker) {
        auto counted = std::make_shared<std::vector<UsageServer::Impl::Counted>>();
        counted->swap(worker.counted);
        const std::array<std::int64_t, 2> counts = worker.counts;
        worker.counts = {};
        worker.flushQueued = false;

        const std::string day = FormatUtcDay(CurrentUtcDay());
        CounterStore::Increments increments;
        if (counts[0] > 0) increments[{day, UsageEvent::Start}] = counts[0];
        if (counts[1] > 0) increments[{day, UsageEvent::Ads}] = counts[1];
        auto answer = [counted](const Status& committed) {
            for (UsageServer::Impl::Counted& count : *counted) count.connection->FinishCount(committed, count.close);
        };
        // The guard keeps the loop running until the answers are back.
        const bool wake = server.store_.Enqueue(increments, [guard = asio::make_work_guard(worker.context),
                                                             answer =
                                                                 std::move(answer)](const Status& committed) mutable {
            asio::post(guard.get_executor(), [answer = std::move(answer), committed]() mutable { answer(committed); });
            guard.reset();
        });
        if (wake) server.WakeCommitter();
    }

    void FinishCount(const Status& committed, bool close) {
        Answer answer = JsonAnswer(200, "{\"ok\":true}");
        if (!committed) {
            LogError("count not stored: " + committed.error().message);
            answer = JsonAnswer(503, ErrorJson("count not stored"));
        }
        answer.close = close;
        Send(WithCors(std::move(answer)));
    }

    Answer Preflight(const http::request<http::string_body>& request, bool keepAlive) {
        Answer answer{204, kJson, {}, {}, !keepAlive};
        answer.Add("Allow", "POST, OPTIONS");
        if (!corsOrigin_.empty()) {
            answer = WithCors(std::move(answer));
            answer.Add("Access-Control-Allow-Methods", "POST");
            const auto asked = request.find(http::field::access_control_request_headers);
            if (asked != request.end()) answer.Add("Access-Control-Allow-Headers", "Content-Type");
            answer.Add("Access-Control-Max-Age", "86400");
        }
        return answer;
    }

    Answer WithCors(Answer answer) const {
        if (!corsOrigin_.empty()) {
            answer.Add("Access-Control-Allow-Origin", corsOrigin_);
            answer.Add("Vary", "Origin");
        }
        return answer;
    }

    void HandleAdmin(const http::request<http::string_body>& request, std::string path, bool keepAlive) {
        AdminRequest admin;
        admin.path = std::move(path);
        admin.method = request.method();
        if (const auto it = request.find(http::field::authorization); it != request.end())
            admin.authorization = std::string(it->value());
        if (const auto it = request.find(http::field::cookie); it != request.end())
            admin.cookie = std::string(it->value());
        std::string_view forwardedFor;
        if (const auto it = request.find("X-Forwarded-For"); it != request.end())
            forwardedFor = {it->value().data(), it->value().size()};
        admin.client = server_.ClientAddress(peer_, forwardedFor);
        admin.body = request.body();
        pending_.emplace(worker_.context.get_executor());
        asio::post(server_.adminPool_, [self = shared_from_this(), admin = std::move(admin), keepAlive] {
            Answer answer = self->server_.HandleAdmin(admin);
            answer.Add("Cache-Control", "no-store");
            answer.close = answer.close || !keepAlive;
            asio::post(self->worker_.context, [self, answer = std::move(answer)]() mutable {
                self->pending_.reset();
                self->Send(std::move(answer));
            });
        });
    }

    void Send(Answer answer) {
        state_ = State::Writing;
        if (server_.stopping_) answer.close = true;
        closeAfterAnswer_ = closeAfterAnswer_ || answer.close;
        if (closeAfterAnswer_) answer.close = true;
        out_ = Serialize(answer);
        corsOrigin_.clear();
        // A client too slow to read its answer is dropped like a slow sender.
        ExpireAfter(server_.config_.requestTimeout);
        asio::async_write(socket_, asio::buffer(out_),
                          [self = shared_from_this()](const beast::error_code& error, std::size_t) {
                              if (error) return;
                              self->out_.clear();
                              if (self->closeAfterAnswer_) return self->Linger();
                              self->WaitForRequest();
                          });
    }

    // The loop's sweep closes the connection once this has passed: one clock
    // read per step instead of a timer per read and write.
    void ExpireAfter(std::chrono::steady_clock::duration timeout) {
        deadline_ = std::chrono::steady_clock::now() + timeout;
    }

    void Linger() {
        state_ = State::Closing;
        beast::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        ExpireAfter(kLingerTime);
        Drain();
    }

    void Drain() {
        socket_.async_read_some(asio::buffer(discard_),
                                [self = shared_from_this()](const beast::error_code& error, std::size_t bytes) {
                                    self->drained_ += bytes;
                                    if (error || self->drained_ > kLingerBytes) return;
                                    self->Drain();
                                });
    }

    UsageServer::Impl& server_;
    UsageServer::Impl::Worker& worker_;
    tcp::socket socket_;
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> pending_;
    std::string out_;
    std::string peer_;
    std::string corsOrigin_;
    State state_ = State::Idle;
    bool closeAfterAnswer_ = false;
    std::size_t drained_ = 0;
    std::array<char, 2048> discard_;
};

UsageServer::Impl::Impl(CounterStore& store, UsageServerConfig config)
    : store_(store),
      config_(std::move(config)),
      auth_(config_.adminToken),
      acceptor_([&]() -> asio::io_context& {
          std::size_t threads = config_.ioThreads;
          if (threads == 0) threads = std::max(1U, std::thread::hardware_concurrency());
          for (std::size_t i = 0; i < threads; ++i) workers_.push_back(std::make_unique<Worker>());
          return workers_.front()->context;
      }()),
      acceptRetry_(workers_.front()->context) {
    for (auto& worker : workers_) keepRunning_.emplace_back(worker->context.get_executor());
}

Result<int> UsageServer::Impl::Bind() {
    beast::error_code error;
    const asio::ip::address address = asio::ip::make_address(config_.host, error);
    auto fail = [&](const std::string& why) {
        return MakeError("cannot listen on " + config_.host + ":" + std::to_string(config_.port) + " (" + why + ")");
    };
    if (error) return fail("not an IP address");
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(config_.port));
    acceptor_.open(endpoint.protocol(), error);
    // SO_REUSEADDR only: SO_REUSEPORT would let a second server start on the
    // same port and silently take half the reports.
    if (!error) acceptor_.set_option(asio::socket_base::reuse_address(true), error);
    if (!error) acceptor_.bind(endpoint, error);
    // A burst of players opens as many connections at once: the kernel's
    // largest accept queue keeps them from waiting on SYN retries.
    if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        beast::error_code ignored;
        acceptor_.close(ignored);
        return fail(error == asio::error::address_in_use ? "address in use" : error.message());
    }
    return static_cast<int>(acceptor_.local_endpoint().port());
}

Status UsageServer::Impl::Run() {
    {
        std::lock_guard lock(stopMutex_);
        if (stopping_) return {};
        if (!acceptor_.is_open()) return MakeError("the server is not bound to a port");
        started_ = true;
        Accept();
    }
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < workers_.size(); ++i) {
        threads.emplace_back([this, i] { workers_[i]->context.run(); });
    }
    std::thread committer([this] { RunCommitter(); });
    workers_.front()->context.run();
    for (std::thread& thread : threads) thread.join();
    {
        std::lock_guard lock(commitMutex_);
        commitStop_ = true;
    }
    commitWake_.notify_one();
    committer.join();
    adminPool_.join();
    return {};
}

void UsageServer::Impl::Stop() {
    std::lock_guard lock(stopMutex_);
    if (stopping_.exchange(true)) return;
    if (!started_) return;
    asio::post(workers_.front()->context, [this] {
        beast::error_code ignored;
        acceptor_.close(ignored);
        acceptRetry_.cancel();
    });
    for (auto& worker : workers_) {
        asio::post(worker->context, [&worker = *worker] {
            // Closing may drop a connection from the set: iterate a copy.
            const std::vector<Connection*> connections(worker.connections.begin(), worker.connections.end());
            for (Connection* connection : connections) connection->OnStop();
        });
    }
    // Each loop ends once its last connection is done.
    keepRunning_.clear();
}

void UsageServer::Impl::Accept() {
    Worker& worker = *workers_[nextWorker_];
    nextWorker_ = (nextWorker_ + 1) % workers_.size();
    acceptor_.async_accept(worker.context, [this, &worker](const beast::error_code& error, tcp::socket socket) {
        OnAccepted(error, std::move(socket), worker);
    });
}

void UsageServer::Impl::WakeCommitter() {
    {
        std::lock_guard lock(commitMutex_);
        commitRequested_ = true;
    }
    commitWake_.notify_one();
}

void UsageServer::Impl::RunCommitter() {
    for (;;) {
        std::unique_lock lock(commitMutex_);
        commitWake_.wait(lock, [&] { return commitRequested_ || commitStop_; });
        if (!commitRequested_) return;
        commitRequested_ = false;
        lock.unlock();
        // After a commit that took long (a sync), the next waits an eighth as
        // long again, so that the clients just answered can send their next
        // counts in time to share its sync: without it, a sync covers only the
        // requests that arrived during the one before, about half of the
        // connections.
        while (store_.CommitQueued()) {
            const auto pause = std::min<std::chrono::steady_clock::duration>(store_.LastCommitTime() / 8,
                                                                             std::chrono::milliseconds(2));
            if (pause >= std::chrono::microseconds(50)) std::this_thread::sleep_for(pause);
        }
    }
}

void UsageServer::Impl::Sweep(Worker& worker) {
    // Often enough that the shortest limit is kept to within a tenth of it.
    const auto shortest = std::min({std::chrono::steady_clock::duration(config_.requestTimeout),
                                    std::chrono::steady_clock::duration(config_.idleTimeout),
                                    std::chrono::steady_clock::duration(kLingerTime)});
    worker.sweep.expires_after(std::clamp<std::chrono::steady_clock::duration>(
        shortest / 10, std::chrono::milliseconds(5), std::chrono::milliseconds(250)));
    worker.sweeping = true;
    worker.sweep.async_wait([this, &worker](const beast::error_code& error) {
        worker.sweeping = false;
        if (error) return;
        const auto now = std::chrono::steady_clock::now();
        // A closed connection leaves the set only once its handler has run,
        // later in the loop, so the set does not change under this.
        for (Connection* connection : worker.connections) connection->CloseIfExpired(now);
        if (!worker.connections.empty()) Sweep(worker);
    });
}

void UsageServer::Impl::OnAccepted(const beast::error_code& error, tcp::socket socket, Worker& worker) {
    if (error == asio::error::operation_aborted || stopping_) return;
    if (error) {
        // Out of file descriptors (or a connection that died in the queue):
        // wait a moment instead of spinning on the same error.
        static std::atomic<std::int64_t> lastLogged{0};
        if (const std::int64_t now = Now(); lastLogged.exchange(now) != now) {
            LogError("accept failed: " + error.message());
        }
        acceptRetry_.expires_after(std::chrono::milliseconds(50));
        acceptRetry_.async_wait([this](const beast::error_code& waitError) {
            if (!waitError && !stopping_) Accept();
        });
        return;
    }
    if (open_.fetch_add(1) >= config_.maxConnections) {
        --open_;
        Refuse(std::move(socket));
    } else {
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        asio::post(worker.context, [this, &worker, socket = std::move(socket)]() mutable {
            std::make_shared<Connection>(*this, worker, std::move(socket))->Start();
        });
    }
    Accept();
}

void UsageServer::Impl::Refuse(tcp::socket socket) {
    static const std::string kBusy = Serialize(Answer{503, kJson, ErrorJson("too many connections"), {}, true});
    auto stream = std::make_shared<beast::tcp_stream>(std::move(socket));
    stream->expires_after(kLingerTime);
    asio::async_write(*stream, asio::buffer(kBusy), [stream](const beast::error_code& error, std::size_t) {
        if (error) return;
        // Read what the client sent meanwhile, so that closing does not
        // reset the connection before it has read the answer.
        beast::error_code ignored;
        stream->socket().shutdown(tcp::socket::shutdown_send, ignored);
        auto discard = std::make_shared<std::array<char, 1024>>();
        stream->async_read_some(asio::buffer(*discard), [stream, discard](const beast::error_code&, std::size_t) {});
    });
}

std::int64_t UsageServer::Impl::Now() const {
    if (config_.clock) return config_.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string UsageServer::Impl::ClientAddress(const std::string& peer, std::string_view forwardedFor) const {
    if (forwardedFor.empty() ||
        std::find(config_.trustedProxies.begin(), config_.trustedProxies.end(), peer) == config_.trustedProxies.end())
        return peer;
    // The proxy appends the address it saw; earlier entries come from the
    // client and may be anything.
    std::string_view last =
        forwardedFor.substr(forwardedFor.rfind(',') == std::string_view::npos ? 0 : forwardedFor.rfind(',') + 1);
    while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
    while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
    return last.empty() ? peer : std::string(last);
}

bool UsageServer::Impl::CorsAllowed(std::string_view origin) const {
    for (const std::string& allowed : config_.corsOrigins) {
        if (allowed == "*" || allowed == origin) return true;
    }
    return false;
}

Result<std::int64_t> UsageServer::Impl::ThrottledFor(const std::string& client) {
    Result<FailureWindow> window = store_.AdminFailures(client);
    if (!window) return window.error();
    const std::int64_t windowEnd = window->windowStart + config_.adminFailureWindow.count();
    const std::int64_t now = Now();
    if (window->failures >= config_.adminMaxFailures && now < windowEnd) return windowEnd - now;
    return std::int64_t{0};
}

Answer UsageServer::Impl::Throttled(std::int64_t seconds, bool html) {
    Answer answer = html ? HtmlAnswer(429, Dashboard::RenderLoginPage("Too many wrong tokens from your address. Try "
                                                                      "again in " +
                                                                      std::to_string(seconds) + " seconds."))
                         : JsonAnswer(429, ErrorJson("too many wrong tokens"));
    answer.Add("Retry-After", std::to_string(seconds));
    return answer;
}

std::optional<Answer> UsageServer::Impl::Admit(const AdminRequest& request, bool html) {
    const AdminAuth::Credentials presented = AdminAuth::Presented(request.authorization, request.cookie);
    auto unavailable = [&](const Error& error) {
        LogError("admin check failed: " + error.message);
        return html ? HtmlAnswer(503, Dashboard::RenderLoginPage("The usage database cannot be read right now."))
                    : JsonAnswer(503, ErrorJson("admin check failed"));
    };
    if (presented.kind == AdminAuth::Credentials::Kind::None) {
        Answer answer =
            html ? HtmlAnswer(401, Dashboard::RenderLoginPage("")) : JsonAnswer(401, ErrorJson("admin token required"));
        answer.Add("WWW-Authenticate", "Bearer");
        return answer;
    }
    if (presented.kind == AdminAuth::Credentials::Kind::Session) {
        Result<bool> valid = store_.SessionIsValid(presented.value, Now());
        if (!valid) return unavailable(valid.error());
        if (*valid) return std::nullopt;
        return html ? HtmlAnswer(403, Dashboard::RenderLoginPage("Your session is not valid or has expired. Please "
                                                                 "log in again."))
                    : JsonAnswer(403, ErrorJson("session not valid"));
    }
    // A throttled address is refused before its token is even looked at.
    Result<std::int64_t> wait = ThrottledFor(request.client);
    if (!wait) return unavailable(wait.error());
    if (*wait > 0) return Throttled(*wait, html);
    if (auth_.TokenMatches(presented.value)) return std::nullopt;
    if (Result<FailureWindow> added = store_.AddAdminFailure(request.client, Now(), config_.adminFailureWindow.count());
        !added) {
        return unavailable(added.error());
    }
    return html ? HtmlAnswer(403, Dashboard::RenderLoginPage("Wrong admin token."))
                : JsonAnswer(403, ErrorJson("wrong admin token"));
}

Answer UsageServer::Impl::Login(const AdminRequest& request) {
    auto unavailable = [&](const Error& error) {
        LogError("login failed: " + error.message);
        return HtmlAnswer(503, Dashboard::RenderLoginPage("The usage database cannot be written right now."));
    };
    Result<std::int64_t> wait = ThrottledFor(request.client);
    if (!wait) return unavailable(wait.error());
    if (*wait > 0) return Throttled(*wait, true);
    if (!auth_.TokenMatches(FormField(request.body, "token").value_or(""))) {
        if (Result<FailureWindow> added =
                store_.AddAdminFailure(request.client, Now(), config_.adminFailureWindow.count());
            !added) {
            return unavailable(added.error());
        }
        return HtmlAnswer(403, Dashboard::RenderLoginPage("Wrong admin token."));
    }
    const std::string session = AdminAuth::NewSessionId();
    const std::int64_t now = Now();
    if (Status saved = store_.SaveSession(session, now + config_.sessionLifetime.count(), now); !saved) {
        return unavailable(saved.error());
    }
    Answer answer = HtmlAnswer(303, "");
    answer.Add("Location", "/");
    answer.Add("Set-Cookie", AdminAuth::SessionCookie(session, config_.sessionLifetime.count()));
    return answer;
}

Answer UsageServer::Impl::HandleAdmin(const AdminRequest& request) {
    if (request.path == "/login") return Login(request);
    const bool html = request.path == "/";
    if (std::optional<Answer> refused = Admit(request, html)) return *refused;
    Result<CountsSnapshot> counts = store_.Snapshot();
    if (!counts) {
        LogError("counts not readable: " + counts.error().message);
        return html ? HtmlAnswer(503, Dashboard::RenderLoginPage("The usage database cannot be read right now."))
                    : JsonAnswer(503, ErrorJson("counts not readable"));
    }
    if (html) return HtmlAnswer(200, Dashboard::RenderPage(*counts, CurrentUtcDay()));
    std::ostringstream json;
    json << "{\"totals\":" << TotalsJson(counts->totals) << ",\"days\":[";
    for (std::size_t i = 0; i < counts->days.size(); ++i) {
        const DayCounts& day = counts->days[i];
        json << (i ? "," : "") << "{\"day\":\"" << day.day << "\",\"start\":" << day.start << ",\"ads\":" << day.ads
             << "}";
    }
    json << "]}";
    return JsonAnswer(200, json.str());
}

UsageServer::UsageServer(CounterStore& store, UsageServerConfig config)
    : impl_(std::make_unique<Impl>(store, std::move(config))) {}

UsageServer::~UsageServer() = default;

Result<int> UsageServer::Bind() { return impl_->Bind(); }

Status UsageServer::Run() { return impl_->Run(); }

void UsageServer::Stop() { impl_->Stop(); }

std::size_t UsageServer::OpenConnections() const { return impl_->open_; }

}  // namespace tapvault
