// Usage reports over real HTTP on loopback (answers 200, 404, 500, no server, a
// server that never answers), and the rating prompt, links and toast.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <curl/curl.h>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "TestWorld.h"
#include "app/PlatformServices.h"
#include "engine/UI.h"
#include "game/core/GameManager.h"
#include "scenes/AdOverlay.h"
#include "services/CurlHttpClient.h"
#include "services/DesktopOs.h"
#include "services/Log.h"
#include "services/UsageServer.h"

using G = GameManager;
namespace fs = std::filesystem;

namespace {

// A listening socket on a free loopback port; returns the socket and sets `port`.
int ListenOnLoopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // sin_port is still zero here, so bind lets the kernel pick a free port, and only getsockname
    // can tell which one. The || chain stops at the first call that fails, which leaves that
    // call's errno for the message.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error(std::string("no loopback listener: ") + std::strerror(errno));
    port = ntohs(a.sin_port);
    return fd;
}

// A small HTTP server on a free loopback port answering every request with `status`
// after `delayMs`, one connection at a time; it records what it was sent.
class FakeUsageServer {
public:
    // The socket is already listening when the thread starts, so a client may connect as soon as
    // the constructor returns; the kernel queues it until Serve gets to accept.
    explicit FakeUsageServer(int status, int delayMs = 0) : status_(status), delayMs_(delayMs) {
        fd_ = ListenOnLoopback(port_);
        thread_ = std::thread([this] { Serve(); });
    }
    // The order matters: the flag lets Serve leave its loop, the join waits for a request it may
    // still be answering, and only then is the socket closed, so the thread never polls a closed
    // descriptor.
    ~FakeUsageServer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Counts replies already written, which the client may not have read yet. A test that needs
    // the client to be finished also has to look at its InFlight().
    int Answered() const { return answered_; }
    // Returns a copy made under the lock, because the server thread may append to the list while
    // the test compares it.
    std::vector<std::string> Paths() {
        std::lock_guard<std::mutex> lock(mutex_);
        return paths_;
    }
    // Every request was a POST with an empty body and no content type or expectation.
    bool BareRequests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return bare_;
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 20 ms limit is what makes stop_ work: with no client coming, the loop still gets
            // back to its condition about fifty times a second.
            if (::poll(&p, 1, 20) <= 0) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::string request;
            char buf[1024];
            // Headers may arrive in several pieces, so reading goes on to the blank line that ends
            // them. Two seconds of silence, a closed connection or a read error ends it early, and
            // whatever came is still recorded and answered.
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 2000) <= 0) break;
                ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0) break;
                request.append(buf, size_t(n));
            }
            // Recorded before the reply goes out, so once a client has its answer, or Answered()
            // has risen, the path is already in Paths().
            Record(request);
            if (delayMs_) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
            const std::string reply =
                "HTTP/1.1 " + std::to_string(status_) + " Status\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
            (void)!::write(c, reply.data(), reply.size());
            ::close(c);
            ++answered_;
        }
    }
    void Record(const std::string& request) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cuts the path out of the request line. For "POST /a HTTP/1.1" the spaces are at 4 and 7,
        // so substr(5, 2) gives "/a". Without two spaces it is no request line: no path is added
        // and bare_ turns false.
        const size_t sp1 = request.find(' '), sp2 = request.find(' ', sp1 + 1);
        if (sp1 == std::string::npos || sp2 == std::string::npos) {
            bare_ = false;
            return;
        }
        paths_.push_back(request.substr(sp1 + 1, sp2 - sp1 - 1));
        // Header names may come in either case, so the header searches run on a lower-case copy,
        // while the method and path are taken from the request as sent.
        std::string lower;
        for (char ch : request) lower.push_back(char(std::tolower(static_cast<unsigned char>(ch))));
        const size_t headersEnd = request.find("\r\n\r\n");
        // Once false, bare_ stays false, so one bad request is enough to fail the check. Nothing
        // may follow the blank line. If that line never came, npos + 4 wraps round to 3, which
        // cannot be the length of a text starting with "POST ".
        bare_ = bare_ && request.rfind("POST ", 0) == 0 && lower.find("content-type:") == std::string::npos &&
                lower.find("expect:") == std::string::npos && headersEnd + 4 == request.size() &&
                lower.find("content-length: 0") != std::string::npos;
    }

    int status_, delayMs_;
    int fd_ = -1;
    int port_ = 0;
    // Left empty until the constructor's body, when the fields declared below it exist too;
    // started from the initialiser list, Serve could read stop_ before it was built.
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> answered_{0};
    // Guards paths_ and bare_, which the server thread writes and the test reads. The flag and the
    // counter are atomics and need no lock.
    std::mutex mutex_;
    std::vector<std::string> paths_;
    bool bare_ = true;
};

