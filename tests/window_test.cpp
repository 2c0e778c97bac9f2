// The game in its real window, as a player gets it: an X server of its own (Xvfb), SDL's
// default renderer (OpenGL on Mesa), and scripts whose presses travel through SDL's event
// queue as mouse buttons and whose trips to the background are the window events of a
// minimise and a restore. A windowed script must give the figures the headless one gives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DriverRun.h"
#include "TestWorld.h"
#include "services/Clock.h"
#include "services/Result.h"
#include "services/SettingsStore.h"

namespace fs = std::filesystem;

namespace {

// An Xvfb on a display number it picks itself (-displayfd), so parallel tests never meet.
class VirtualDisplay {
public:
    ~VirtualDisplay() { Stop(); }
    Status Start() {
        int fds[2];
        if (pipe(fds) != 0) return MakeError("pipe failed");
        pid_ = fork();
        if (pid_ < 0) return MakeError("fork failed");
        if (pid_ == 0) {
            close(fds[0]);
            int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) {
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        close(fds[0]);
        if (number.empty()) {
            Stop();
            return MakeError("Xvfb did not start (install it with scripts/install-deps.sh --with-tests)");
        }
        display_ = ":" + number;
        return {};
    }
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
        }
        pid_ = -1;
    }
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

std::vector<nlohmann::json> Dumps(const std::string& out) {
    std::vector<nlohmann::json> v;
    std::istringstream ss(out);
    for (std::string line; std::getline(ss, line);)
        if (!line.empty() && line[0] == '{') v.push_back(nlohmann::json::parse(line));
    return v;
}

// Makes a folder read-only for the game: a read-only tmpfs where mounting is allowed
// (root), else a folder and files without write permission.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string dir) : dir_(std::move(dir)) {}
    ~ReadOnlyFolder() {
        if (mounted_) {
            umount2(dir_.c_str(), MNT_DETACH);
        } else if (chmodded_) {
            chmod(dir_.c_str(), 0755);
        }
    }
    // Before the folder is filled: where it can, puts a tmpfs there.
    void Prepare() {
        fs::create_directories(dir_);
        mounted_ = mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=8m") == 0;
    }
    // Returns false when nothing could make it read-only here.
    bool Lock() {
        if (mounted_) return mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        for (auto& e : fs::directory_iterator(dir_)) chmod(e.path().c_str(), 0444);
        chmodded_ = chmod(dir_.c_str(), 0555) == 0;
        std::ofstream probe(dir_ + "/probe");  // root writes through permissions
        if (probe) {
            probe.close();
            fs::remove(dir_ + "/probe");
            return false;
        }
        return true;
    }

private:
    std::string dir_;
    bool mounted_ = false, chmodded_ = false;
};

