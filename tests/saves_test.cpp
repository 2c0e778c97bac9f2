// The data folder's all-or-nothing commit in-process: what a frame stages lands at its
// end or not at all, a start-up finishes or discards an interrupted save, full disks and
// locked settings files are survived without losing the old saves or flooding the log,
// and odd things at a save's path (a FIFO, temporary files of killed writes, another
// copy of the game) do not stop the start.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "DriverRun.h"
#include "TestWorld.h"
#include "game/coins/CoinsManager.h"
#include "game/coins/SavingCoinsData.h"
#include "game/core/GameManager.h"
#include "game/idle/IdleManager.h"
#include "game/idle/SavingMiniGames.h"
#include "services/DesktopOs.h"
#include "services/FolderLock.h"
#include "services/Log.h"
#include "services/SaveCommit.h"
#include "services/SettingsStore.h"

namespace fs = std::filesystem;
using G = GameManager;

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::vector<std::string> Named(const std::string& dir, const std::string& part) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(part) != std::string::npos) out.push_back(e.path().filename());
    return out;
}

ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

SaveCommit& Saves(TestWorld& tw) { return *tw.world().platform().saves; }

// A fresh store on the same file sees only what was committed.
std::string CommittedSetting(TestWorld& tw, const std::string& key) {
    SettingsStore other;
    EXPECT_TRUE(other.Open(tw.dataDir() + "/settings.sqlite3"));
    return other.GetString(key, "<none>");
}

}  // namespace

TEST(SaveCommit, AFrameLandsWholeAtItsEnd) {
    TestWorld tw;
    tw.StartGame();
    tw.Frames(2);
    const std::string coins = tw.dataDir() + "/coins.tvd";
    ASSERT_TRUE(fs::exists(coins));
    const std::string old = Slurp(coins);

    // Inside a frame a save is staged: reads see it, the disk does not yet.
    {
        SaveBatch frame(&Saves(tw));
        tw.settings().SetString("Coins", "777");
        ASSERT_TRUE(SavingMiniGames::SavedMiniGames({"MiniGame3"}));
        SavingCoinsData::DeleteObject();
        EXPECT_FALSE(fs::exists(tw.dataDir() + "/minigames.tvd"));
        EXPECT_EQ(Slurp(coins), old);
        EXPECT_EQ(CommittedSetting(tw, "Coins"), "<none>");
        ASSERT_TRUE(SavingMiniGames::LoadMiniGames());
        EXPECT_EQ(SavingMiniGames::LoadMiniGames()->MiniGameName, std::vector<std::string>{"MiniGame3"});
        EXPECT_FALSE(SavingCoinsData::LoadCoinData());
    }
    EXPECT_EQ(CommittedSetting(tw, "Coins"), "777");
    EXPECT_TRUE(fs::exists(tw.dataDir() + "/minigames.tvd"));
    EXPECT_FALSE(fs::exists(coins));
    EXPECT_TRUE(Named(tw.dataDir(), ".gen-").empty());

    // A save replaces the file by a rename, never in place: a full disk in the middle of
    // an in-place write would have destroyed the old save.
    ASSERT_TRUE(SavingCoinsData::SavedCoinsData(CoinsManager::UnconvertedCoinData));
    const ino_t first = Inode(coins);
    ASSERT_TRUE(SavingCoinsData::SavedCoinsData(CoinsManager::UnconvertedCoinData));
    EXPECT_NE(Inode(coins), first);
    EXPECT_EQ(SavingCoinsData::LoadCoinData()->CoinsData, CoinsManager::UnconvertedCoinData);
    EXPECT_TRUE(Named(tw.dataDir(), ".tmp-").empty());
    EXPECT_TRUE(Named(tw.dataDir(), ".gen-").empty());
}

TEST(SaveCommit, EveryFrameThatChangesASettingCommitsIt) {
    // A kill right after a frame must not lose what that frame saved.
    TestWorld tw;
    tw.StartGame();
    tw.Frames(2);
    ASSERT_TRUE(tw.Click("SetSettingsMenu.true"));
    tw.Frames(1);
    tw.settings().SetString("Coins", "4242");
    tw.Frames(1);
    EXPECT_EQ(CommittedSetting(tw, "Coins"), "4242");
    EXPECT_FALSE(tw.settings().Dirty());
}