// A loopback port with nothing listening on it (taken from the kernel, then freed).
int UnusedPort() {
    // The socket is bound but never put into listening, so after the close a connection to this
    // port is refused at once instead of waiting.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error(std::string("no free loopback port: ") + std::strerror(errno));
    ::close(s);
    return ntohs(a.sin_port);
}

// Accepts connections into its backlog and never answers.
class SilentListener {
public:
    // The kernel completes the handshake for connections in the backlog without any accept, so a
    // client connects, sends its request and then waits for an answer: a timeout, not a refusal.
    SilentListener() { fd_ = ListenOnLoopback(port_); }
    ~SilentListener() { ::close(fd_); }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Runs frames (with a short real pause each, so the network can move) until `done`
// holds or about `seconds` have passed. Returns the frames run.
int FramesUntil(TestWorld& tw, const std::function<bool()>& done, double seconds = 10) {
    // Takes the steady clock, so a change of the system time can neither cut the wait short nor
    // stretch it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int frames = 0;
    // The condition is looked at before the first frame, so one that already holds gives 0 frames.
    // Running out of time is not reported: the caller has to check afterwards what it waited for.
    while (!done() && std::chrono::steady_clock::now() < end) {
        tw.Frames(1);
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return frames;
}

// The game pointed at `base` with a real HTTP client.
struct UsageGame {
    // Declared before tw and so destroyed after it: the world is given a pointer to this client
    // and must not outlive it.
    CurlHttpClient http;
    TestWorld tw;
    explicit UsageGame(const std::string& base, CurlHttpClient::Limits limits = {}) : http(limits) {
        // The address and the choice belong to the whole process, not to this world. They are set
        // before a test calls StartGame, which sends the first report, and the destructor puts
        // them back for the tests that follow.
        SetUsageServerBase(base);
        SetUsageReportsChosen(true);  // also in a build that leaves them off by default
        tw.SetHttp(&http);
    }
    ~UsageGame() {
        SetUsageServerBase(TAPVAULT_USAGE_SERVER);
        SetUsageReportsChosen(UsageReportsBuildDefault());
    }
};

}  // namespace

TEST(UsageReports, StartAndAdReportsAgainstServersAnsweringEachWay) {
    struct Case {
        int status;
        std::string line;
    } cases[] = {{200, "Form upload complete!"}, {404, "HTTP 404"}, {500, "HTTP 500"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.status);
        // A new server for each case starts with an empty path list and bare_ true. It is declared
        // before the game, so it goes away after it.
        FakeUsageServer server(c.status);
        UsageGame g(server.Base());
        LogCapture log;
        g.tw.StartGame();
        // The start report has to be answered before the award is given; that fixes the order of
        // the two paths compared below.
        FramesUntil(g.tw, [&] { return log.Contains(c.line); });
        EXPECT_EQ(log.Count(c.line), 1);
        // No ad is played: the award is resolved directly, and the second report is expected from
        // that alone.
        G::Controller()->AdShown = "DoubleCoins";
        G::ResolveAward("DoubleCoins");
        FramesUntil(g.tw, [&] { return log.Count(c.line) == 2; });
        EXPECT_EQ(log.Count(c.line), 2);
        EXPECT_EQ(server.Paths(),
                  (std::vector<std::string>{"/Tapvault/api/PostStartCount", "/Tapvault/api/PostAdsCount"}));
        EXPECT_TRUE(server.BareRequests());
        // The success line belongs to 200 only; the 404 and 500 cases must log their status and
        // nothing that looks like a success.
        EXPECT_EQ(log.Contains("Form upload complete!"), c.status == 200);
        EXPECT_EQ(g.http.InFlight(), 0u);
    }
}

TEST(UsageReports, NoServerLogsTheNetworkErrorAndPlayGoesOn) {
    UsageGame g("http://127.0.0.1:" + std::to_string(UnusedPort()));
    LogCapture log;
    g.tw.StartGame();
    // The expected text comes from libcurl itself, so the test holds with whatever wording the
    // linked library has.
    const std::string refused = curl_easy_strerror(CURLE_COULDNT_CONNECT);
    FramesUntil(g.tw, [&] { return log.Contains(refused); });
    EXPECT_EQ(log.Count(refused), 1);
    EXPECT_FALSE(log.Contains("Form upload complete!"));
    EXPECT_EQ(g.tw.world().ActiveSceneName(), "GamePlay");
    // The block still takes a click after the failed report, so the error stays in the log and
    // does not stop play.
    EXPECT_TRUE(g.tw.Click("Block"));
}

TEST(UsageReports, ServerThatNeverAnswersTimesOutInsteadOfPilingUp) {
    SilentListener silent;
    UsageGame g(silent.Base(), {200, 400});
    LogCapture log;
    g.tw.StartGame();
    g.tw.Frames(1);
    // Nothing will answer this request, so it is sure to be still open here; after the timeout the
    // count must be back at 0.
    EXPECT_EQ(g.http.InFlight(), 1u);
    const std::string timeout = curl_easy_strerror(CURLE_OPERATION_TIMEDOUT);
    FramesUntil(g.tw, [&] { return log.Contains(timeout); });
    EXPECT_EQ(log.Count(timeout), 1);
    EXPECT_EQ(g.http.InFlight(), 0u);
}

TEST(UsageReports, ReportsNeverHoldAFrame) {
    FakeUsageServer server(200, 300);
    UsageGame g(server.Base());
    LogCapture log;
    g.tw.StartGame();
    // No frame has run yet, so the start report was sent within StartGame itself, and the server's
    // delay keeps it open.
    EXPECT_EQ(g.http.InFlight(), 1u);
    // FramesUntil pauses at least 2 ms a frame, so 300 ms has room for up to about 150 frames. If
    // a frame waited for the answer, only a few would be counted; the bound of 10 leaves slack for
    // a slow machine.
    const int frames = FramesUntil(g.tw, [&] { return log.Contains("Form upload complete!"); });
    EXPECT_TRUE(log.Contains("Form upload complete!"));
    // The answer took 300 ms; frames went on meanwhile.
    EXPECT_GT(frames, 10);
}

TEST(UsageReports, ReportOfADestroyedControllerEndsSilently) {
    // The 200 ms delay leaves time to destroy the controller while its report is still open.
    FakeUsageServer server(200, 200);
    UsageGame g(server.Base());
    LogCapture log;
    g.tw.StartGame();
    g.tw.Frames(1);
    g.tw.world().Destroy(g.tw.world().FindWithTag("GameController"));
    g.tw.Frames(1);
    // Both halves are needed: Answered() says the server has replied, InFlight() that the client
    // is done with the request. Only then does a missing log line mean something.
    FramesUntil(g.tw, [&] { return server.Answered() == 1 && g.http.InFlight() == 0; });
    // A few more frames give a late callback the chance to log before its absence is checked.
    g.tw.Frames(3);
    EXPECT_EQ(server.Answered(), 1);
    EXPECT_FALSE(log.Contains("Form upload complete!"));
}

TEST(UsageReports, EveryLoadOfTheMainSceneSendsAStartCount) {
    FakeUsageServer server(200);
    UsageGame g(server.Base());
    g.tw.StartGame();
    g.tw.Frames(2);
    ASSERT_TRUE(g.tw.Click("GotoShop"));
    g.tw.Frames(2);
    G::Controller()->GotoGame();
    g.tw.Frames(2);
    // Record runs before the answer is counted, so with two answers both paths are in the list.
    // The comparison also fails on a third report that has arrived by then.
    FramesUntil(g.tw, [&] { return server.Answered() >= 2; });
    EXPECT_EQ(server.Paths(),
              (std::vector<std::string>{"/Tapvault/api/PostStartCount", "/Tapvault/api/PostStartCount"}));
}

TEST(UsageReports, RealUsageServerCountsTheReports) {
    const fs::path binary = fs::path(TAPVAULT_BINARY).parent_path() / "server" / "tapvault-usage-server";
    if (!fs::exists(binary)) GTEST_SKIP() << "usage server not built (" << binary << ")";
    // This world plays no game; it lends its temporary folder for the server's database.
    TestWorld scratch(false);
    const int port = UnusedPort();
    const std::string portText = std::to_string(port), db = scratch.dataDir() + "/usage.sqlite3";
    const std::string bin = binary.string();
    // posix_spawn wants an array of plain char pointers ended by a null, hence the casts. The
    // pointers lead into bin, portText and db, which have to stay alive and unchanged until the
    // spawn.
    std::vector<char*> argv = {const_cast<char*>(bin.c_str()),      const_cast<char*>("--host"),
                               const_cast<char*>("127.0.0.1"),      const_cast<char*>("--port"),
                               const_cast<char*>(portText.c_str()), const_cast<char*>("--db"),
                               const_cast<char*>(db.c_str()),       nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, bin.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    // Wait (bounded) until it accepts connections.
    bool up = false;
    // 250 tries with 20 ms between them bound the wait at about five seconds. Each try takes a new
    // socket, since one whose connect failed should not be used again.
    for (int i = 0; i < 250 && !up; ++i) {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        up = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A plain if, not an ASSERT: an ASSERT would return at once and leave the child running. The
    // check on up comes at the end, after the child has been killed and reaped.
    if (up) {
        UsageGame g("http://127.0.0.1:" + portText);
        LogCapture log;
        g.tw.StartGame();
        G::Controller()->AdShown = "InstantCash";
        G::ResolveAward("InstantCash");
        // An "HTTP " line means that a report was turned down, so the wait ends there instead of
        // using up its ten seconds.
        FramesUntil(g.tw, [&] { return log.Count("Form upload complete!") == 2 || log.Contains("HTTP "); });
        EXPECT_EQ(log.Count("Form upload complete!"), 2);
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(up) << "the usage server did not start";
}

TEST(RatingPrompt, CountdownOpensThePromptAndLaterPutsItOff) {
    TestWorld tw;
    tw.StartGame();
    tw.Frames(1);
    // The fallback of -99 is a value the countdown is not expected to hold, so a missing key
    // cannot pass for a real count.
    EXPECT_EQ(tw.settings().GetInt("StartsRequiered", -99), 49);
    EXPECT_FALSE(G::Controller()->RatingUI->ActiveSelf());

    tw.settings().SetInt("StartsRequiered", 0);
    tw.settings().Commit();
    tw.Restart();
    tw.StartGame();
    tw.Frames(1);
    EXPECT_TRUE(G::Controller()->RatingUI->ActiveSelf());
    // Opening the prompt already stores 400, before the player has chosen anything.
    EXPECT_EQ(tw.settings().GetInt("StartsRequiered", -99), 400);

    ASSERT_TRUE(tw.Click("CloaseRatingWithLater"));
    EXPECT_FALSE(G::Controller()->RatingUI->ActiveSelf());
    // "Later" takes the countdown from 400 to 800, both in the running game and in the store.
    EXPECT_EQ(G::StartsRequiered, 800);
    EXPECT_EQ(tw.settings().GetInt("StartsRequiered", -99), 800);
    tw.Frames(1);
    tw.settings().Commit();
    tw.Restart();
    tw.StartGame();
    // The new start counts 800 down by one, and since that is not the end of the countdown the
    // prompt stays closed.
    EXPECT_EQ(tw.settings().GetInt("StartsRequiered", -99), 799);
    EXPECT_FALSE(G::Controller()->RatingUI->ActiveSelf());
}

TEST(RatingPrompt, StorePageLeavesThePromptAndCountdownAndCloseHidesIt) {
    DesktopOs os;
    std::vector<std::string> opened;
    // The opener only notes the address, so no browser or store page opens during the test.
    os.SetOpener([&](const std::string& url) { opened.push_back(url); });
    TestWorld tw;
    tw.world().platform().os = &os;
    tw.settings().SetInt("StartsRequiered", 0);
    tw.StartGame();
    tw.Frames(1);
    ASSERT_TRUE(tw.Click("OpenPlayStorePage"));
    EXPECT_EQ(opened, std::vector<std::string>{std::string("market://details?id=") + TAPVAULT_PACKAGE_ID});
    EXPECT_TRUE(G::Controller()->RatingUI->ActiveSelf());
    // Neither the store page nor the plain close changes the countdown: it stays at the 400 stored
    // when the prompt opened, where "Later" would make it 800.
    EXPECT_EQ(tw.settings().GetInt("StartsRequiered", -99), 400);
    ASSERT_TRUE(tw.Click("CloseRating"));
    EXPECT_FALSE(G::Controller()->RatingUI->ActiveSelf());
    EXPECT_EQ(tw.settings().GetInt("StartsRequiered", -99), 400);
}

TEST(RatingLinks, SettingsButtonsOpenTheVideoAndChatPages) {
    DesktopOs os;
    std::vector<std::string> opened;
    os.SetOpener([&](const std::string& url) { opened.push_back(url); });
    TestWorld tw;
    tw.world().platform().os = &os;
    tw.StartGame();
    tw.Frames(1);
    EXPECT_FALSE(tw.Click("OpenYoutube"));  // inside the closed settings menu
    ASSERT_TRUE(tw.Click("SetSettingsMenu.true"));
    LogCapture log;
    ASSERT_TRUE(tw.Click("OpenYoutube"));
    ASSERT_TRUE(tw.Click("OpenDiscord"));
    EXPECT_EQ(opened, (std::vector<std::string>{TAPVAULT_VIDEO_LINK, TAPVAULT_CHAT_LINK}));
    EXPECT_TRUE(log.Contains(std::string("Opening ") + TAPVAULT_VIDEO_LINK));
}

TEST(RatingToast, ToastShowsBrieflyAndNeedsSystemServices) {
    DesktopOs os;
    TestWorld tw;
    tw.world().platform().os = &os;
    tw.StartGame();
    tw.Frames(1);
    G::_ShowAndroidToastMessage("Saved!");
    tw.Frames(1);
    GameObject* toast = tw.world().FindIncludingInactive("Toast");
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(toast->ActiveInHierarchy());
    EXPECT_EQ(tw.world().FindIncludingInactive("ToastText")->GetComponent<Label>()->text, "Saved!");
    // Runs a tenth of a second past the toast's own time, so the check does not sit right on the
    // boundary.
    tw.Run(AdOverlay::kToastSeconds + 0.1f);
    EXPECT_FALSE(toast->ActiveSelf());

    tw.world().platform().os = nullptr;  // no activity to show it on
    G::_ShowAndroidToastMessage("Lost");
    tw.Frames(2);
    EXPECT_FALSE(toast->ActiveSelf());
}

// ------------------------------------------------------------------ switched off

namespace {
// Puts the process-wide usage state back as a fresh start has it.
struct UsageStateReset {
    // The work is done in a destructor so that it also happens when a failed ASSERT leaves the
    // test early. Declared first in a test, it runs last, after the world and the server are gone.
    ~UsageStateReset() {
        SetUsageReportsBlocked(false);
        SetUsageReportsChosen(UsageReportsBuildDefault());
        SetUsageServerBase(TAPVAULT_USAGE_SERVER);
    }
};
}  // namespace

TEST(UsageReports, SwitchedOffSendsNothingAndSaysSoOnceAtStart) {
    struct Case {
        const char* what;
        // An empty string is a setting of its own here, one that switches reports off, so "use the
        // listener" needs nullopt to stay distinct from it.
        std::optional<std::string> server;  // nullopt: the listener's address
        bool flag;
        int stored;  // -1: no choice stored
        // Null marks the case where reports are on, and this field decides which set of checks
        // runs.
        const char* reason;
    } cases[] = {
        {"flag", std::nullopt, true, -1, "--no-usage-reports"},
        {"empty address", "", false, -1, "--usage-server is empty"},
        {"off address", "off", false, -1, "--usage-server is \"off\""},
        {"settings", std::nullopt, false, 0, "switched off in the settings"},
        {"on", std::nullopt, false, 1, nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        UsageStateReset reset;
        FakeUsageServer server(200);
        CurlHttpClient http;
        TestWorld tw;
        tw.SetHttp(&http);
        // The choice has to be in the device table before ConfigureUsageReports is given that
        // table.
        if (c.stored >= 0) tw.device().SetInt(kUsageReportsKey, c.stored);
        AppOptions o;
        o.usageServer = c.server ? *c.server : server.Base();
        o.noUsageReports = c.flag;
        LogCapture log;
        ConfigureUsageReports(o, &tw.device());
        tw.StartGame();
        G::Controller()->AdShown = "DoubleCoins";
        G::ResolveAward("DoubleCoins");
        // With reports off this waits for something that must not happen, so it always runs its
        // full time and is kept to half a second. With them on it ends at the second answer.
        FramesUntil(
            tw, [&] { return server.Answered() >= 2; }, c.reason ? 0.5 : 10);
        if (c.reason) {
            EXPECT_EQ(server.Answered(), 0);
            // The game reaches two points that would report, the start and the award, yet the
            // notice must appear once and not once for each.
            EXPECT_EQ(log.Count("Usage reports are off"), 1);
            EXPECT_TRUE(log.Contains(c.reason));
            EXPECT_EQ(http.InFlight(), 0u);
        } else {
            EXPECT_EQ(server.Answered(), 2);
            EXPECT_FALSE(log.Contains("Usage reports are off"));
        }
    }
}

TEST(UsageReports, SettingsToggleStopsTheNextReportAndIsRemembered) {
    UsageStateReset reset;
    FakeUsageServer server(200);
    CurlHttpClient http;
    TestWorld tw;
    tw.SetHttp(&http);
    // A stored 1 turns reports on whatever the build's default is, so the first start count is
    // sure to be sent.
    tw.device().SetInt(kUsageReportsKey, 1);
    AppOptions o;
    o.usageServer = server.Base();
    ConfigureUsageReports(o, &tw.device());
    tw.StartGame();
    FramesUntil(tw, [&] { return server.Answered() == 1; });
    ASSERT_EQ(server.Answered(), 1);
    ASSERT_TRUE(tw.Click("SetSettingsMenu.true"));
    ASSERT_TRUE(tw.Click("SetDeviceMenu.true"));
    ASSERT_TRUE(tw.Click("ToggleUsageReports"));
    EXPECT_EQ(tw.world().Find("ToggleUsageReports")->GetComponent<Image>()->sprite, "ui/switch_off.svg");
    // Back from the shop the main scene loads again: no start count this time.
    G::Controller()->GotoShop();
    tw.Frames(2);
    G::Controller()->GotoGame();
    // Half a second is given for a start count that must not come; the number of answers has to
    // stay at the one from before the switch.
    FramesUntil(
        tw, [&] { return server.Answered() > 1; }, 0.5);
    EXPECT_EQ(server.Answered(), 1);
    tw.Frames(1);
    // The next start reads the choice from the device table.
    tw.Restart();
    // The client is handed over again after the restart, as it was for the first start.
    tw.SetHttp(&http);
    // Set to true on purpose: the false expected below can then come only from the stored choice,
    // not from a value left over from the toggle.
    SetUsageReportsChosen(true);
    LogCapture log;
    ConfigureUsageReports(o, &tw.device());
    EXPECT_FALSE(UsageReportsOn());
    EXPECT_EQ(log.Count("Usage reports are off (switched off in the settings)"), 1);
}
