// Hostile and foreign input: other locales, settings files that open but cannot be used,
// damaged stored values, values at the edges of their types, and bad flags and script
// sources. Each table lists the input and what the game must make of it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <thread>

#include "TestWorld.h"
#include "app/AppOptions.h"
#include "app/GameHost.h"
#include "app/ScriptSource.h"
#include "game/boosters/BoosterManager.h"
#include "game/coins/CoinsManager.h"
#include "game/core/GameManager.h"
#include "game/offline/OfflineManager.h"
#include "game/shop/PrestigeManager.h"
#include "services/DesktopNotifications.h"
#include "services/DesktopOs.h"
#include "services/Log.h"
#include "services/Regional.h"
#include "services/ScriptedAds.h"
#include "services/SettingsStore.h"

using G = GameManager;
namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------
// Locales

const char* const kLocales[] = {"C",           "en_US.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8",
                                "fr_FR.UTF-8", "it_IT.UTF-8", "pt_BR.UTF-8", "ja_JP.UTF-8"};

// Adopts a locale generated for the tests; back to C at the end of the scope.
class InLocale {
public:
    explicit InLocale(const std::string& name) {
        ::setenv("LOCPATH", TAPVAULT_TEST_LOCPATH, 1);
        Status s = regional::Use(name);
        ok_ = s.ok();
        if (!ok_) why_ = s.error().message;
    }
    // The search path goes too: programs the tests start look for their locales as usual.
    ~InLocale() {
        (void)regional::Use("C");
        ::unsetenv("LOCPATH");
    }
    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }

private:
    bool ok_ = false;
    std::string why_;
};

std::string Show(std::optional<DateTime> d) { return d ? d->ToIso8601() : "(none)"; }

// The text with every digit written as 9: "2026-12-24" has the shape "9999-99-99".
std::string Shape(const std::string& text) {
    std::string s = text;
    for (char& c : s)
        if (c >= '0' && c <= '9') c = '9';
    return s;
}

}  // namespace

// Every locale writes the same ISO text, and reads it back, its own older form, and the
// older form of every other locale (a date whose day is above 12 fits only one order).
TEST(HostileLocales, DatesWrittenAnywhereReadAnywhere) {
    const DateTime when = DateTime::FromCivil(2026, 12, 24, 5, 13, 30);
    std::vector<std::pair<std::string, std::string>> written;  // locale, its older form
    for (const char* l : kLocales) {
        InLocale in(l);
        ASSERT_TRUE(in.ok()) << l << ": " << in.why();
        EXPECT_EQ(when.ToIso8601(), "2026-12-24T05:13:30") << l;
        EXPECT_EQ(Show(DateTime::ParseStored(when.ToIso8601())), "2026-12-24T05:13:30") << l;
        written.emplace_back(l, (when + TimeSpan::FromSeconds(0.7)).ToRegionalText());
    }
    EXPECT_EQ(written[3].second, "24.12.2026 05:13:30");  // de_DE
    EXPECT_EQ(written[4].second, "24/12/2026 05:13:30");  // fr_FR: misread before
    for (const char* reader : kLocales) {
        InLocale in(reader);
        for (auto& [writer, text] : written)
            EXPECT_EQ(Show(DateTime::ParseStored(text)), "2026-12-24T05:13:30")
                << "written under " << writer << " as \"" << text << "\", read under " << reader;
    }
}

