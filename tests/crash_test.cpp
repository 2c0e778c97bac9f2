// The game killed at every point where a save reaches the disk. Each multi-store
// operation (a coin upgrade, a mini game purchase and upgrade, prestige, the full reset,
// the old-save migration) runs in the headless binary under strace, which kills it with
// SIGKILL on entry to the n-th fsync, fdatasync, rename or unlink (so what was written
// before stays and nothing after happens). After every kill the folder must hold exactly
// the state before the operation or exactly the state after it: both as the start-up
// finds it on disk and as the restarted game shows it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <variant>

#include <nlohmann/json.hpp>

#include "SaveFixture.h"
#include "TestWorld.h"
#include "services/AtomicFile.h"
#include "services/SaveBackups.h"
#include "services/SaveCommit.h"
#include "services/SaveDocument.h"
#include "services/SettingsStore.h"
#include "services/nrbf/RosterFileFormat.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

const char* const kSyncCalls = "fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat";

std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

struct RunResult {
    int status = 0;  // as from std::system
    std::string out, err;
    bool Killed() const { return WIFSIGNALED(status) ? WTERMSIG(status) == SIGKILL : WEXITSTATUS(status) == 137; }
    bool Ok() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

bool HaveStrace() { return std::system("strace -V >/dev/null 2>&1") == 0; }

// The state of a data folder as the next start finds it: settings rows (the rating
// countdown aside, which every start moves on, and the moment last seen, which moves with
// the machine's clock) and the bytes of both save files, read
// after the same recovery the game runs at start-up, on a copy.
struct DiskState {
    std::map<std::string, std::string> prefs;
    std::optional<std::string> coins, roster;
    bool operator==(const DiskState&) const = default;
};

std::string Describe(const DiskState& s) {
    std::ostringstream o;
    o << s.prefs.size() << " settings (Coins=" << (s.prefs.count("Coins") ? s.prefs.at("Coins") : "-")
      << ", CurrentLevel=" << (s.prefs.count("CurrentLevel") ? s.prefs.at("CurrentLevel") : "-")
      << ", SilverWorth=" << (s.prefs.count("SilverWorth") ? "yes" : "no") << "), coins.tvd "
      << (s.coins ? std::to_string(s.coins->size()) + " bytes" : "absent") << ", minigames.tvd "
      << (s.roster ? std::to_string(s.roster->size()) + " bytes" : "absent");
    return o.str();
}

class CrashPoints : public ::testing::Test {
protected:
    TestWorld tw{false};  // for its temporary folder

    std::string Dir(const std::string& name) { return tw.dataDir() + "/" + name; }

    RunResult Exec(const std::string& prefix, const std::string& dir, const std::string& script) {
        const std::string s = dir + ".script", o = dir + ".out", e = dir + ".err";
        { std::ofstream(s) << script; }
        // LeakSanitizer cannot run under ptrace; a sanitizer build checks leaks elsewhere.
        const std::string env = prefix.empty() ? "" : "ASAN_OPTIONS=detect_leaks=0 ";
        const std::string cmd = "SDL_AUDIODRIVER=dummy " + env + prefix + std::string(TAPVAULT_BINARY) +
                                " --headless --seed 5 --data-dir " + dir + " --frames 0 --script " + s + " >" + o +
                                " 2>" + e;
        RunResult r;
        r.status = std::system(cmd.c_str());
        r.out = Slurp(o);
        r.err = Slurp(e);
        fs::remove(s);
        fs::remove(o);
        fs::remove(e);
        return r;
    }

    void Copy(const std::string& from, const std::string& to) {
        fs::remove_all(to);
        fs::copy(from, to, fs::copy_options::recursive);
    }

