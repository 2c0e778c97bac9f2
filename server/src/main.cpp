// tapvault-usage-server: counts the game's start-ups and rewarded ads.

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "CounterStore.h"
#include "UsageServer.h"

#ifndef TAPVAULT_SERVER_VERSION
// Stands in when the build defines no version, so that --version still has a word to print.
#define TAPVAULT_SERVER_VERSION "unknown"
#endif

namespace {

// The defaults quoted here are typed by hand: a change to one in UsageServerConfig or Options
// needs the same change in this text, as 28800 does for the 8 * 3600 of sessionLifetime.
constexpr const char* kUsage =
    "usage: tapvault-usage-server [options]\n"
    "  --host ADDR               address to listen on (default 127.0.0.1)\n"
    "  --port N                  port to listen on, 0 for any free port (default 5000)\n"
    "  --db FILE                 SQLite database file (default usage.sqlite3)\n"
    "  --database URL            postgresql://user@host:port/dbname shared by several servers,\n"
    "                            or an SQLite file\n"
    "  --durability full|normal  full (default): an answered count survives a power loss;\n"
    "                            normal: commits are not synced, a power loss may drop the last ones\n"
    "  --admin-token TOKEN       enables the dashboard and /Tapvault/api/Counts;\n"
    "                            also read from TAPVAULT_ADMIN_TOKEN (preferred: not visible in ps)\n"
    "  --threads N               network threads (default: one per core)\n"
    "  --header-limit BYTES      largest request header (default 8192; 431 beyond)\n"
    "  --header-fields N         most header fields (default 64; 431 beyond)\n"
    "  --body-limit BYTES        largest request body (default 1024; 413 beyond)\n"
    "  --request-timeout SECONDS a request must arrive whole within this (default 10)\n"
    "  --idle-timeout SECONDS    idle keep-alive connections close after this (default 5)\n"
    "  --max-connections N       open connections; the next ones get 503 (default 20000)\n"
    "  --cors-origin ORIGIN      a web origin allowed to post counts (repeat or comma-separate;\n"
    "                            * for any)\n"
    "  --trusted-proxy ADDR      a proxy whose X-Forwarded-For names the client (repeatable)\n"
    "  --session-lifetime SECONDS  admin login lifetime (default 28800)\n"
    "  --admin-max-failures N    wrong admin tokens per address and window (default 5)\n"
    "  --admin-failure-window SECONDS  (default 60)\n"
    "  --version                 print the version\n"
    "  --help                    show this help\n";

// Starts out holding the defaults; ParseArguments overwrites only what the environment or a flag
// names.
struct Options {
    tapvault::UsageServerConfig server;
    std::string database = "usage.sqlite3";
    tapvault::Durability durability = tapvault::Durability::Full;
    bool help = false;
    bool version = false;
};

// Holds either options or an error text: a failed parse leaves options empty, and main tests that
// rather than the text.
struct ParseResult {
    std::optional<Options> options;
    std::string error;
};

// Accepts plain digits only, so a sign, a space or a unit gives an empty result, as does a number
// outside low to high. The cap of nine digits keeps the value at 999999999 or less, which fits
// even a 32-bit long, so std::stol cannot throw. "007" gives 7; "+7" and "1000000000" give
// nothing.
std::optional<long> ParseNumber(const std::string& text, long low, long high) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return {};
    const long value = std::stol(text);
    if (value < low || value > high) return {};
    return value;
}

// Splits "a,b, c" into its non-empty items.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    // Each pass handles one item, and the last one moves start past the end of the text. For "a,b,
    // c", of size 6, start goes 0, 2, 4 and then 7, which ends the loop. A trailing comma costs
    // one more pass with an empty item, which is dropped.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        // An item of spaces only is emptied here, since npos erases to the end. On the next line
        // npos + 1 wraps to 0, which is a valid position in the empty string.
        item.erase(0, item.find_first_not_of(' '));
        item.erase(item.find_last_not_of(' ') + 1);
        if (!item.empty()) items.push_back(item);
        start = end + 1;
    }
    return items;
}