// Texts that fit day-first and month-first are read in the reading locale's order; the
// rest is read the one way it fits, or not at all.
TEST(HostileLocales, AmbiguousAndForeignDateTexts) {
    struct Case {
        const char* locale;
        const char* text;
        const char* read;
    } cases[] = {
        {"C", "05/12/2026 05:13:30", "2026-05-12T05:13:30"},
        {"en_US.UTF-8", "05/12/2026 05:13:30", "2026-05-12T05:13:30"},
        {"ja_JP.UTF-8", "05/12/2026 05:13:30", "2026-05-12T05:13:30"},
        {"en_GB.UTF-8", "05/12/2026 05:13:30", "2026-12-05T05:13:30"},
        {"de_DE.UTF-8", "05/12/2026 05:13:30", "2026-12-05T05:13:30"},
        {"fr_FR.UTF-8", "05/12/2026 05:13:30", "2026-12-05T05:13:30"},
        {"it_IT.UTF-8", "05/12/2026 05:13:30", "2026-12-05T05:13:30"},
        {"pt_BR.UTF-8", "05/12/2026 05:13:30", "2026-12-05T05:13:30"},
        {"pt_BR.UTF-8", "05/12/26 05:13:30", "2026-12-05T05:13:30"},
        {"C", "05.12.26 05:13:30", "2026-05-12T05:13:30"},
        {"C", "12/24/2026 05:13:30 PM", "2026-12-24T17:13:30"},
        {"de_DE.UTF-8", "12/24/2026 12:13:30 AM", "2026-12-24T00:13:30"},
        {"C", "2026年12月24日 05時13分30秒", "2026-12-24T05:13:30"},
        {"fr_FR.UTF-8", "2026-12-24 05:13:30", "2026-12-24T05:13:30"},
        {"C", "01/01/0001 00:00:00", "0001-01-01T00:00:00"},  // the zero date of older saves
        {"C", "2026-02-30T05:13:30", "(none)"},
        {"C", "31/02/2026 05:13:30", "(none)"},
        {"C", "13/13/2026 05:13:30", "(none)"},
        {"C", "24/12/2026 25:13:30", "(none)"},
        {"C", "24/12/2026 05:13:30 PM", "2026-12-24T17:13:30"},
        {"C", "24/12/2026 17:13:30 PM", "(none)"},
        {"C", "24/12/2026", "(none)"},
        {"C", "2026-12-24 18:30", "(none)"},
        {"C", "24/12/202 05:13:30", "(none)"},
        {"C", "x24/12/2026 05:13:30", "(none)"},
        {"C", "24/12/2026 05:13:30 and more", "(none)"},
        {"C", "", "(none)"},
    };
    for (const Case& c : cases) {
        InLocale in(c.locale);
        ASSERT_TRUE(in.ok()) << in.why();
        EXPECT_EQ(Show(DateTime::ParseStored(c.text)), c.read) << "\"" << c.text << "\" under " << c.locale;
    }
}

// The time-away label follows the player's decimal separator; the stored date does not.
TEST(HostileLocales, OfflineLabelUsesTheRegionalDecimalSeparator) {
    struct Case {
        const char* locale;
        const char* label;
    } cases[] = {{"C", "0.50h"},           {"en_US.UTF-8", "0.50h"}, {"de_DE.UTF-8", "0,50h"}, {"fr_FR.UTF-8", "0,50h"},
                 {"it_IT.UTF-8", "0,50h"}, {"pt_BR.UTF-8", "0,50h"}, {"ja_JP.UTF-8", "0.50h"}};
    for (const Case& c : cases) {
        InLocale in(c.locale);
        ASSERT_TRUE(in.ok()) << in.why();
        ScriptedAds ads;
        DesktopOs os;
        TestWorld tw;
        tw.world().platform().ads = &ads;
        tw.world().platform().os = &os;
        tw.StartGame();
        tw.Frames(2);
        for (auto& coin : *CoinsManager::AllCoins) coin->Chance = coin->Name == "Bronze" ? 100 : 0;
        CoinsManager::Find("Bronze")->Worth = 100;
        G::CoinsPerSecond = 1;
        tw.world().SendApplicationPause(true);
        tw.Frames(1);
        EXPECT_EQ(Shape(tw.settings().GetString("OffDate", "")), "9999-99-99T99:99:99");
        tw.clock().Advance(TimeSpan::FromHours(0.5));
        tw.world().SendApplicationPause(false);
        tw.Frames(1);
        EXPECT_EQ(OfflineManager::Instance()->TextOfflineTime->text, c.label) << c.locale;
        EXPECT_EQ(G::MoneytoAdd, 500) << c.locale;
    }
}

// ---------------------------------------------------------------------------------------
// Settings files that open but cannot be used

namespace {

// An SQLite file layer over the real one that can act as a full disk, a read-only folder
// or a file that cannot be opened at all. Registered as the default while a test runs.
struct FaultyFiles {
    enum class Mode { Healthy, DiskFull, ReadOnlyFolder, Unreadable };
    static inline Mode mode = Mode::Healthy;
    static inline sqlite3_vfs* real = nullptr;
    static inline sqlite3_vfs vfs{};
    static inline sqlite3_io_methods methods{};

    struct File {
        sqlite3_file base;
        sqlite3_file* real;  // follows this struct in the same allocation
    };
    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
        auto* file = reinterpret_cast<File*>(f);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        file->base.pMethods = nullptr;
        if (mode == Mode::Unreadable) return SQLITE_CANTOPEN;
        if (mode == Mode::ReadOnlyFolder) {
            if (flags & SQLITE_OPEN_MAIN_DB) {
                flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
            } else if (flags & SQLITE_OPEN_CREATE) {
                return SQLITE_CANTOPEN;  // nothing new can be made in the folder
            }
        }
        int rc = real->xOpen(real, name, file->real, flags, outFlags);
        if (rc == SQLITE_OK) file->base.pMethods = &methods;
        return rc;
    }

