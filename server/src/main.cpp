// tapvault-usage-server: counts the game's start-ups and rewarded ads.

#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "CounterStore.h"
#include "UsageServer.h"

namespace {

constexpr const char* kUsage =
    "usage: tapvault-usage-server [--host ADDR] [--port N] [--db FILE] [--admin-token TOKEN] [--threads N]\n"
    "  --host ADDR          address to listen on (default 127.0.0.1)\n"
    "  --port N             port to listen on, 0 for any free port (default 5000)\n"
    "  --db FILE            SQLite database file (default usage.sqlite3)\n"
    "  --admin-token TOKEN  enables the dashboard and /Tapvault/api/Counts;\n"
    "                       also read from TAPVAULT_ADMIN_TOKEN (preferred: not visible in ps)\n"
    "  --threads N          HTTP worker threads (default 128)\n"
    "  --help               show this help\n";

struct Options {
    tapvault::UsageServerConfig server;
    std::string dbPath = "usage.sqlite3";
    bool help = false;
};

struct ParseResult {
    std::optional<Options> options;
    std::string error;
};

std::optional<long> parseNumber(const std::string& text, long low, long high) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return {};
    const long value = std::stol(text);
    if (value < low || value > high) return {};
    return value;
}

ParseResult parseArguments(int argc, char** argv) {
    Options options;
    if (const char* token = std::getenv("TAPVAULT_ADMIN_TOKEN"); token && *token) options.server.adminToken = token;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        std::optional<std::string> value;
        if (const std::size_t equals = flag.find('='); flag.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = flag.substr(equals + 1);
            flag = flag.substr(0, equals);
        }
        if (flag == "--help" || flag == "-h") {
            options.help = true;
            continue;
        }
        if (flag != "--host" && flag != "--port" && flag != "--db" && flag != "--admin-token" && flag != "--threads") {
            return {std::nullopt, "unknown argument '" + flag + "'"};
        }
        if (!value) {
            if (i + 1 >= argc) return {std::nullopt, flag + " needs a value"};
            value = argv[++i];
        }
        if (flag == "--host") {
            if (value->empty()) return {std::nullopt, "--host needs an address"};
            options.server.host = *value;
        } else if (flag == "--port") {
            const std::optional<long> port = parseNumber(*value, 0, 65535);
            if (!port) return {std::nullopt, "--port needs a number from 0 to 65535"};
            options.server.port = static_cast<int>(*port);
        } else if (flag == "--db") {
            if (value->empty()) return {std::nullopt, "--db needs a file name"};
            options.dbPath = *value;
        } else if (flag == "--admin-token") {
            options.server.adminToken = value->empty() ? std::nullopt : std::optional<std::string>(*value);
        } else {
            const std::optional<long> threads = parseNumber(*value, 1, 4096);
            if (!threads) return {std::nullopt, "--threads needs a number from 1 to 4096"};
            options.server.workerThreads = static_cast<std::size_t>(*threads);
        }
    }
    return {options, {}};
}

void log(const std::string& message) { std::cerr << ("tapvault-usage-server: " + message + "\n") << std::flush; }

}  // namespace

int main(int argc, char** argv) {
    const ParseResult parsed = parseArguments(argc, argv);
    if (!parsed.options) {
        std::cerr << "tapvault-usage-server: " << parsed.error << "\n" << kUsage;
        return 2;
    }
    const Options& options = *parsed.options;
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }

    // Block the stop signals before any thread exists so that every thread
    // inherits the mask and only the sigwait below ever sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    tapvault::CounterStoreOpenResult opened = tapvault::CounterStore::open(options.dbPath);
    if (!opened.store) {
        log(opened.error);
        return 1;
    }
    tapvault::UsageServer server(*opened.store, options.server);
    const tapvault::BindResult bound = server.bind();
    if (!bound.ok) {
        log(bound.error);
        return 1;
    }
    log("listening on " + options.server.host + ":" + std::to_string(bound.port) + ", database " + options.dbPath +
        ", admin pages " + (options.server.adminToken ? "enabled" : "disabled (no admin token)"));

    bool served = true;
    std::thread serving([&] {
        served = server.run();
        // Wake the main thread if serving ended on its own.
        if (!served) kill(getpid(), SIGTERM);
    });
    int received = 0;
    sigwait(&stopSignals, &received);
    // stop() lets requests already being handled finish and be answered; the
    // store then commits anything still pending before it closes.
    server.stop();
    serving.join();
    opened.store->close();
    if (!served) {
        log("stopped: the listening socket failed");
        return 1;
    }
    log(std::string("stopped on ") + (received == SIGINT ? "SIGINT" : "SIGTERM"));
    return 0;
}