ParseResult ParseArguments(int argc, char** argv) {
    Options options;
    tapvault::UsageServerConfig& server = options.server;
    // Read before the flags so that --admin-token overrides it. A variable that is set but empty
    // counts as not set.
    if (const char* token = std::getenv("TAPVAULT_ADMIN_TOKEN"); token && *token) server.adminToken = token;

    // Each flag that takes a value: its handler returns an error text, empty when fine.
    using Setter = std::function<std::string(const std::string&)>;
    // Builds a handler that checks the range and then stores the number in the field's own type.
    // The bounds passed in must fit that type, as the cast does not check. The handler keeps a
    // reference to the field, so it must not outlive the local options.
    auto number = [](auto& target, long low, long high, const char* what) -> Setter {
        return [&target, low, high, what](const std::string& value) -> std::string {
            const std::optional<long> parsed = ParseNumber(value, low, high);
            if (!parsed) return what;
            target = static_cast<std::remove_reference_t<decltype(target)>>(*parsed);
            return {};
        };
    };
    // Works like number, but for durations: chrono converts the seconds to the field's unit, so
    // "10" stores 10000 in a field of milliseconds.
    auto seconds = [](auto& target, long low, long high, const char* what) -> Setter {
        return [&target, low, high, what](const std::string& value) -> std::string {
            const std::optional<long> parsed = ParseNumber(value, low, high);
            if (!parsed) return what;
            target = std::chrono::seconds(*parsed);
            return {};
        };
    };
    // Serves both --db and --database; if both are given, the later one wins.
    auto database = [&options](const std::string& value) -> std::string {
        if (value.empty()) return "--db needs a file name";
        options.database = value;
        return {};
    };
    const std::map<std::string, Setter> flags = {
        {"--host",
         [&](const std::string& value) -> std::string {
             if (value.empty()) return "--host needs an address";
             server.host = value;
             return {};
         }},
        {"--port", number(server.port, 0, 65535, "--port needs a number from 0 to 65535")},
        {"--db", database},
        {"--database", database},
        {"--durability",
         [&](const std::string& value) -> std::string {
             if (value == "full") {
                 options.durability = tapvault::Durability::Full;
             } else if (value == "normal") {
                 options.durability = tapvault::Durability::Normal;
             } else {
                 return "--durability needs full or normal";
             }
             return {};
         }},
        {"--admin-token",
         [&](const std::string& value) -> std::string {
             // An empty value removes the token, even one taken from the environment, and so turns
             // the admin pages off.
             server.adminToken = value.empty() ? std::nullopt : std::optional<std::string>(value);
             return {};
         }},
        {"--threads", number(server.ioThreads, 1, 1024, "--threads needs a number from 1 to 1024")},
        {"--header-limit",
         number(server.maxHeaderBytes, 256, 1 << 20, "--header-limit needs a number from 256 to 1048576")},
        {"--header-fields", number(server.maxHeaderFields, 1, 10000, "--header-fields needs a number from 1 to 10000")},
        {"--body-limit", number(server.maxBodyBytes, 0, 1 << 20, "--body-limit needs a number from 0 to 1048576")},
        {"--request-timeout",
         seconds(server.requestTimeout, 1, 3600, "--request-timeout needs seconds from 1 to 3600")},
        {"--idle-timeout", seconds(server.idleTimeout, 1, 3600, "--idle-timeout needs seconds from 1 to 3600")},
        {"--max-connections",
         number(server.maxConnections, 1, 1000000, "--max-connections needs a number from 1 to 1000000")},
        {"--cors-origin",
         [&](const std::string& value) -> std::string {
             const std::vector<std::string> origins = SplitList(value);
             if (origins.empty()) return "--cors-origin needs an origin";
             // Appends rather than replaces, so repeated flags add up, while a repeated
             // single-value flag keeps its last value.
             server.corsOrigins.insert(server.corsOrigins.end(), origins.begin(), origins.end());
             return {};
         }},
        {"--trusted-proxy",
         [&](const std::string& value) -> std::string {
             const std::vector<std::string> proxies = SplitList(value);
             if (proxies.empty()) return "--trusted-proxy needs an address";
             server.trustedProxies.insert(server.trustedProxies.end(), proxies.begin(), proxies.end());
             return {};
         }},
        {"--session-lifetime",
         seconds(server.sessionLifetime, 60, 30L * 24 * 3600, "--session-lifetime needs seconds from 60 to 2592000")},
        {"--admin-max-failures",
         number(server.adminMaxFailures, 1, 1000000, "--admin-max-failures needs a number from 1 to 1000000")},
        {"--admin-failure-window",
         seconds(server.adminFailureWindow, 1, 86400, "--admin-failure-window needs seconds from 1 to 86400")},
    };

    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        std::optional<std::string> value;
        // Splits at the first equals sign only, so the value may contain more of them:
        // "--admin-token=a=b" gives the flag --admin-token and the value "a=b".
        if (const std::size_t equals = flag.find('='); flag.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = flag.substr(equals + 1);
            flag = flag.substr(0, equals);
        }
        if (flag == "--help" || flag == "-h") {
            // Parsing goes on after this, so a bad argument further along is still reported
            // instead of the help.
            options.help = true;
            continue;
        }
        if (flag == "--version") {
            options.version = true;
            continue;
        }
        const auto setter = flags.find(flag);
        if (setter == flags.end()) return {std::nullopt, "unknown argument '" + flag + "'"};
        if (!value) {
            if (i + 1 >= argc) return {std::nullopt, flag + " needs a value"};
            // Moves i on as well, so that the value is not read as a flag in the next round.
            value = argv[++i];
        }
        // The first bad value ends the parse, and the options gathered so far are discarded.
        if (std::string error = setter->second(*value); !error.empty()) return {std::nullopt, error};
    }
    // The handlers wrote to the local options, so the copy is taken only now, after the last of
    // them has run.
    return {options, {}};
}

void Log(const std::string& message) { std::cerr << ("tapvault-usage-server: " + message + "\n") << std::flush; }