std::map<std::string, std::string> Contents(const std::string& dir) {
    std::map<std::string, std::string> m;
    for (auto& e : fs::directory_iterator(dir)) {
        std::ifstream f(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        m[e.path().filename().string()] = ss.str();
    }
    return m;
}

std::string TempScript(const std::string& text) {
    std::string path = fs::temp_directory_path() / ("tapvault-window-script-" + std::to_string(getpid()));
    std::ofstream(path) << text;
    return path;
}

long Number(const nlohmann::json& j, const char* field) { return std::stol(j[field].get<std::string>()); }

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        Status started = x_.Start();
        ASSERT_TRUE(started.ok()) << (started ? "" : started.error().message);
    }
    std::string Dir(const std::string& sub) { return tw.dataDir() + "/" + sub; }
    // The script in the window; the run must have used the renderer a player gets.
    DriverResult InWindow(const std::string& dir, const std::string& script, const std::string& extra = "") {
        DriverResult r = RunWindowed(x_.Display(), dir, script, "--seed 5 " + extra);
        EXPECT_NE(r.err.find("video driver x11, renderer opengl"), std::string::npos) << r.err;
        return r;
    }
    DriverResult Headless(const std::string& dir, const std::string& script, const std::string& extra = "") {
        return RunDriver(dir, script, "--seed 5 " + extra);
    }
    void Seed(const std::string& dir, const std::string& coins) {
        fs::create_directories(dir);
        SettingsStore s;
        ASSERT_TRUE(s.Open(dir + "/settings.sqlite3"));
        s.SetString("Coins", coins);
        // Every main-scene load counts the rating prompt down; a prompt would cover the
        // buttons on screen in the long runs.
        s.SetInt("StartsRequiered", 100000);
        ASSERT_TRUE(s.Commit());
    }
    // A game with "Bronze" worth 2 and one "MiniGame1" (2 coins a second).
    void Prepare(const std::string& dir) {
        Seed(dir, "1000000");
        auto r = Headless(dir,
                          "click GotoShop\nframes 2\nclick CallUpgrade.0\nclick LeaveShop\nframes 2\n"
                          "click GotoIdle\nframes 2\nclick OpenIdleShop\nframes 2\nclick BuyMiniGameOne\n"
                          "click LeaveShopIdle\nframes 2\nclick LeaveIdle\nframes 2\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto j = r.Last();
        ASSERT_EQ(j["scene"], "GamePlay");
        ASSERT_EQ(j["MiniGame"], nlohmann::json({"MiniGame1"}));
        ASSERT_EQ(j["AllCoins"].back()["Worth"], "2");
    }

    TestWorld tw{false};  // only for its temporary folder
    VirtualDisplay x_;
};