    DiskState Probe(const std::string& dir) {
        const std::string copy = dir + ".probe";
        Copy(dir, copy);
        DiskState state;
        {
            SettingsStore store;
            EXPECT_TRUE(store.Open(copy + "/settings.sqlite3"));
            SaveCommit commit(copy, &store);
            commit.Recover();
            for (const auto& [key, value] : store.All()) {
                if (key == "StartsRequiered") continue;
                // The moment the game was last seen: each run's clock starts at the machine's
                // time, so only its presence is compared.
                if (key == "OffDate") {
                    state.prefs[key] = "a date";
                    continue;
                }
                std::string text;
                if (auto* s = std::get_if<std::string>(&value)) text = "s:" + *s;
                if (auto* i = std::get_if<int32_t>(&value)) text = "i:" + std::to_string(*i);
                if (auto* f = std::get_if<float>(&value)) text = "f:" + std::to_string(*f);
                state.prefs[key] = text;
            }
        }
        if (fs::exists(copy + "/coins.tvd")) state.coins = Slurp(copy + "/coins.tvd");
        if (fs::exists(copy + "/minigames.tvd")) state.roster = Slurp(copy + "/minigames.tvd");
        fs::remove_all(copy);
        return state;
    }

    // What the restarted game shows of everything that is saved.
    json Shown(const std::string& dir) {
        const std::string copy = dir + ".restart";
        Copy(dir, copy);
        RunResult r = Exec("", copy, "frames 1\ndump\n");
        fs::remove_all(copy);
        EXPECT_TRUE(r.Ok()) << r.err;
        json full = json::parse(r.out.substr(0, r.out.find('\n')), nullptr, false);
        json shown;
        for (const char* key : {"Coins", "CoinsPerClick", "UpgradeCPCPrice", "WingCoinChance", "UpgradeWingCoinChance",
                                "CurrentLevel", "AllCoins", "MiniGame", "MaxMiniGames", "MiniGameOnePrice",
                                "MiniGameTwoPrice", "TubeOnePrice", "CoinsMaxPerQ", "HoursForCollection", "MusicOn"})
            if (full.is_object() && full.contains(key)) shown[key] = full[key];
        return shown;
    }

    // The sync calls the operation makes, in order, as strace sees them.
    std::vector<std::string> SyncCalls(const std::string& seed, const std::string& script) {
        const std::string dir = Dir("count");
        Copy(seed, dir);
        const std::string log = dir + ".strace";
        RunResult r = Exec("strace -qq -o " + log + " -e trace=" + kSyncCalls + " ", dir, script);
        EXPECT_TRUE(r.Ok()) << r.err;
        std::vector<std::string> calls;
        std::istringstream in(Slurp(log));
        for (std::string line; std::getline(in, line);) {
            const size_t paren = line.find('(');
            if (paren == std::string::npos || line[0] == '+' || line[0] == '-') continue;
            calls.push_back(line.substr(0, paren));
        }
        fs::remove(log);
        fs::remove_all(dir);
        return calls;
    }

    // The folder after running `script` from the seed without a kill.
    std::string RunThrough(const std::string& seed, const std::string& name, const std::string& script) {
        std::string dir = Dir(name);
        Copy(seed, dir);
        if (!script.empty()) {
            RunResult r = Exec("", dir, script);
            EXPECT_TRUE(r.Ok() || r.Killed()) << r.err;
        }
        return dir;
    }

