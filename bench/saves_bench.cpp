// The cost of saving all or nothing, on the data folder's real disk: the frame holding a
// coin upgrade (coin file written with fsync beside the old one, folder fsync, one SQLite
// commit naming it, rename, folder fsync), the frame committing a prestige (settings
// wiped, roster deleted, catalogue rebuilt and written), and a frame while another
// program holds the settings file locked (must not wait for it).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "../tests/TestWorld.h"
#include "game/coins/CoinsManager.h"
#include "game/core/GameManager.h"
#include "game/idle/SavingMiniGames.h"
#include "game/shop/PrestigeManager.h"
#include "services/AtomicFile.h"
#include "services/SaveCommit.h"

namespace {
void ToShop(TestWorld& tw) {
    tw.StartGame();
    tw.Frames(2);
    GameManager::Coins = *bigint::Parse("1" + std::string(60, '0'));
    tw.Click("GotoShop");
    tw.Frames(3);
}
}  // namespace

// Baseline: a shop frame that saves nothing.
static void BM_ShopFrame(benchmark::State& st) {
    TestWorld tw;
    ToShop(tw);
    for (auto _ : st) tw.world().Step(1.0f / 60);
}
BENCHMARK(BM_ShopFrame)->Unit(benchmark::kMicrosecond);

// The frame of a coin upgrade, its commit included.
static void BM_CoinUpgradeFrame(benchmark::State& st) {
    TestWorld tw;
    ToShop(tw);
    CoinBaseRuntime* silver = CoinsManager::Find("Silver");
    int64_t bought = 0;
    for (auto _ : st) {
        st.PauseTiming();
        silver->UpgradeWorth = 3000;  // always affordable, so every frame buys
        const BigInteger worth = silver->Worth;
        st.ResumeTiming();
        tw.Click("CallUpgrade.1");
        tw.world().Step(1.0f / 60);
        bought += silver->Worth != worth;
    }
    st.counters["bought"] = double(bought) / double(st.iterations());
}
BENCHMARK(BM_CoinUpgradeFrame)->Unit(benchmark::kMicrosecond);

// The frame that commits a prestige, with the scene load it asks for.
static void BM_PrestigeFrame(benchmark::State& st) {
    TestWorld tw;
    ToShop(tw);
    for (auto _ : st) {
        st.PauseTiming();
        PrestigeManager::CurrentLevel = 0;
        (void)SavingMiniGames::SavedMiniGames({"MiniGame1", "MiniGame2"});
        st.ResumeTiming();
        // As when the long press fires inside a frame: the scene load it asks for runs in
        // that frame, and everything lands with the frame's one commit.
        SaveBatch frame(tw.world().platform().saves);
        PrestigeManager::PrestigeGameToNextLevel();
        tw.world().Step(1.0f / 60);
    }
    tw.Frames(2);  // lets the routines of the removed objects go before the world does
}
BENCHMARK(BM_PrestigeFrame)->Unit(benchmark::kMicrosecond);

// Another program holds the settings file's write lock: each frame changes a setting and
// the commit is put off, without waiting.
static void BM_FrameWithLockedSettings(benchmark::State& st) {
    TestWorld tw;
    ToShop(tw);
    sqlite3* other = nullptr;
    sqlite3_open((tw.dataDir() + "/settings.sqlite3").c_str(), &other);
    sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
    int i = 0;
    for (auto _ : st) {
        tw.settings().SetInt("benchmark", ++i);
        tw.world().Step(1.0f / 60);
    }
    st.counters["saving_failed"] = tw.world().platform().saves->Failing() ? 1 : 0;
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}
BENCHMARK(BM_FrameWithLockedSettings)->Unit(benchmark::kMicrosecond);

// The floor on this disk: one save file replaced through a temporary file (fsync,
// rename, folder fsync) plus one SQLite commit of one setting, without any bookkeeping.
static void BM_BaselineFileAndSettingsCommit(benchmark::State& st) {
    TestWorld tw(false);
    SettingsStore store;
    store.Open(tw.dataDir() + "/baseline.sqlite3");
    std::vector<uint8_t> bytes(3500, 7);
    int i = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(WriteFileAtomically(tw.dataDir() + "/baseline.tvd", bytes).ok());
        store.SetInt("n", ++i);
        benchmark::DoNotOptimize(store.Commit());
    }
}
BENCHMARK(BM_BaselineFileAndSettingsCommit)->Unit(benchmark::kMicrosecond);