TEST(SaveCommit, StartUpFinishesARecordedSaveAndDiscardsAnUnrecordedOne) {
    TestWorld tw(false);
    const std::string& dir = tw.dataDir();
    auto put = [&](const std::string& name, const std::string& text) { std::ofstream(dir + "/" + name) << text; };
    struct Case {
        const char* what;
        bool recorded;
    } cases[] = {{"killed after the settings transaction", true}, {"killed before it", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        put("coins.tvd", "old coins");
        put("minigames.tvd", "old roster");
        put("coins.tvd.gen-7", "new coins");
        put("coins.tvd.tmp-4242-3", "half");
        put("minigames.tvd.tmp-17-0", "");
        put("notes.txt", "the player's");
        put("coins.tvd.gen-3", "older, never committed");
        {
            SettingsStore s;
            ASSERT_TRUE(s.Open(dir + "/settings.sqlite3"));
            s.SetString("Coins", c.recorded ? "after" : "before");
            SettingsStore::Generation gen{7, {{"coins.tvd", false}, {"minigames.tvd", true}}};
            ASSERT_TRUE(s.CommitTransaction(c.recorded ? &gen : nullptr));
        }
        SettingsStore s;
        ASSERT_TRUE(s.Open(dir + "/settings.sqlite3"));
        LogCapture log;
        SaveCommit commit(dir, &s);
        commit.Recover();
        if (c.recorded) {
            EXPECT_EQ(Slurp(dir + "/coins.tvd"), "new coins");
            EXPECT_FALSE(fs::exists(dir + "/minigames.tvd"));
            EXPECT_TRUE(log.Contains("Finished the save"));
        } else {
            EXPECT_EQ(Slurp(dir + "/coins.tvd"), "old coins");
            EXPECT_EQ(Slurp(dir + "/minigames.tvd"), "old roster");
        }
        EXPECT_TRUE(Named(dir, ".gen-").empty());
        EXPECT_TRUE(Named(dir, ".tmp-").empty());
        EXPECT_EQ(Slurp(dir + "/notes.txt"), "the player's");
        // Finishing again (another kill before the next save) changes nothing.
        commit.Recover();
        EXPECT_EQ(Slurp(dir + "/coins.tvd"), c.recorded ? "new coins" : "old coins");
    }
}

TEST(SaveCommit, TheGenerationRecordSurvivesDeletingEverySetting) {
    TestWorld tw(false);
    SettingsStore s;
    ASSERT_TRUE(s.Open(tw.dataDir() + "/settings.sqlite3"));
    SettingsStore::Generation gen{3, {{"coins.tvd", false}}};
    s.DeleteAll();
    ASSERT_TRUE(s.CommitTransaction(&gen));
    auto recorded = s.RecordedGeneration();
    ASSERT_TRUE(recorded);
    ASSERT_TRUE(*recorded);
    EXPECT_EQ((*recorded)->number, 3);
    EXPECT_EQ((*recorded)->files, gen.files);
    // A record naming something outside the folder is not followed.
    SettingsStore::Generation hostile{4, {{"../escape", true}, {"/etc/passwd", true}}};
    ASSERT_TRUE(s.CommitTransaction(&hostile));
    std::ofstream(tw.dataDir() + "/../escape") << "x";
    SaveCommit commit(tw.dataDir(), &s);
    commit.Recover();
    EXPECT_TRUE(fs::exists(tw.dataDir() + "/../escape"));
    fs::remove(tw.dataDir() + "/../escape");
}

TEST(SaveCommit, AFifoOrAFolderAtASavePathIsSetAsideInsteadOfHangingTheStart) {
    for (const char* kind : {"fifo", "folder"}) {
        SCOPED_TRACE(kind);
        TestWorld tw;
        for (const char* name : {"/coins.tvd", "/minigames.tvd"}) {
            const std::string path = tw.dataDir() + name;
            if (std::string(kind) == "fifo")
                ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
            else
                fs::create_directories(path + "/inside");
        }
        LogCapture log;
        tw.StartGame();  // would block forever in open() on the FIFO
        tw.Frames(2);
        ASSERT_TRUE(CoinsManager::AllCoins);
        EXPECT_GT(CoinsManager::AllCoins->size(), 16u);
        EXPECT_TRUE(fs::is_regular_file(tw.dataDir() + "/coins.tvd"));
        EXPECT_EQ(Named(tw.dataDir(), "coins.tvd.damaged-").size(), 1u);
        EXPECT_EQ(Named(tw.dataDir(), "minigames.tvd.damaged-").size(), 1u);
        EXPECT_TRUE(log.Contains("is not a regular file"));
    }
}

TEST(SaveCommit, ALockedSettingsFileDoesNotStallFramesAndIsSavedLater) {
    TestWorld tw;
    tw.StartGame();
    tw.Frames(2);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((tw.dataDir() + "/settings.sqlite3").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    LogCapture log;
    tw.settings().SetString("Coins", "31337");
    tw.Frames(30);  // each frame would wait 3 s for the lock if the store still waited
    Status tried = Saves(tw).Commit();
    ASSERT_FALSE(tried);
    EXPECT_EQ(tried.error().kind, ErrorKind::Busy);
    EXPECT_EQ(log.Count("Saving the game failed"), 1);
    EXPECT_TRUE(log.Contains("locked by another program"));
    EXPECT_FALSE(log.Contains("no transaction is active"));
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_TRUE(Saves(tw).Commit());
    EXPECT_EQ(log.Count("Saving the game works again"), 1);
    EXPECT_EQ(CommittedSetting(tw, "Coins"), "31337");
}

// ------------------------------------------------------------------ a really full disk

namespace {
// A small tmpfs of its own (needs root, as in CI); the test is skipped where mounting is
// not allowed.
class SmallDisk {
public:
    explicit SmallDisk(size_t bytes) {
        std::random_device rd;
        dir_ = (fs::temp_directory_path() / ("tapvault-disk-" + std::to_string(rd()))).string();
        fs::create_directories(dir_);
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = ::mount("tapvault-test", dir_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    bool Mounted() const { return mounted_; }
    const std::string& Dir() const { return dir_; }
    void Fill() {
        const int fd = ::open((dir_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char> block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {}
        while (::write(fd, block.data(), 1) > 0) {}
        ::close(fd);
    }
    void Free() { fs::remove(dir_ + "/filler"); }

private:
    std::string dir_;
    bool mounted_ = false;
};

// TestWorld makes its data folder in the temporary folder.
class TemporaryFolderIn {
public:
    explicit TemporaryFolderIn(const std::string& dir) {
        if (const char* t = std::getenv("TMPDIR")) old_ = t;
        ::setenv("TMPDIR", dir.c_str(), 1);
    }
    ~TemporaryFolderIn() {
        if (old_)
            ::setenv("TMPDIR", old_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> old_;
};
}  // namespace

TEST(FullDisk, APurchaseIsTakenBackTheOldSavesStayAndOneWarningIsLogged) {
    SmallDisk disk(8 << 20);
    if (!disk.Mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    TemporaryFolderIn in(disk.Dir());
    TestWorld tw;
    DesktopOs os;
    tw.world().platform().os = &os;
    tw.StartGame();
    tw.Frames(2);
    G::Coins = 1000000;
    ASSERT_TRUE(tw.Click("GotoShop"));
    tw.Frames(2);
    ASSERT_EQ(tw.world().ActiveSceneName(), "Shop");
    const std::string coinsFile = tw.dataDir() + "/coins.tvd";
    const std::string savedCoins = Slurp(coinsFile);
    const std::string savedBalance = CommittedSetting(tw, "Coins");
    ASSERT_EQ(savedBalance, "1000000");

    LogCapture log;
    disk.Fill();
    ASSERT_TRUE(tw.Click("CallUpgrade.0"));  // Bronze's worth, 50
    tw.Frames(1);
    EXPECT_EQ(G::Coins, 1000000) << "the upgrade was charged though it could not be saved";
    EXPECT_EQ(CoinsManager::Find("Bronze")->Worth, 1);
    EXPECT_EQ(CoinsManager::Find("Bronze")->UpgradeWorth, 50);
    // The toast overlay has taken it from the queue by now; the desktop services log it.
    EXPECT_EQ(log.Count("Toast: Could not save the purchase; it was taken back"), 1);
    EXPECT_EQ(Slurp(coinsFile), savedCoins) << "the old coin file was damaged by the failed write";
    EXPECT_TRUE(Named(tw.dataDir(), ".gen-").empty());
    // The frames go on: saving is retried now and then, reported once.
    tw.settings().SetString("scrollHeight", "0.5");
    tw.Frames(120);
    EXPECT_EQ(log.Count("Saving the game failed"), 1);
    EXPECT_FALSE(log.Contains("no transaction is active"));
    EXPECT_EQ(CommittedSetting(tw, "Coins"), savedBalance);

    disk.Free();
    ASSERT_TRUE(tw.Click("CallUpgrade.0"));
    tw.Frames(1);
    EXPECT_EQ(G::Coins, 1000000 - 50);
    EXPECT_EQ(log.Count("Saving the game works again"), 1);
    EXPECT_EQ(CommittedSetting(tw, "Coins"), "999950");
    tw.Restart();
    tw.StartGame();
    tw.Frames(1);
    EXPECT_EQ(CoinsManager::Find("Bronze")->Worth, 2);
    EXPECT_EQ(G::Coins, 999950);
}

TEST(FullDisk, AResetThatCannotBeSavedLeavesTheFolderAsItWas) {
    SmallDisk disk(8 << 20);
    if (!disk.Mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    TemporaryFolderIn in(disk.Dir());
    TestWorld tw;
    tw.StartGame();
    tw.Frames(2);
    ASSERT_TRUE(SavingMiniGames::SavedMiniGames({"MiniGame1"}));
    G::Coins = 5;
    tw.settings().SetString("Coins", "5");
    tw.Frames(1);
    const std::string coins = Slurp(tw.dataDir() + "/coins.tvd");
    const std::string roster = Slurp(tw.dataDir() + "/minigames.tvd");
    disk.Fill();
    {
        SaveBatch frame(tw.world().platform().saves);
        G::Controller()->ResetAllGameData();
    }
    tw.Frames(30);
    EXPECT_EQ(Slurp(tw.dataDir() + "/coins.tvd"), coins);
    EXPECT_EQ(Slurp(tw.dataDir() + "/minigames.tvd"), roster);
    EXPECT_EQ(CommittedSetting(tw, "Coins"), "5");
    disk.Free();
    ASSERT_TRUE(Saves(tw).Commit());
    EXPECT_FALSE(fs::exists(tw.dataDir() + "/minigames.tvd"));
    EXPECT_EQ(CommittedSetting(tw, "Coins"), "<none>");
}

// ------------------------------------------------------------------ one copy per folder

TEST(FolderLock, ASecondCopySaysSoAndTouchesNothing) {
    TestWorld tw(false);
    const std::string dir = tw.dataDir() + "/game";
    fs::create_directories(dir);
    auto held = FolderLock::Take(dir);
    ASSERT_TRUE(held);
    auto again = FolderLock::Take(dir);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind, ErrorKind::Busy);

    DriverResult r = RunDriver(dir, "frames 2\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("another copy of the game is already using the data folder"), std::string::npos) << r.err;
    std::vector<std::string> files;
    for (auto& e : fs::directory_iterator(dir)) files.push_back(e.path().filename());
    EXPECT_EQ(files, std::vector<std::string>{"tapvault.lock"});

    *held = FolderLock();  // the first copy quits
    r = RunDriver(dir, "frames 2\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir + "/settings.sqlite3"));
}

// A settings file of an earlier version (only its prefs table) gets every table and the
// version mark at its first opening, keeping its rows; from then on an opening checks and
// creates nothing (the mark says all is there), and every store of the file saves at once.
TEST(SettingsSchema, AnEarlierFileIsCompletedOnceAndMarked) {
    TestWorld tw(false);
    const std::string path = tw.dataDir() + "/old.sqlite3";
    auto query = [&](const std::string& sql) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                const unsigned char* t = sqlite3_column_text(st, 0);
                out += (out.empty() ? "" : ",") + std::string(t ? reinterpret_cast<const char*>(t) : "");
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out;
    };
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);"
                               "INSERT INTO prefs VALUES('Coins', 'string', '77');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    EXPECT_EQ(query("PRAGMA user_version;"), "0");
    {
        SettingsStore s;
        ASSERT_TRUE(s.Open(path));
        EXPECT_EQ(s.GetString("Coins", ""), "77");
    }
    EXPECT_EQ(query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;"),
              "device,prefs,replaced_values,save_generation,statistics");
    EXPECT_EQ(query("PRAGMA user_version;"), std::to_string(0x54560001));
    // Marked: every store of the file opens it and saves at once.
    SettingsStore stats("statistics");
    ASSERT_TRUE(stats.Open(path));
    stats.SetString("taps", "3");
    EXPECT_TRUE(stats.Commit());
    EXPECT_EQ(query("SELECT value FROM statistics;"), "3");
}