    // Kills the run at every sync point and checks the state each time. The run is
    // `pre` (getting to the operation, which may save what it always saves), `op` (the
    // operation) and `post`. A kill must leave one of the states an uninterrupted run
    // leaves at those boundaries: the seed, after `pre`, after `op` or at the end.
    using Effect = std::function<void(const json& before, const json& after)>;
    // `effect` checks what the restarted game shows before and right after the
    // operation: all of the operation must be in the state its commit leaves.
    void KillEverywhere(const std::string& seed, const std::string& pre, const std::string& op, const std::string& post,
                        const Effect& effect) {
        ASSERT_TRUE(HaveStrace()) << "strace is needed: bash scripts/install-deps.sh --with-tests";
        const std::string script = pre + op + post;
        struct Reference {
            const char* name;
            DiskState disk;
            json shown;
        };
        std::vector<Reference> refs;
        // A killed run never makes the save that quitting makes, so the references stop
        // the same way ("crash"), except the last, which quits as usual.
        for (auto [name, part] : {std::pair<const char*, std::string>{"seed", ""},
                                  {"before the operation", pre.empty() ? "" : pre + "crash\n"},
                                  {"after the operation", pre + op + "crash\n"},
                                  {"at the end, stopped", script + "crash\n"},
                                  {"at the end", script}}) {
            const std::string dir = RunThrough(seed, "ref", part);
            refs.push_back({name, Probe(dir), Shown(dir)});
            fs::remove_all(dir);
        }
        {
            SCOPED_TRACE("the operation's own commit, as a restart shows it");
            effect(refs[1].shown, refs[2].shown);
        }
        ASSERT_FALSE(refs[1].disk == refs[2].disk)
            << "the operation changed nothing on disk: " << Describe(refs[1].disk);

        const std::vector<std::string> calls = SyncCalls(seed, script);
        ASSERT_GE(calls.size(), 5u);
        std::map<std::string, int> seen;
        int doneStates = 0;
        for (size_t k = 0; k < calls.size(); ++k) {
            const int nth = ++seen[calls[k]];
            const std::string point = "kill at sync point " + std::to_string(k + 1) + " of " +
                                      std::to_string(calls.size()) + " (" + calls[k] + " #" + std::to_string(nth) + ")";
            const std::string dir = Dir("killed");
            Copy(seed, dir);
            RunResult r = Exec("strace -qq -o /dev/null -e trace=" + calls[k] + " --inject=" + calls[k] +
                                   ":signal=KILL:when=" + std::to_string(nth) + " ",
                               dir, script);
            ASSERT_TRUE(r.Killed()) << point << ": the run was not killed (status " << r.status << ")\n" << r.err;
            const DiskState found = Probe(dir);
            const json shown = Shown(dir);
            std::string refsText;
            bool known = false, shownKnown = false;
            for (size_t i = 0; i < refs.size(); ++i) {
                known = known || found == refs[i].disk;
                shownKnown = shownKnown || shown == refs[i].shown;
                refsText += std::string("\n  ") + refs[i].name + ": " + Describe(refs[i].disk);
            }
            EXPECT_TRUE(known) << point << ": half-done state\n  found: " << Describe(found) << refsText;
            EXPECT_TRUE(shownKnown) << point << ": the restarted game shows a half-done state\n  " << shown.dump()
                                    << "\n  before: " << refs[1].shown.dump() << "\n  after: " << refs[2].shown.dump();
            doneStates += found == refs[2].disk || found == refs[3].disk || found == refs[4].disk;
            fs::remove_all(dir);
        }
        // Kills late in the run must find the operation done: otherwise the test would
        // pass for a game that never saves.
        EXPECT_GT(doneStates, 0);
        std::cout << "[ crash    ] " << calls.size() << " sync points, " << doneStates << " kills found it done\n";
    }

    void SeedSettings(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& keys) {
        fs::create_directories(dir);
        SettingsStore s;
        ASSERT_TRUE(s.Open(dir + "/settings.sqlite3"));
        for (auto& [k, v] : keys) s.SetString(k, v);
        ASSERT_TRUE(s.Commit());
    }
    void SeedRoster(const std::string& dir, const std::vector<std::string>& roster) {
        Status written = WriteFileAtomically(dir + "/minigames.tvd", EncodeSaveObject(SaveObject{roster}));
        ASSERT_TRUE(written.ok()) << (written ? "" : written.error().message);
    }
    // A played folder: every setting saved once, so an operation's own saves are all that
    // changes it.
    std::string Played(const std::string& coins, const std::string& setup) {
        std::string seed = Dir("seed");
        SeedSettings(seed, {{"Coins", coins}});
        RunResult r = Exec("", seed, "frames 2\nclick GotoShop\nframes 2\n" + setup + "click LeaveShop\nframes 2\n");
        EXPECT_TRUE(r.Ok()) << r.err;
        return seed;
    }
};

}  // namespace

json Kind(const json& shown, const std::string& name) {
    for (const json& k : shown["AllCoins"])
        if (k["Name"] == name) return k;
    return nullptr;
}
long double Amount(const json& v) { return std::stold(v.get<std::string>()); }

TEST_F(CrashPoints, CoinUpgrade) {
    const std::string seed = Played("1000000", "");
    KillEverywhere(seed, "frames 2\nclick GotoShop\nframes 2\n", "click CallUpgrade.1\n", "frames 2\n",
                   [](const json& before, const json& after) {
                       const ShippedCoin silver = ShippedCoinKind("Silver");
                       EXPECT_EQ(Amount(after["Coins"]),
                                 Amount(before["Coins"]) - std::stold(bigint::ToText(silver.upgradeWorth)));
                       EXPECT_EQ(Kind(after, "Silver")["Worth"], bigint::ToText(silver.worth + silver.baseWorth));
                       EXPECT_EQ(Kind(after, "Silver")["UpgradeWorth"],
                                 bigint::ToText(RaisedPrice(silver.upgradeWorth, 75)));
                   });
}