TEST_F(Window, AStartIsNotAnAbsence) {
    // Opening the window shows and re-creates it before the first frame; none of that is
    // going away: the fresh game keeps the moment of loading and schedules no reminder.
    Prepare(Dir("w"));
    auto r = InWindow(Dir("w"), "frames 30\ndump\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto j = r.Last();
    EXPECT_EQ(j["NewDate"], "0001-01-01T00:00:00") << "the app never went to the background";
    EXPECT_FALSE(j["WasOffline"].get<bool>());
    EXPECT_EQ(j["notifications"].size(), 0u) << j["notifications"].dump();
    EXPECT_EQ(r.err.find("scheduled for"), std::string::npos) << "a reminder was scheduled at start";
    EXPECT_FALSE(j["offlineMenuShown"].get<bool>());

    fs::create_directories(Dir("fresh"));
    auto fresh = InWindow(Dir("fresh"), "frames 30\ndump\n");
    ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
    EXPECT_NE(fresh.Last()["OldDate"].get<std::string>().substr(0, 4), "0001");
}

TEST_F(Window, TwoHoursAwayPayAsHeadless) {
    Prepare(Dir("setup"));
    // Away since two hours ago, then closed.
    auto away = Headless(Dir("setup"), "clock -2\npause\n", "--frames 0");
    ASSERT_EQ(away.exitCode, 0) << away.err;
    fs::copy(Dir("setup"), Dir("w"), fs::copy_options::recursive);
    fs::copy(Dir("setup"), Dir("h"), fs::copy_options::recursive);

    const std::string script = "frames 2\ndump\nclick GiveMoney\nwait 4\ndump\n";
    auto w = InWindow(Dir("w"), script);
    auto h = Headless(Dir("h"), script);
    ASSERT_EQ(w.exitCode, 0) << w.err;
    ASSERT_EQ(h.exitCode, 0) << h.err;
    auto wd = Dumps(w.out), hd = Dumps(h.out);
    ASSERT_EQ(wd.size(), 3u);
    ASSERT_EQ(hd.size(), 3u);
    // Ten times Bronze's 2 times 2 a second is 40 an hour.
    EXPECT_EQ(hd[0]["MoneytoAdd"], "80");
    EXPECT_EQ(wd[0]["MoneytoAdd"], "80");
    EXPECT_TRUE(wd[0]["offlineMenuShown"].get<bool>());
    EXPECT_EQ(wd[0]["OldDate"], hd[0]["OldDate"]);
    // Collected through the menu's button on screen, with the same burst of coins.
    EXPECT_FALSE(wd[1]["offlineMenuShown"].get<bool>());
    EXPECT_EQ(wd[1]["MoneytoAdd"], "0");
    EXPECT_GE(Number(wd[1], "Coins"), Number(wd[0], "Coins") + 80);
    EXPECT_EQ(wd[1]["Coins"], hd[1]["Coins"]);
}

// A data folder that cannot be written (a read-only mount, a folder without write
// permission): the game starts from the saved progress, tells the player that progress
// cannot be saved, plays on and leaves every file as it was.
TEST_F(Window, AReadOnlyFolderIsPlayedFromWithAToast) {
    const std::string dir = Dir("ro");
    ReadOnlyFolder ro(dir);
    ro.Prepare();
    Seed(dir, "4321");
    auto first = Headless(dir, "frames 2\n");  // the save files and the lock file exist
    ASSERT_EQ(first.exitCode, 0) << first.err;
    if (!ro.Lock()) GTEST_SKIP() << "this machine cannot make a folder read-only for the game";
    const auto before = Contents(dir);

    auto w = InWindow(dir, "frames 5\ntap\nwait 4\ndump\n");
    ASSERT_EQ(w.exitCode, 0) << w.err;
    EXPECT_EQ(w.Last()["Coins"], "4322");
    EXPECT_NE(w.err.find("Toast: Progress cannot be saved"), std::string::npos) << w.err;
    EXPECT_EQ(Contents(dir), before);
}

// A player in a day-first locale whose save holds a date in that locale's own form (as
// older versions wrote it): the windowed start pays the same two hours as everywhere.
TEST_F(Window, TwoHoursAwayPayUnderOtherLocales) {
    Prepare(Dir("setup"));
    auto away = Headless(Dir("setup"), "clock -2\npause\n", "--frames 0");
    ASSERT_EQ(away.exitCode, 0) << away.err;
    const std::time_t then = std::time(nullptr) - 2 * 3600;
    std::tm local{};
    localtime_r(&then, &local);
    for (const auto& [locale, form] : {std::pair{"de_DE", "%d.%m.%Y %H:%M:%S"}, {"fr_FR", "%d/%m/%Y %H:%M:%S"}}) {
        SCOPED_TRACE(locale);
        const std::string dir = Dir(locale);
        fs::copy(Dir("setup"), dir, fs::copy_options::recursive);
        char stamp[64];
        ASSERT_GT(std::strftime(stamp, sizeof stamp, form, &local), 0u);
        {
            SettingsStore s;
            ASSERT_TRUE(s.Open(dir + "/settings.sqlite3"));
            s.SetString("OffDate", stamp);
            ASSERT_TRUE(s.Commit());
        }
        const std::string script = TempScript("frames 2\ndump\n");
        auto r = RunBinary("--data-dir " + dir + " --seed 5 --script " + script,
                           "DISPLAY=" + x_.Display() + " LOCPATH=" + TAPVAULT_TEST_LOCPATH + " LC_ALL=" + locale +
                               ".UTF-8 LANG=" + locale + ".UTF-8");
        fs::remove(script);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("renderer opengl"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Regional settings"), std::string::npos) << "the locale is missing: " << r.err;
        auto j = r.Last();
        EXPECT_EQ(j["MoneytoAdd"], "80");
        EXPECT_TRUE(j["offlineMenuShown"].get<bool>());
    }
}

// 200 taps on a fresh game ("Bronze" worth 1, one coin a tap), with trips to the
// background (or ads) in between while the first coins are landing.
std::string TapsWithTrips(const std::string& trip) {
    std::string s;
    for (int i = 1; i <= 200; ++i) {
        s += "tap\n";
        if (i >= 150 && i % 10 == 0 && i < 200) s += trip;
    }
    return s + "wait 5\ndump\n";
}

TEST_F(Window, TapsLandingWhileTheAppGoesAwayAreAllKept) {
    const std::string script = TapsWithTrips("pause\nwait 0.5\nresume\n");
    fs::create_directories(Dir("w"));
    fs::create_directories(Dir("h"));
    auto w = InWindow(Dir("w"), script);
    auto h = Headless(Dir("h"), script);
    ASSERT_EQ(w.exitCode, 0) << w.err;
    ASSERT_EQ(h.exitCode, 0) << h.err;
    EXPECT_EQ(w.Last()["live"]["coins"], 0);
    EXPECT_EQ(w.Last()["Coins"], "200");
    EXPECT_EQ(h.Last()["Coins"], "200");
    // And what the window kept reached the store.
    SettingsStore s;
    ASSERT_TRUE(s.Open(Dir("w") + "/settings.sqlite3"));
    EXPECT_EQ(s.GetString("Coins", ""), "200");
}

TEST_F(Window, TapsLandingWhileAnAdStartsAreAllKept) {
    // The double-coins ad: taps after it are worth 2 each, in the window as headless.
    std::string trip = "click SetBoosterMenu.true\nclick StartDoubleCoinAd\nwait 0.5\nad skip\nkey back\n";
    std::string script = TapsWithTrips(trip);
    fs::create_directories(Dir("w"));
    fs::create_directories(Dir("h"));
    auto w = InWindow(Dir("w"), script);
    auto h = Headless(Dir("h"), script);
    ASSERT_EQ(w.exitCode, 0) << w.err;
    ASSERT_EQ(h.exitCode, 0) << h.err;
    EXPECT_EQ(w.Last()["live"]["coins"], 0);
    EXPECT_FALSE(w.Last()["boosterMenuShown"].get<bool>());
    EXPECT_EQ(h.Last()["Coins"], "200");
    EXPECT_EQ(w.Last()["Coins"], "200");
}

TEST_F(Window, SceneChangesDoNotMultiplyIdleProduction) {
    Prepare(Dir("setup"));
    fs::copy(Dir("setup"), Dir("still"), fs::copy_options::recursive);
    fs::copy(Dir("setup"), Dir("trips"), fs::copy_options::recursive);
    fs::copy(Dir("setup"), Dir("h"), fs::copy_options::recursive);
    // 20 s of game time each: standing still, or 100 round trips to the shop (10 s of
    // clicks at 0.05 s a frame) and 10 s more.
    std::string trips;
    for (int i = 0; i < 100; ++i) trips += "click GotoShop\nclick LeaveShop\n";
    trips += "wait 10\ndump\n";
    const std::string still = "wait 20\ndump\n";
    auto first = Headless(Dir("setup"), "frames 0\n", "--frames 0");  // the balance to start from
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const long start = Number(first.Last(), "Coins");
    // What the mini game made: credited, waiting in the queue, or on its way down.
    auto produced = [start](const DriverResult& r) {
        auto j = r.Last();
        return Number(j, "Coins") - start + 2 * (Number(j, "CoinsInQ") + j["live"]["coins"].get<long>());
    };
    auto a = InWindow(Dir("still"), still, "--dt 0.05 --frames 0");
    auto b = InWindow(Dir("trips"), trips, "--dt 0.05 --frames 0");
    auto c = Headless(Dir("h"), trips, "--dt 0.05 --frames 0");
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    ASSERT_EQ(c.exitCode, 0) << c.err;
    // A fill about every second, 2 coins each, worth 2 each.
    EXPECT_GE(produced(a), 2 * 2 * 19);
    EXPECT_LE(produced(a), 2 * 2 * 21);
    EXPECT_EQ(produced(b), produced(a));
    EXPECT_EQ(produced(c), produced(a));
}

}  // namespace

// A frame that changes nothing on screen is neither drawn nor presented: the shop holds
// still once it is in, while the light behind the main scene's block turns every frame.
TEST_F(Window, FramesThatChangeNothingAreNeitherDrawnNorPresented) {
    setenv("TAPVAULT_LOG", "debug", 1);
    DriverResult still = InWindow(Dir("still"), "click GotoShop\nframes 200\n");
    DriverResult moving = InWindow(Dir("moving"), "frames 200\n");
    unsetenv("TAPVAULT_LOG");
    struct Counts {
        long stepped = 0, drawn = 0, inPart = 0;
    };
    auto counts = [](const DriverResult& r) {
        std::smatch m;
        static const std::regex line(
            "Frames: ([0-9]+) stepped, ([0-9]+) drawn and presented, ([0-9]+) of them in part");
        EXPECT_TRUE(std::regex_search(r.err, m, line)) << r.err;
        return m.size() == 4 ? Counts{std::stol(m[1]), std::stol(m[2]), std::stol(m[3])} : Counts{};
    };
    Counts s = counts(still), m = counts(moving);
    EXPECT_GE(s.stepped, 200);
    EXPECT_LT(s.drawn, s.stepped / 4) << "the still shop is drawn again and again";
    EXPECT_GT(s.drawn, 0);
    EXPECT_GE(m.drawn, m.stepped - 5) << "frames of a moving scene were left out";
    // Mesa's OpenGL copies a part of the back buffer to the window: the turning glow and
    // the clouds are drawn where they are, not the whole window.
    EXPECT_GT(m.inPart, m.drawn / 2) << moving.err;
}

// What a shell command printed (its first line), or empty when it failed.
std::string FirstLine(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return {};
    char buf[256] = {};
    const bool read = std::fgets(buf, sizeof buf, p) != nullptr;
    const int status = pclose(p);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    std::string line = buf;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

// The game as a player runs it (no script: the machine's clock, frames at the display's
// pace), tapped by another program (xdotool) and then killed with SIGKILL: what the game
// earned until a few seconds before the kill is on disk, and the moment it was last seen
// is one of those last seconds, not the start (so the next start pays the time closed,
// never the time played).
TEST_F(Window, AKilledGameKeepsWhatItEarnedUntilSecondsBeforeTheKill) {
    ASSERT_EQ(std::system("xdotool --version >/dev/null 2>&1"), 0)
        << "xdotool is needed: bash scripts/install-deps.sh --with-tests";
    const std::string dir = Dir("k");
    Prepare(dir);
    auto stored = [&dir](const std::string& key) {
        SettingsStore s;
        EXPECT_TRUE(s.Open(dir + "/settings.sqlite3"));
        return s.GetString(key, "");
    };
    const long before = std::stol(stored("Coins"));
    const DateTime launched = SystemClock().Now();
    const pid_t game = fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        setenv("DISPLAY", x_.Display().c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(TAPVAULT_BINARY, "tapvault", "--data-dir", dir.c_str(), "--seed", "5", static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string x = "DISPLAY=" + x_.Display() + " ";
    const std::string window = FirstLine(x + "timeout 30 xdotool search --sync --onlyvisible --name '^Tapvault$'");
    std::string size = window.empty() ? "" : FirstLine(x + "xdotool getwindowgeometry " + window + " | grep Geometry");
    std::smatch m;
    const bool found = std::regex_search(size, m, std::regex("([0-9]+)x([0-9]+)"));
    if (found) {
        // Twenty taps on the block in the middle of the window, then time for the coins to
        // land and for a timed save after them.
        const std::string tap = x + "xdotool mousemove --window " + window + " " + std::to_string(std::stoi(m[1]) / 2) +
                                " " + std::to_string(std::stoi(m[2]) / 2) + " click 1";
        std::this_thread::sleep_for(std::chrono::seconds(1));
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(std::system(tap.c_str()), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        std::this_thread::sleep_for(std::chrono::seconds(9));
    }
    const DateTime killed = SystemClock().Now();
    kill(game, SIGKILL);
    int status = 0;
    while (waitpid(game, &status, 0) < 0 && errno == EINTR) {}
    ASSERT_TRUE(found) << "no game window: " << window << " " << size;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the game ended before the kill";

    // Twenty coins worth 2 each, and whatever the mini game made.
    EXPECT_GE(std::stol(stored("Coins")), before + 40);
    EXPECT_EQ(stored("WasOFF"), "True");
    const std::optional<DateTime> seen = DateTime::ParseStored(stored("OffDate"));
    ASSERT_TRUE(seen) << stored("OffDate");
    EXPECT_GT((*seen - launched).TotalSeconds(), 10) << "the last save seen is the start's";
    EXPECT_LE((killed - *seen).TotalSeconds(), 5 + 3) << "the last save is older than the timed save's interval";
    // The next start plays on from there.
    auto again = Headless(dir, "frames 2\ndump\n");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_GE(Number(again.Last(), "Coins"), before + 40);
}

// The settings menu's "Export save" and "Import save" through the desktop's clipboard,
// read and filled by another program (xclip), and a save file dropped on the window as
// SDL delivers a drop.
class WindowSaves : public Window {
protected:
    std::string X(const std::string& command) { return "DISPLAY=" + x_.Display() + " " + command; }
    bool HaveXclip() { return std::system("xclip -version >/dev/null 2>&1") == 0; }
    // What another program pastes from the clipboard now (empty when nothing is offered).
    std::string Paste() {
        const std::string out = Dir("paste.txt");
        if (std::system(X("timeout 2 xclip -o -selection clipboard >" + out + " 2>/dev/null").c_str()) != 0) return {};
        std::ifstream f(out);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

TEST_F(WindowSaves, ExportAndImportGoThroughTheDesktopClipboard) {
    ASSERT_TRUE(HaveXclip()) << "xclip is needed: bash scripts/install-deps.sh --with-tests";
    Seed(Dir("from"), "424242");
    // The export: another program finds the code on the clipboard while the game runs.
    std::string code;
    std::thread game([&] {
        DriverResult r =
            InWindow(Dir("from"), "click SetSettingsMenu.true\nclick ExportSave\nwait 4\n", "--desktop-clipboard");
        EXPECT_EQ(r.exitCode, 0) << r.err;
    });
    for (int i = 0; i < 80 && code.rfind("TV1:", 0) != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        code = Paste();
    }
    game.join();
    ASSERT_EQ(code.rfind("TV1:", 0), 0u) << "no save code on the clipboard: " << code.substr(0, 40);

    // The import: the code offered by another program is pasted and taken.
    { std::ofstream(Dir("code.txt")) << code; }
    ASSERT_EQ(std::system(X("xclip -selection clipboard -i " + Dir("code.txt")).c_str()), 0);
    fs::create_directories(Dir("to"));
    DriverResult r = InWindow(Dir("to"),
                              "click SetSettingsMenu.true\nclick ImportSave\ndump\nclick ConfirmImport.true\n"
                              "frames 2\n",
                              "--desktop-clipboard");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<nlohmann::json> dumps = Dumps(r.out);
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_TRUE(dumps[0]["importOffered"].get<bool>());
    EXPECT_EQ(dumps[0]["importDetails"], "Replace your save with this one?\nBalance 424.24k, level 0");
    EXPECT_EQ(dumps[1]["Coins"], "424242");
}

TEST_F(WindowSaves, ASaveFileDroppedOnTheWindowIsOffered) {
    Seed(Dir("from"), "515151");
    DriverResult exported = RunBinary("save export " + Dir("drop.json") + " --data-dir " + Dir("from"));
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    fs::create_directories(Dir("to"));
    DriverResult r = InWindow(Dir("to"), "drop " + Dir("drop.json") + "\ndump\nclick ConfirmImport.true\nframes 2\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<nlohmann::json> dumps = Dumps(r.out);
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_TRUE(dumps[0]["importOffered"].get<bool>());
    EXPECT_EQ(dumps[1]["Coins"], "515151");
}