    static void Install() {
        real = sqlite3_vfs_find(nullptr);
        if (!vfs.zName) {
            vfs = *real;
            vfs.zName = "faulty-files";
            vfs.szOsFile = int(sizeof(File)) + real->szOsFile;
            vfs.xOpen = Open;
        }
        mode = Mode::Healthy;
        sqlite3_vfs_register(&vfs, 1);
    }
    static void Uninstall() {
        sqlite3_vfs_register(real, 1);
        sqlite3_vfs_unregister(&vfs);
    }
    // The real file's methods, with writes refused on a full disk.
    static void BuildMethods(const sqlite3_io_methods* r) {
        if (methods.iVersion) return;
        methods = *r;
        methods.xClose = [](sqlite3_file* f) {
            sqlite3_file* rf = Real(f);
            return rf->pMethods ? rf->pMethods->xClose(rf) : SQLITE_OK;
        };
        methods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
            return Real(f)->pMethods->xRead(Real(f), b, n, at);
        };
        methods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
            if (mode == Mode::DiskFull) return SQLITE_FULL;
            return Real(f)->pMethods->xWrite(Real(f), b, n, at);
        };
        methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) { return Real(f)->pMethods->xTruncate(Real(f), n); };
        methods.xSync = [](sqlite3_file* f, int fl) { return Real(f)->pMethods->xSync(Real(f), fl); };
        methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) { return Real(f)->pMethods->xFileSize(Real(f), n); };
        methods.xLock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); };
        methods.xUnlock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); };
        methods.xCheckReservedLock = [](sqlite3_file* f, int* o) {
            return Real(f)->pMethods->xCheckReservedLock(Real(f), o);
        };
        methods.xFileControl = [](sqlite3_file* f, int op, void* a) {
            return Real(f)->pMethods->xFileControl(Real(f), op, a);
        };
        methods.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
        methods.xDeviceCharacteristics = [](sqlite3_file* f) {
            return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
        };
        // The WAL index lives in shared memory backed by a file: a full disk cannot grow it
        // ("disk I/O error" at the first read), a read-only folder cannot create it.
        methods.xShmMap = [](sqlite3_file* f, int pg, int sz, int extend, void volatile** p) {
            if (mode == Mode::DiskFull) return SQLITE_IOERR_SHMSIZE;
            if (mode == Mode::ReadOnlyFolder) return SQLITE_READONLY_CANTINIT;
            return Real(f)->pMethods->xShmMap(Real(f), pg, sz, extend, p);
        };
        methods.xShmLock = [](sqlite3_file* f, int o, int n, int fl) {
            return Real(f)->pMethods->xShmLock(Real(f), o, n, fl);
        };
        methods.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
        methods.xShmUnmap = [](sqlite3_file* f, int del) { return Real(f)->pMethods->xShmUnmap(Real(f), del); };
        methods.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** p) {
            return Real(f)->pMethods->xFetch(Real(f), at, n, p);
        };
        methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
            return Real(f)->pMethods->xUnfetch(Real(f), at, p);
        };
    }
};

// Opens a real file once so the wrapper learns the real file methods.
void PrimeFaultyFiles(const std::string& dir) {
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    std::vector<char> space(size_t(real->szOsFile));
    auto* f = reinterpret_cast<sqlite3_file*>(space.data());
    const std::string path = dir + "/prime.sqlite3";
    int out = 0;
    ASSERT_EQ(
        real->xOpen(real, path.c_str(), f, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &out),
        SQLITE_OK);
    FaultyFiles::BuildMethods(f->pMethods);
    f->pMethods->xClose(f);
    fs::remove(path);
}

void Sql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << " in " << sql;
    sqlite3_free(err);
    sqlite3_close(db);
}

int AsideCount(const std::string& dir, const std::string& stem) {
    int n = 0;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(stem + ".damaged-", 0) == 0) ++n;
    return n;
}

// A temporary folder, removed at the end.
struct TempDir {
    std::string path;
    TempDir() {
        std::random_device rd;
        path =
            (fs::temp_directory_path() / ("tapvault-hostile-" + std::to_string(rd()) + std::to_string(rd()))).string();
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    const std::string& dataDir() const { return path; }
};

class HostileStores : public ::testing::Test {
protected:
    TempDir tw;
    std::string path = tw.dataDir() + "/settings-under-test.sqlite3";
    void SetUp() override {
        Log::SetStderrEnabled(false);
        PrimeFaultyFiles(tw.dataDir());
        FaultyFiles::Install();
    }
    void TearDown() override { FaultyFiles::Uninstall(); }
    // A store of this version holding Coins "5" and CurrentLevel 1.
    void MakeGoodStore() {
        SettingsStore s;
        ASSERT_TRUE(s.Open(path));
        s.SetString("Coins", "5");
        s.SetInt("CurrentLevel", 1);
        ASSERT_TRUE(s.Commit());
    }
};

}  // namespace