TEST_F(CrashPoints, MiniGamePurchase) {
    const std::string seed = Played("1000000000000", "");
    KillEverywhere(seed, "frames 2\nclick GotoIdle\nframes 2\nclick OpenIdleShop\nframes 2\n", "click BuyMiniGameOne\n",
                   "frames 2\n", [](const json& before, const json& after) {
                       EXPECT_EQ(after["MiniGame"], json::array({"MiniGame1"}));
                       EXPECT_EQ(Amount(after["Coins"]), Amount(before["Coins"]) - Amount(before["MiniGameOnePrice"]));
                       EXPECT_EQ(Amount(after["MiniGameOnePrice"]), 3 * Amount(before["MiniGameOnePrice"]));
                   });
}

TEST_F(CrashPoints, MiniGameUpgrade) {
    const std::string seed = Played("1000000000000", "");
    SeedRoster(seed, {"MiniGame1", "MiniGame1"});
    KillEverywhere(seed, "frames 2\nclick GotoIdle\nframes 2\nclick OpenMenu.1\n", "click BuyUpgrade\n", "frames 3\n",
                   [](const json& before, const json& after) {
                       EXPECT_EQ(after["MiniGame"], json::array({"MiniGame1", "MiniGame2"}));
                       // 12,500,000 plus twice the shop price of a MiniGame2
                       EXPECT_EQ(Amount(after["Coins"]),
                                 Amount(before["Coins"]) - 12500000 - 2 * Amount(before["MiniGameTwoPrice"]));
                   });
}

TEST_F(CrashPoints, Prestige) {
    // Galaxy at 2 % and a roster: the prestige wipes the settings, deletes the roster and
    // writes the rebuilt, scaled catalogue.
    const std::string seed = Played("1000000000000000000000000000000000", "click CallUpgrade.22\nframes 1\n");
    SeedRoster(seed, {"MiniGame1"});
    KillEverywhere(seed, "frames 2\nclick GotoShop\nframes 2\n", "press CallPrestige.0\nwait 2.3\n", "frames 3\n",
                   [](const json& before, const json& after) {
                       EXPECT_EQ(before["CurrentLevel"], 0);
                       EXPECT_EQ(after["CurrentLevel"], 1);
                       EXPECT_EQ(after["Coins"], "0");
                       EXPECT_EQ(after["MiniGame"], json::array());
                       EXPECT_EQ(Kind(after, "Galaxy")["Chance"], 0);
                       EXPECT_EQ(Kind(after, "Bronze")["BaseWorth"], "5");
                   });
}

TEST_F(CrashPoints, FullReset) {
    const std::string seed = Played("98765000", "click CallUpgrade.0\nclick CallUpgrade.1\nframes 1\n");
    SeedRoster(seed, {"MiniGame2"});
    KillEverywhere(seed, "frames 2\nclick SetSettingsMenu.true\nclick AskReset\n", "click ResetAllGameData\n",
                   "frames 3\n", [](const json& before, const json& after) {
                       EXPECT_EQ(Kind(before, "Bronze")["Worth"], "2");
                       EXPECT_EQ(after["Coins"], "0");
                       EXPECT_EQ(after["MiniGame"], json::array());
                       EXPECT_EQ(Kind(after, "Bronze")["Worth"], "1");
                       EXPECT_EQ(Kind(after, "Silver")["Worth"], "10");
                   });
}

TEST_F(CrashPoints, OldSaveMigration) {
    // A played save of the old layout: the start-up moves it into the coin file and
    // deletes its marker in one commit; a restart after a kill before that commit simply
    // migrates again.
    const std::string seed = Played("5000", "");
    SeedSettings(seed, {{"SilverWorth", "4242"}, {"BronzeWorth", "17"}, {"GoldChance", "36"}});
    KillEverywhere(seed, "", "", "frames 3\n", [](const json&, const json& after) {
        EXPECT_EQ(Kind(after, "Silver")["Worth"], "4242");
        EXPECT_EQ(Kind(after, "Bronze")["Worth"], "17");
        EXPECT_EQ(Kind(after, "Gold")["Chance"], 36);
        EXPECT_EQ(after["Coins"], "5000");
    });
}