// Each connection is a file descriptor: take as many as the system allows,
// and keep the connection limit below that so that connections beyond it
// are answered 503 rather than left in the accept queue.
void FitConnectionLimit(tapvault::UsageServerConfig& config) {
    constexpr rlim_t kReserve = 64;  // listening socket, database files, logs
    rlimit limit{};
    // Without a known limit the configured number of connections is left as it is.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        // A refused change leaves the wished-for value in the struct, so the real limit is read
        // again before the sum below relies on it.
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) getrlimit(RLIMIT_NOFILE, &limit);
    }
    // With a limit of 1024 and the default of 20000 connections, 1024 is below 20064, so the
    // connection limit becomes 1024 - 64 = 960.
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < config.maxConnections + kReserve) {
        const std::size_t fitted = limit.rlim_cur > kReserve * 2 ? limit.rlim_cur - kReserve : kReserve;
        Log("the open-file limit (" + std::to_string(limit.rlim_cur) + ") allows " + std::to_string(fitted) +
            " connections, not " + std::to_string(config.maxConnections) + "; raise it with ulimit -n");
        config.maxConnections = fitted;
    }
}

}  // namespace

int main(int argc, char** argv) {
    ParseResult parsed = ParseArguments(argc, argv);
    if (!parsed.options) {
        std::cerr << "tapvault-usage-server: " << parsed.error << "\n" << kUsage;
        // Status 2 marks a wrong command line; failures after parsing return 1.
        return 2;
    }
    Options& options = *parsed.options;
    // Help and version are answered before the database or a socket is opened, and help wins if
    // both are given.
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }
    if (options.version) {
        std::cout << "tapvault-usage-server " << TAPVAULT_SERVER_VERSION << "\n";
        return 0;
    }

    // Block the stop signals before any thread exists so that every thread
    // inherits the mask and only the sigwait below ever sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection that the peer has closed now fails with EPIPE instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);
    // Has to come before the server is built, as it may lower maxConnections in the config handed
    // over there.
    FitConnectionLimit(options.server);

    // The database is opened before the port, so a bad database stops the start before the server
    // listens.
    Result<std::unique_ptr<tapvault::CounterStore>> opened =
        tapvault::OpenCounterStore(options.database, options.durability);
    if (!opened) {
        Log(opened.error().message);
        return 1;
    }
    // The first star unwraps the Result, the second the unique_ptr. Ownership stays with opened,
    // which is declared before the server and therefore destroyed after it.
    tapvault::CounterStore& store = **opened;
    // Used for the log line only; the config keeps its 0. hardware_concurrency() may return 0 when
    // the count is unknown, hence the minimum of 1.
    const std::size_t threads =
        options.server.ioThreads ? options.server.ioThreads : std::max(1U, std::thread::hardware_concurrency());
    tapvault::UsageServer server(store, options.server);
    // Bound before the log line so that the line can show the port actually obtained when 0 was
    // asked for.
    const Result<int> bound = server.Bind();
    if (!bound) {
        Log(bound.error().message);
        return 1;
    }
    Log("listening on " + options.server.host + ":" + std::to_string(*bound) + ", database " + store.Describe() +
        ", durability " + (options.durability == tapvault::Durability::Full ? "full" : "normal") + ", " +
        std::to_string(threads) + " network threads, admin pages " +
        (options.server.adminToken ? "enabled" : "disabled (no admin token)"));

    // Written by the serving thread and read here only after join(), so it needs no lock.
    Status served;
    // Run() blocks until the server stops, so it gets its own thread and leaves this one free to
    // wait for signals.
    std::thread serving([&] {
        served = server.Run();
        // Wake the main thread if serving ended on its own.
        if (!served) kill(getpid(), SIGTERM);
    });
    int received = 0;
    // A stop signal that arrives before this call is not lost: being blocked, it stays pending
    // until sigwait takes it.
    sigwait(&stopSignals, &received);
    // Stop() lets requests already being handled finish and be answered; the
    // store then commits anything still pending before it closes.
    server.Stop();
    // Once this returns, Run() has ended, so served can be read and the store closed.
    serving.join();
    store.Close();
    // Checked before the signal is named, because a failed Run() sends SIGTERM itself and received
    // would then say nothing about the cause.
    if (!served) {
        Log("stopped: " + served.error().message);
        return 1;
    }
    // Read after Close() so that the commits made while closing can be counted too.
    const tapvault::CounterStore::CommitStats stats = store.Stats();
    // Avoids a division by zero when nothing was committed. For example, 8 ms over 4 commits is
    // logged as 2000 us.
    const auto perCommit = stats.transactions ? stats.time / static_cast<std::int64_t>(stats.transactions) : stats.time;
    Log(std::string("stopped on ") + (received == SIGINT ? "SIGINT" : "SIGTERM") + "; " + std::to_string(stats.counts) +
        " counts in " + std::to_string(stats.transactions) + " commits, " +
        std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(perCommit).count()) +
        " us a commit on average");
    return 0;
}