TEST_F(HostileStores, FilesThatOpenButCannotBeUsed) {
    using Mode = FaultyFiles::Mode;
    struct Case {
        const char* name;
        std::string setup;  // SQL run on a fresh file first ("" : a good store of this version)
        Mode mode;
        bool opens;         // Open's result
        bool setAside;      // the file was moved aside, a fresh store began
        const char* coins;  // Coins as read ("" : absent)
        bool saving;        // Saving() after Open
    } cases[] = {
        {"prefs of other columns", "CREATE TABLE prefs(name TEXT, val TEXT); INSERT INTO prefs VALUES('Coins','9');",
         Mode::Healthy, true, true, "", true},
        {"replaced_values of other columns",
         "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);"
         "CREATE TABLE replaced_values(x);",
         Mode::Healthy, true, true, "", true},
        {"prefs missing: another program's database", "CREATE TABLE scores(who TEXT, points INT);", Mode::Healthy, true,
         false, "", true},
        {"full disk", "", Mode::DiskFull, true, false, "5", false},
        {"read-only folder", "", Mode::ReadOnlyFolder, true, false, "5", false},
        {"cannot be opened at all", "", Mode::Unreadable, false, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaultyFiles::mode = Mode::Healthy;
        fs::remove(path);
        if (c.setup.empty())
            MakeGoodStore();
        else
            Sql(path, c.setup);
        const int asideBefore = AsideCount(tw.dataDir(), "settings-under-test.sqlite3");
        FaultyFiles::mode = c.mode;
        LogCapture log;
        {
            SettingsStore s;
            std::vector<bool> heard;
            s.SetSavingListener([&](bool saving) { heard.push_back(saving); });
            EXPECT_EQ(s.Open(path), c.opens);
            EXPECT_EQ(AsideCount(tw.dataDir(), "settings-under-test.sqlite3") - asideBefore, c.setAside ? 1 : 0);
            EXPECT_EQ(s.GetString("Coins", ""), c.coins);
            EXPECT_EQ(s.Saving(), c.saving);
            if (!c.saving) {
                EXPECT_FALSE(s.SavingProblem().empty());
                EXPECT_EQ(heard, std::vector<bool>{false});
                s.SetRetryInterval(std::chrono::milliseconds(0));
                s.SetString("Coins", "6");
                EXPECT_FALSE(s.Commit());  // not reported as saved
                EXPECT_TRUE(s.Dirty());
            }
            if (c.mode == Mode::DiskFull || c.mode == Mode::ReadOnlyFolder) {
                FaultyFiles::mode = Mode::Healthy;  // room again / folder writable again
                EXPECT_TRUE(s.Commit());
                EXPECT_TRUE(s.Saving());
                EXPECT_EQ(heard, (std::vector<bool>{false, true}));
            } else if (c.mode == Mode::Unreadable) {
                // Readable again, but this run never read it: writing now would put this
                // run's defaults over the player's progress.
                FaultyFiles::mode = Mode::Healthy;
                EXPECT_FALSE(s.Commit());
                EXPECT_FALSE(s.Saving());
            } else if (c.saving) {
                s.SetString("Coins", "6");
                EXPECT_TRUE(s.Commit());
            }
        }
        FaultyFiles::mode = Mode::Healthy;
        SettingsStore again;
        ASSERT_TRUE(again.Open(path));
        // Whatever could be saved is there; a store that could never be read was not
        // overwritten with the defaults of this run.
        EXPECT_EQ(again.GetString("Coins", ""), c.mode == Mode::Unreadable ? "5" : "6");
        if (c.mode == Mode::ReadOnlyFolder || c.mode == Mode::DiskFull) {
            EXPECT_EQ(again.GetInt("CurrentLevel", -1), 1);
        }
    }
}

// The game host reads a store it cannot write, starts from the player's progress and
// tells the player with a toast.
TEST_F(HostileStores, GameStartsFromAReadOnlyStoreAndShowsAToast) {
    {
        SettingsStore s;
        ASSERT_TRUE(s.Open(tw.dataDir() + "/settings.sqlite3"));
        s.SetString("Coins", "777");
        ASSERT_TRUE(s.Commit());
    }
    ResetGameClassState();
    FaultyFiles::mode = FaultyFiles::Mode::ReadOnlyFolder;
    {
        GameHost host;
        AppOptions o;
        o.headless = true;
        o.dataDir = tw.dataDir();
        o.assetsDir = TestWorld::AssetsDir();
        const Status started = host.Init(o, nullptr);
        ASSERT_TRUE(started) << (started ? "" : started.error().message);
        auto* os = dynamic_cast<DesktopOs*>(host.os());
        ASSERT_TRUE(os);
        EXPECT_NE(os->TakeToast().find("cannot be saved"), std::string::npos);
        host.Start();
        host.Step(1.0f / 60);
        EXPECT_EQ(G::Coins, 777);
        EXPECT_FALSE(host.settings().Saving());
        host.settings().SetRetryInterval(std::chrono::milliseconds(0));
        {
            // Each frame tries the file again here; what failed was said once at start.
            LogCapture log;
            for (int i = 0; i < 20; ++i) {
                host.settings().SetString("Coins", "777");
                host.Step(1.0f / 60);
            }
            EXPECT_EQ(log.Count("Settings store"), 0);
        }
        FaultyFiles::mode = FaultyFiles::Mode::Healthy;
        host.settings().SetString("Coins", "778");
        host.Step(1.0f / 60);
        EXPECT_TRUE(host.settings().Saving());
        EXPECT_NE(os->TakeToast().find("saved again"), std::string::npos);
    }
    ResetGameClassState();
}

// A disk that fills up while the game runs: the player is told once that progress is not
// kept, play goes on, what was saved stays, and once there is room again saving resumes
// by itself and the player is told so.
TEST_F(HostileStores, ADiskThatFillsDuringPlayShowsAToast) {
    ResetGameClassState();
    {
        GameHost host;
        AppOptions o;
        o.headless = true;
        o.dataDir = tw.dataDir();
        o.assetsDir = TestWorld::AssetsDir();
        const Status started = host.Init(o, nullptr);
        ASSERT_TRUE(started) << (started ? "" : started.error().message);
        auto* os = dynamic_cast<DesktopOs*>(host.os());
        ASSERT_TRUE(os);
        host.Start();
        host.Step(1.0f / 60);
        auto earn = [&](int coins) {
            G::Coins = coins;
            G::Controller()->SaveAllVars();
            host.Step(1.0f / 60);
        };
        earn(500);
        while (os->HasToast()) os->TakeToast();

        FaultyFiles::mode = FaultyFiles::Mode::DiskFull;
        earn(501);
        EXPECT_NE(os->TakeToast().find("cannot be saved"), std::string::npos);
        for (int i = 0; i < 30; ++i) {  // failing retries say nothing more
            earn(502 + i);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_FALSE(os->HasToast());
        EXPECT_EQ(G::Coins, 531);  // play went on

        FaultyFiles::mode = FaultyFiles::Mode::Healthy;
        {
            SettingsStore peek;  // what was saved before the disk filled is there
            ASSERT_TRUE(peek.Open(tw.dataDir() + "/settings.sqlite3"));
            EXPECT_EQ(peek.GetString("Coins", ""), "500");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(4100));  // past the longest retry delay
        host.Step(1.0f / 60);
        EXPECT_NE(os->TakeToast().find("saved again"), std::string::npos);
        EXPECT_FALSE(os->HasToast());
        SettingsStore again;
        ASSERT_TRUE(again.Open(tw.dataDir() + "/settings.sqlite3"));
        EXPECT_EQ(again.GetString("Coins", ""), "531");
    }
    ResetGameClassState();
}

// ---------------------------------------------------------------------------------------
// Damaged values

namespace {
class DamagedValues : public ::testing::Test {
protected:
    TestWorld tw;
    std::string path = tw.dataDir() + "/settings.sqlite3";
    GameManager* LoadedController() {
        tw.Restart();
        GameObject* o = tw.world().CreateObject("GameManager");
        o->tag = "GameController";
        auto* gm = o->AddComponent<GameManager>();
        gm->GetAllVars();
        return gm;
    }
    std::vector<std::pair<std::string, std::string>> Kept() {  // key, reason on disk
        std::vector<std::pair<std::string, std::string>> rows;
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT key, reason, replaced_at FROM replaced_values ORDER BY rowid;", -1, &st,
                           nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                              reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            EXPECT_EQ(Shape(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))), "9999-99-99T99:99:99");
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return rows;
    }
    std::string KeptValue(const std::string& key) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT quote(value) FROM replaced_values WHERE key = ?;", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        std::string v =
            sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "(none)";
        sqlite3_finalize(st);
        sqlite3_close(db);
        return v;
    }
};
}  // namespace

