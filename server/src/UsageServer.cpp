#include "UsageServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <iostream>
#include <sstream>
#include <thread>

#include "Dashboard.h"
#include "UtcDay.h"

namespace tapvault {

namespace {

constexpr const char* kStartPath = "/Tapvault/api/PostStartCount";
constexpr const char* kAdsPath = "/Tapvault/api/PostAdsCount";
constexpr const char* kCountsPath = "/Tapvault/api/Counts";
constexpr const char* kJson = "application/json";
constexpr const char* kHtml = "text/html; charset=utf-8";

std::string totalsJson(const UsageTotals& totals) {
    return "{\"start\":" + std::to_string(totals.start) + ",\"ads\":" + std::to_string(totals.ads) + "}";
}

std::string errorJson(const std::string& message) { return "{\"error\":\"" + message + "\"}"; }

void logError(const std::string& message) {
    // One write per line keeps lines from different workers apart.
    std::cerr << ("tapvault-usage-server: " + message + "\n") << std::flush;
}

}  // namespace

// httplib's listening socket is created with a backlog of 5, compiled into
// the library. Each game start opens a fresh connection, so a burst of
// players would overflow that queue and wait a second for SYN retries;
// listen() again on the bound socket to raise it.
class UsageServer::HttpServer : public httplib::Server {
public:
    void raiseListenBacklog() { ::listen(svr_sock_, SOMAXCONN); }
};

UsageServer::UsageServer(CounterStore& store, UsageServerConfig config)
    : store_(store), config_(std::move(config)), auth_(config_.adminToken), http_(std::make_unique<HttpServer>()) {
    const std::size_t threads = config_.workerThreads;
    http_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http_->set_payload_max_length(kMaxBodyBytes);
    // The game opens one connection per report; keep-alive matters for
    // proxies and load tests, so let a connection carry many requests.
    http_->set_keep_alive_max_count(10000);
    http_->set_keep_alive_timeout(2);
    http_->set_tcp_nodelay(true);
    // httplib's default also sets SO_REUSEPORT, which would let a second
    // server start on the same port and silently take half the reports.
    http_->set_socket_options([](int socket) {
        const int on = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    });
    installRoutes();
}

UsageServer::~UsageServer() = default;

BindResult UsageServer::bind() {
    if (config_.port == 0) {
        const int port = http_->bind_to_any_port(config_.host);
        if (port > 0) {
            http_->raiseListenBacklog();
            return {true, port, {}};
        }
    } else if (http_->bind_to_port(config_.host, config_.port)) {
        http_->raiseListenBacklog();
        return {true, config_.port, {}};
    }
    return {
        false, 0,
        "cannot listen on " + config_.host + ":" + std::to_string(config_.port) + " (address in use or not available)"};
}

bool UsageServer::run() {
    runStarted_ = true;
    const bool served = stopRequested_ || http_->listen_after_bind();
    runFinished_ = true;
    return served;
}

void UsageServer::stop() {
    stopRequested_ = true;
    while (runStarted_ && !runFinished_ && !http_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    http_->stop();
}

void UsageServer::installRoutes() {
    using httplib::Request;
    using httplib::Response;
    auto methodNotAllowed = [](const char* allow) {
        return [allow](const Request&, Response& response) {
            response.status = 405;
            response.set_header("Allow", allow);
            response.set_content(errorJson("method not allowed"), kJson);
        };
    };
    auto onAllOtherMethods = [&](const char* path, const char* allow) {
        http_->Get(path, methodNotAllowed(allow));
        http_->Put(path, methodNotAllowed(allow));
        http_->Patch(path, methodNotAllowed(allow));
        http_->Delete(path, methodNotAllowed(allow));
        http_->Options(path, methodNotAllowed(allow));
    };

    // A POST with neither Content-Length nor Transfer-Encoding has no body,
    // but httplib would wait for the peer to close before routing it; count
    // such bare POSTs before it starts reading.
    http_->set_pre_routing_handler([this](const Request& request, Response& response) {
        if (request.method != "POST" || request.has_header("Content-Length") ||
            request.has_header("Transfer-Encoding")) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        if (request.path == kStartPath) {
            handleCount(UsageEvent::Start, response);
        } else if (request.path == kAdsPath) {
            handleCount(UsageEvent::Ads, response);
        } else if (auth_.enabled() && request.path == "/login") {
            response.status = 411;
            response.set_content(errorJson("length required"), kJson);
        } else if (auth_.enabled() && request.path == kCountsPath) {
            response.status = 405;
            response.set_header("Allow", "GET");
            response.set_content(errorJson("method not allowed"), kJson);
        } else {
            response.status = 404;
            response.set_content(errorJson("not found"), kJson);
        }
        return httplib::Server::HandlerResponse::Handled;
    });
    // The body is read and dropped through a reader so that a chunked body
    // (which httplib does not hold to the payload limit) is cut off at the limit.
    auto counting = [this](UsageEvent event) {
        return [this, event](const Request&, Response& response, const httplib::ContentReader& reader) {
            std::size_t received = 0;
            const bool read = reader([&](const char*, std::size_t length) {
                received += length;
                return received <= kMaxBodyBytes;
            });
            if (received > kMaxBodyBytes || (!read && response.status == 413)) {
                response.status = 413;
                // The rest of the body is still in the socket: do not reuse it.
                response.set_header("Connection", "close");
                response.set_content(errorJson("body too large"), kJson);
                return;
            }
            if (!read) {
                response.status = 400;
                response.set_header("Connection", "close");
                response.set_content(errorJson("body not readable"), kJson);
                return;
            }
            handleCount(event, response);
        };
    };
    http_->Post(kStartPath, counting(UsageEvent::Start));
    http_->Post(kAdsPath, counting(UsageEvent::Ads));
    onAllOtherMethods(kStartPath, "POST");
    onAllOtherMethods(kAdsPath, "POST");

    // Without a token the admin routes are simply not registered: 404.
    if (auth_.enabled()) {
        http_->Get(kCountsPath,
                   [this](const Request& request, Response& response) { handleCounts(request, response); });
        http_->Get("/", [this](const Request& request, Response& response) { handleDashboard(request, response); });
        http_->Get("/login", [](const Request&, Response& response) {
            response.set_content(Dashboard::renderLoginPage(""), kHtml);
        });
        http_->Post("/login", [this](const Request& request, Response& response) { handleLogin(request, response); });
        http_->Post(kCountsPath, methodNotAllowed("GET"));
    }

    http_->set_error_handler([](const Request&, Response& response) {
        if (!response.body.empty()) return;
        if (response.status == 404) response.set_content(errorJson("not found"), kJson);
        if (response.status == 413) response.set_content(errorJson("body too large"), kJson);
    });
    http_->set_exception_handler([](const Request& request, Response& response, std::exception_ptr error) {
        std::string what = "unknown error";
        try {
            if (error) std::rethrow_exception(error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {}
        logError("internal error on " + request.path + ": " + what);
        response.status = 500;
        response.set_content(errorJson("internal error"), kJson);
    });
}

void UsageServer::handleCount(UsageEvent event, httplib::Response& response) {
    const RecordResult result = store_.record(event, formatUtcDay(currentUtcDay()));
    if (!result.ok) {
        logError("count not stored: " + result.error);
        response.status = 503;
        response.set_content(errorJson("count not stored"), kJson);
        return;
    }
    response.set_content(totalsJson(result.totals), kJson);
}

bool UsageServer::admit(const httplib::Request& request, httplib::Response& response, bool html) {
    const AdminAuth::Verdict verdict =
        auth_.check(request.get_header_value("Authorization"), request.get_header_value("Cookie"));
    if (verdict == AdminAuth::Verdict::Allowed) return true;
    if (verdict == AdminAuth::Verdict::NoCredentials) {
        response.status = 401;
        response.set_header("WWW-Authenticate", "Bearer");
    } else {
        response.status = 403;
    }
    if (html) {
        response.set_content(Dashboard::renderLoginPage(verdict == AdminAuth::Verdict::NoCredentials
                                                            ? ""
                                                            : "Your session is not valid. Please log in again."),
                             kHtml);
    } else {
        response.set_content(errorJson(response.status == 401 ? "admin token required" : "wrong admin token"), kJson);
    }
    return false;
}

void UsageServer::handleCounts(const httplib::Request& request, httplib::Response& response) {
    if (!admit(request, response, false)) return;
    const SnapshotResult result = store_.snapshot();
    if (!result.ok) {
        logError("counts not readable: " + result.error);
        response.status = 503;
        response.set_content(errorJson("counts not readable"), kJson);
        return;
    }
    std::ostringstream json;
    json << "{\"totals\":" << totalsJson(result.snapshot.totals) << ",\"days\":[";
    for (std::size_t i = 0; i < result.snapshot.days.size(); ++i) {
        const DayCounts& day = result.snapshot.days[i];
        json << (i ? "," : "") << "{\"day\":\"" << day.day << "\",\"start\":" << day.start << ",\"ads\":" << day.ads
             << "}";
    }
    json << "]}";
    response.set_content(json.str(), kJson);
}

void UsageServer::handleDashboard(const httplib::Request& request, httplib::Response& response) {
    if (!admit(request, response, true)) return;
    const SnapshotResult result = store_.snapshot();
    if (!result.ok) {
        logError("counts not readable: " + result.error);
        response.status = 503;
        response.set_content(Dashboard::renderLoginPage("The usage database cannot be read right now."), kHtml);
        return;
    }
    response.set_header("Cache-Control", "no-store");
    response.set_content(Dashboard::renderPage(result.snapshot, currentUtcDay()), kHtml);
}

void UsageServer::handleLogin(const httplib::Request& request, httplib::Response& response) {
    // The form posts application/x-www-form-urlencoded, which httplib has
    // already parsed into params.
    if (!auth_.tokenMatches(request.get_param_value("token"))) {
        response.status = 403;
        response.set_content(Dashboard::renderLoginPage("Wrong admin token."), kHtml);
        return;
    }
    response.set_header("Set-Cookie", auth_.sessionCookie());
    response.set_redirect("/", 303);
}

}  // namespace tapvault