// `tapvault save import` killed at each of its sync points: the folder holds the old
// save or the imported one, never a mix, and once the imported one counts, the old one
// is among the backups.
TEST_F(CrashPoints, SaveImport) {
    ASSERT_TRUE(HaveStrace()) << "strace is needed: bash scripts/install-deps.sh --with-tests";
    const std::string seed = Played("98765000", "click CallUpgrade.0\nframes 1\n");
    SeedRoster(seed, {"MiniGame2"});
    fs::remove_all(backups::Folder(seed));  // the only backup of the old save is the import's own
    const std::string assets = TestWorld::AssetsDir();
    const std::string doc = Dir("import.json");
    { std::ofstream(doc) << savedoc::ToJson(LevelTwoSave(assets), "2026-12-24T10:00:00").dump(); }
    auto import = [&](const std::string& prefix, const std::string& dir) {
        const std::string o = dir + ".out", e = dir + ".err";
        const std::string env = prefix.empty() ? "" : "ASAN_OPTIONS=detect_leaks=0 ";
        RunResult r;
        r.status = std::system((env + prefix + TAPVAULT_BINARY + " save import " + doc + " --data-dir " + dir +
                                " --assets " + assets + " >" + o + " 2>" + e)
                                   .c_str());
        r.out = Slurp(o);
        r.err = Slurp(e);
        fs::remove(o);
        fs::remove(e);
        return r;
    };
    const DiskState before = Probe(seed);
    const std::string done = Dir("imported");
    Copy(seed, done);
    RunResult whole = import("", done);
    ASSERT_TRUE(whole.Ok()) << whole.err;
    const DiskState after = Probe(done);
    ASSERT_FALSE(before == after);
    EXPECT_EQ(after.prefs.at("CurrentLevel"), "i:2");

    const std::string counted = Dir("count");
    Copy(seed, counted);
    const std::string log = counted + ".strace";
    ASSERT_TRUE(import("strace -qq -o " + log + " -e trace=" + kSyncCalls + " ", counted).Ok());
    std::vector<std::string> calls;
    std::istringstream in(Slurp(log));
    for (std::string line; std::getline(in, line);)
        if (size_t paren = line.find('('); paren != std::string::npos && line[0] != '+' && line[0] != '-')
            calls.push_back(line.substr(0, paren));
    ASSERT_GE(calls.size(), 5u);

    std::map<std::string, int> seen;
    int doneStates = 0;
    for (size_t k = 0; k < calls.size(); ++k) {
        const int nth = ++seen[calls[k]];
        const std::string point = "kill at sync point " + std::to_string(k + 1) + " of " +
                                  std::to_string(calls.size()) + " (" + calls[k] + " #" + std::to_string(nth) + ")";
        const std::string dir = Dir("killed");
        Copy(seed, dir);
        RunResult r = import("strace -qq -o /dev/null -e trace=" + calls[k] + " --inject=" + calls[k] +
                                 ":signal=KILL:when=" + std::to_string(nth) + " ",
                             dir);
        ASSERT_TRUE(r.Killed()) << point << ": the run was not killed (status " << r.status << ")\n" << r.err;
        const DiskState found = Probe(dir);
        EXPECT_TRUE(found == before || found == after)
            << point << ": half-done state\n  found: " << Describe(found) << "\n  before: " << Describe(before)
            << "\n  after: " << Describe(after);
        if (found == after) {
            ++doneStates;
            bool oldKept = false;
            for (const backups::Entry& e : backups::List(dir)) {
                auto c = backups::Read(e, *savedoc::RulesFromAssets(assets));
                oldKept = oldKept ||
                          (c && "s:" + savedoc::Balance(*c) == before.prefs.at("Coins") && savedoc::Level(*c) == 0);
            }
            EXPECT_TRUE(oldKept) << point << ": the import counts but the old save is not among the backups";
        }
        fs::remove_all(dir);
    }
    EXPECT_GT(doneStates, 0);
    std::cout << "[ crash    ] " << calls.size() << " sync points, " << doneStates << " kills found it done\n";
}