TEST_F(DamagedValues, ReplacedRowsAreKeptLoggedAndSurvivePrestige) {
    struct Case {
        const char* key;
        std::string sqlValue;  // as written into the prefs table
        const char* type;
        std::function<bool()> tookDefault;
        const char* reason;
        std::string kept;  // quote(value) of the kept row
    } cases[] = {
        {"Coins", "' 5'", "string", [] { return G::Coins == 0; }, "not a whole number", "' 5'"},
        {"CoinsPerClick", "'" + std::string(10001, '7') + "'", "string", [] { return G::CoinsPerClick == 1; },
         "more than 10000 digits", "'" + std::string(10001, '7') + "'"},
        {"CurrentLevel", "4294967297", "int", [] { return PrestigeManager::CurrentLevel == 0; }, "beyond 32 bits",
         "4294967297"},
        {"HoursForCollection", "1099511627776", "int", [] { return G::HoursForCollection == 4; }, "beyond 32 bits",
         "1099511627776"},
        {"StartsRequiered", "'12'", "int", [] { return true; }, "stored as text", "'12'"},
        {"Röhrentype", "'99999999999'", "string", [] { return G::Röhrentype == 1; }, "not a 32-bit", "'99999999999'"},
        {"DblCashTimer", "1e300", "float", [] { return BoosterManager::DblCashTimer == 0; }, "beyond single precision",
         "1.0e+300"},
        {"InstCashTimer", "9e999", "float", [] { return BoosterManager::InstCashTimer == 0; },
         "beyond single precision", "Inf"},
        {"WCCashTimer", "NULL", "float", [] { return BoosterManager::WCCashTimer == 0; }, "stored as nothing", "NULL"},
        {"MusicOn", "'yes'", "string", [] { return G::MusicOn; }, "neither True nor False", "'yes'"},
        {"OffDate", "'soon'", "string", [] { return true; }, "not a date", "'soon'"},
    };
    std::string sql;
    for (const Case& c : cases)
        sql += "INSERT OR REPLACE INTO prefs(key, type, value) VALUES('" + std::string(c.key) + "', '" + c.type +
               "', " + c.sqlValue + ");";
    tw.settings().Commit();
    Sql(path, sql);
    // Prestige is asked for at level 2 of the same store: a valid level keeps the row.
    LogCapture log;
    GameManager* gm = LoadedController();
    tw.settings().GetInt("StartsRequiered", 50);  // read by the rating countdown
    for (const Case& c : cases) EXPECT_TRUE(c.tookDefault()) << c.key;
    tw.settings().Commit();

    auto kept = Kept();
    ASSERT_EQ(kept.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto row = std::find_if(kept.begin(), kept.end(), [&](auto& k) { return k.first == c.key; });
        ASSERT_NE(row, kept.end());
        EXPECT_NE(row->second.find(c.reason), std::string::npos) << row->second;
        EXPECT_EQ(KeptValue(c.key), c.kept);  // as it was stored
        EXPECT_EQ(log.Count("Setting \"" + std::string(c.key) + "\" holds"), 1);
    }
    // Loading again in the same run keeps no second copy; saving replaces the damage.
    gm->GetAllVars();
    gm->SaveAllVars();
    tw.settings().Commit();
    EXPECT_EQ(Kept().size(), std::size(cases));
    EXPECT_EQ(tw.settings().GetString("Coins", ""), "0");
    // Prestige and the full reset wipe the settings but not the kept rows.
    tw.settings().DeleteAll();
    tw.settings().Commit();
    EXPECT_FALSE(tw.settings().HasKey("Coins"));
    EXPECT_EQ(Kept().size(), std::size(cases));
    // A later run that finds the same damage again keeps no second copy either.
    Sql(path, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES('Coins', 'string', ' 5');");
    LoadedController();
    tw.settings().Commit();
    EXPECT_EQ(Kept().size(), std::size(cases));
}

TEST_F(DamagedValues, ValuesAtTheEdgesAreKept) {
    Sql(path, "INSERT INTO prefs(key, type, value) VALUES('Coins', 'string', '" + std::string(10000, '9') +
                  "'), ('CurrentLevel', 'int', 2), ('HoursForCollection', 'int', 2147483647),"
                  "('DblCashTimer', 'float', 3.4e38), ('CoinsPerClick', 'string', '-" +
                  std::string(10000, '1') + "');");
    LoadedController();
    EXPECT_EQ(bigint::ToText(G::Coins), std::string(10000, '9'));
    EXPECT_EQ(bigint::ToText(G::CoinsPerClick), "-" + std::string(10000, '1'));
    EXPECT_EQ(PrestigeManager::CurrentLevel, 2);
    EXPECT_EQ(G::HoursForCollection, INT32_MAX);
    EXPECT_FLOAT_EQ(BoosterManager::DblCashTimer, 3.4e38f);
    tw.settings().Commit();
    EXPECT_TRUE(Kept().empty());
}

// ---------------------------------------------------------------------------------------
// Values at the ends of their types: every case must be defined (the suite also runs
// under the undefined-behaviour sanitizer, which stops at the first undefined operation).

TEST(HostileValues, BoosterCountdownOfAnyTimer) {
    struct Case {
        float seconds;
        const char* text;
    } cases[] = {
        {std::numeric_limits<float>::infinity(), "00:00"},
        {-std::numeric_limits<float>::infinity(), "00:00"},
        {std::numeric_limits<float>::quiet_NaN(), "00:00"},
        {3600.0f, "00:00"},  // only the time within the hour is shown
        {3661.0f, "01:01"},
        {-3661.0f, "01:01"},
    };
    for (const Case& c : cases) EXPECT_EQ(BoosterManager::CountdownText(c.seconds), c.text) << c.seconds;
    for (float huge : {1e19f, 1e30f, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()}) {
        const std::string text = BoosterManager::CountdownText(huge);
        EXPECT_EQ(Shape(text), "99:99") << huge;
        EXPECT_TRUE(text[0] <= '5' && text[3] <= '5') << text;
    }
}

TEST(HostileValues, ClockStopsAtTheEndsOfTheDateRange) {
    const DateTime start = DateTime::FromCivil(2026, 12, 24, 5, 13, 30);
    EXPECT_EQ(TimeSpan::FromSeconds(std::nan("")).ticks, 0);
    EXPECT_EQ(TimeSpan::FromHours(1e308).ticks, INT64_MAX);
    EXPECT_EQ(TimeSpan::FromHours(-1e308).ticks, INT64_MIN);
    EXPECT_EQ(TimeSpan::FromSeconds(std::numeric_limits<double>::infinity()).ticks, INT64_MAX);
    ManualClock clock(start);
    clock.Advance(TimeSpan::FromHours(1e308));
    EXPECT_EQ(clock.Now().ToIso8601(), "9999-12-31T23:59:59");
    clock.Advance(TimeSpan::FromHours(1e308));
    EXPECT_EQ(clock.Now().ticks, DateTime::MaxTicks);
    clock.Advance(TimeSpan::FromHours(-1e308));
    EXPECT_EQ(clock.Now(), DateTime{});
    EXPECT_EQ((DateTime{INT64_MIN} - DateTime{INT64_MAX}).ticks, -DateTime::MaxTicks);
    EXPECT_EQ(DateTime{INT64_MAX}.ToIso8601(), "9999-12-31T23:59:59");
    EXPECT_EQ(DateTime::FromUnixSeconds(std::nan("")).ToIso8601(), "1970-01-01T00:00:00");
}

TEST(HostileValues, CountsAtTheEndsOfTheirRange) {
    {  // the rating countdown at its lowest count does not wrap to the highest
        TestWorld tw;
        tw.settings().SetInt("StartsRequiered", INT32_MIN);
        tw.StartGame();
        tw.Frames(2);
        // Run out: the prompt opens and the countdown starts again.
        EXPECT_EQ(tw.settings().GetInt("StartsRequiered", 0), 400);
        ASSERT_TRUE(G::Controller() && G::Controller()->RatingUI);
        EXPECT_TRUE(G::Controller()->RatingUI->ActiveInHierarchy());
    }
    {  // no prestige past the last level, whatever the level in memory
        TestWorld tw;
        tw.StartGame();
        tw.Frames(2);
        for (int32_t level : {2, INT32_MAX}) {
            PrestigeManager::CurrentLevel = level;
            G::Coins = 1234;
            PrestigeManager::PrestigeGameToNextLevel();
            EXPECT_EQ(PrestigeManager::CurrentLevel, level);
            EXPECT_EQ(G::Coins, 1234);  // nothing wiped
        }
    }
}

TEST(HostileValues, ReminderIdsAtTheEndOfTheirRange) {
    struct Case {
        const char* file;
        std::vector<int> ids;  // of the next two reminders; empty: the file is set aside
    } cases[] = {
        {R"({"nextId": 2147483647, "notifications": []})", {2147483647, 1}},
        {R"({"nextId": 5, "notifications": [{"id": 2147483647, "fireTicks": 1}, {"id": 1, "fireTicks": 1}]})", {2, 3}},
        {R"({"nextId": 2147483648, "notifications": []})", {}},
        {R"({"nextId": 1e20, "notifications": []})", {}},
        {R"({"nextId": 0, "notifications": []})", {}},
        {R"({"nextId": 3, "notifications": [{"id": -4, "fireTicks": 1}]})", {}},
        {R"({"nextId": 3, "notifications": [{"id": 4, "fireTicks": 18446744073709551615}]})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TestWorld tw(false);
        std::ofstream(tw.dataDir() + "/notifications.json") << c.file;
        DesktopNotifications notes(tw.dataDir(), [] { return DateTime::FromCivil(2026, 12, 24, 0, 0, 0); });
        Notification n;
        n.FireTime = DateTime::FromCivil(2026, 12, 25, 0, 0, 0);
        const int a = notes.SendNotification(n, "default_channel");
        const int b = notes.SendNotification(n, "default_channel");
        if (c.ids.empty()) {
            EXPECT_EQ(a, 1);  // the damaged file was set aside; a fresh count began
            EXPECT_EQ(b, 2);
            int aside = 0;
            for (auto& e : fs::directory_iterator(tw.dataDir()))
                if (e.path().filename().string().rfind("notifications.json.damaged-", 0) == 0) ++aside;
            EXPECT_EQ(aside, 1);
        } else {
            EXPECT_EQ((std::vector<int>{a, b}), c.ids);
        }
    }
}

TEST(HostileValues, AmountsOverTenThousandDigitsAreRefused) {
    EXPECT_TRUE(bigint::Parse(std::string(bigint::kMaxDigits, '9')));
    EXPECT_TRUE(bigint::Parse("-" + std::string(bigint::kMaxDigits, '9')));
    EXPECT_FALSE(bigint::Parse(std::string(bigint::kMaxDigits + 1, '9')));
    EXPECT_FALSE(bigint::Parse(std::string(1000000, '9')));
}

// ---------------------------------------------------------------------------------------
// Flags and script sources

namespace {
struct BinaryRun {
    int exitCode;
    std::string err;
};

// Runs the game binary with an empty home, so that nothing it might create goes unseen.
BinaryRun RunIn(const std::string& home, const std::string& args) {
    const std::string err = home + "/stderr.txt";
    const std::string cmd = "HOME=" + home + "/home XDG_DATA_HOME=" + home + "/xdg SDL_AUDIODRIVER=dummy " +
                            TAPVAULT_BINARY + " " + args + " >/dev/null 2>" + err;
    const int status = std::system(cmd.c_str());
    std::ifstream f(err);
    std::stringstream ss;
    ss << f.rdbuf();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ss.str()};
}
}  // namespace

TEST(HostileFlags, RefusedBeforeAnyFileIsCreated) {
    TestWorld tw(false);
    const std::string& d = tw.dataDir();
    const std::string data = d + "/data";
    fs::create_directories(d + "/a-folder");
    std::ofstream(d + "/nul.txt") << "tap\n" << std::string(3, '\0') << "\n";
    std::ofstream(d + "/long.txt") << "tap\n" << std::string(5000, 'x') << "\n";
    std::ofstream(d + "/ok.txt") << "tap\n";
    struct Case {
        std::string args;
        int exitCode;
        const char* message;
    } cases[] = {
        {"--headless --dt nan", 2, "--dt takes"},
        {"--headless --dt inf", 2, "--dt takes"},
        {"--headless --ad-seconds nan", 2, "--ad-seconds takes"},
        {"--headless --ad-seconds -1", 2, "--ad-seconds takes"},
        {"--headless --data-dir ''", 2, "--data-dir needs a folder name"},
        {"--headless --script ''", 2, "--script needs a file name"},
        {"--headless --size 99999999999x800", 2, "--size takes"},
        {"--headless --script " + d + "/a-folder", 2, "is a folder"},
        {"--headless --script " + d + "/missing.txt", 2, "no such file"},
        {"--headless --script /dev/zero", 2, "NUL byte"},
        {"--headless --script - </dev/zero", 2, "NUL byte"},
        {"--headless --script " + d + "/nul.txt", 2, "line 2 holds a NUL byte"},
        {"--headless --script " + d + "/long.txt", 2, "line 2 is longer than 4096"},
        {"--headless --script " + d + "/ok.txt", 0, ""},  // the same setup, accepted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        fs::remove_all(data);
        fs::remove_all(d + "/xdg");
        const bool namesFolder = c.args.find("--data-dir") == std::string::npos;
        BinaryRun r = RunIn(d, c.args + (namesFolder ? " --data-dir " + data : ""));
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(fs::exists(data) || fs::exists(d + "/xdg"), c.exitCode == 0);
    }
}

TEST(HostileFlags, ScriptSourcesAreBounded) {
    std::istringstream fine("tap\nwait 1\n");
    auto ok = ReadScriptStream(fine, "fine");
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, "tap\nwait 1\n");
    std::istringstream edge(std::string(kMaxScriptLineBytes, 'x') + "\n");
    EXPECT_TRUE(ReadScriptStream(edge, "edge"));
    std::istringstream big(std::string(kMaxScriptBytes + 1, '\n'));
    auto tooBig = ReadScriptStream(big, "big");
    ASSERT_FALSE(tooBig);
    EXPECT_NE(tooBig.error().message.find("larger than"), std::string::npos);
}

// A script that moves the clock beyond the date range, then leaves and returns, runs to
// its end with defined results.
TEST(HostileFlags, ExtremeClockMovesInAScript) {
    TestWorld tw(false);
    std::ofstream(tw.dataDir() + "/s.txt") << "clock +1e308\npause\nclock +1e308\nresume\nclock -1e308\ndump\n";
    BinaryRun r =
        RunIn(tw.dataDir(), "--headless --data-dir " + tw.dataDir() + "/data --script " + tw.dataDir() + "/s.txt");
    EXPECT_EQ(r.exitCode, 0) << r.err;
}
