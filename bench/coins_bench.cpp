// The play field's hot paths: one frame of the main scene with many coins in flight,
// and the coin file written and read back whole.
#include <benchmark/benchmark.h>

#include "../tests/TestWorld.h"
#include "engine/Physics.h"
#include "game/coins/CoinBehaviour.h"
#include "game/coins/CoinsManager.h"
#include "game/coins/SavingCoinsData.h"
#include "game/core/GameManager.h"

// The main scene with `count` coins of the burst template hovering where they were
// released: gravity is off so the number in flight stays the same for every frame
// measured, while each coin still does its full per-frame work (its update, its body,
// its spin).
static void BM_MainSceneFrameWithCoinsInFlight(benchmark::State& st) {
    TestWorld tw;
    tw.StartGame();
    tw.Frames(2);
    GameManager* gm = GameManager::Controller();
    const int count = int(st.range(0));
    for (int i = 0; i < count; ++i) {
        GameObject* c =
            tw.world().Instantiate(gm->Coin, {float(i % 50) * 0.1f - 2.5f, float(i / 50 % 80) * 0.1f - 4, 0}, 0);
        auto* body = c->GetComponent<Rigidbody2D>();
        body->gravityScale = 0;
        body->velocity = {0, 0};
        c->GetComponent<CoinBehaviour>()->MyCoinBase = CoinsManager::CreateRandomCoin();
    }
    tw.Frames(1);
    for (auto _ : st) tw.world().Step(1.0f / 60);
    st.SetComplexityN(count);
    st.counters["coins"] = double(count);
}
BENCHMARK(BM_MainSceneFrameWithCoinsInFlight)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

// Save and load of the shipped 26-kind catalogue through the game's file operations
// (atomic replace, then read and decode).
static void BM_CoinFileSaveAndLoad(benchmark::State& st) {
    TestWorld tw;
    tw.StartGame();
    CoinsManager* cm = CoinsManager::OnController();
    cm->ConvertToSaveData();
    const std::vector<Coin> catalogue = CoinsManager::UnconvertedCoinData;
    for (auto _ : st) {
        SavingCoinsData::SavedCoinsData(catalogue);
        auto loaded = SavingCoinsData::LoadCoinData();
        benchmark::DoNotOptimize(loaded);
    }
    st.counters["kinds"] = double(catalogue.size());
}
BENCHMARK(BM_CoinFileSaveAndLoad)->Unit(benchmark::kMicrosecond);

// The same round trip split: the write alone (dominated by flushing to disk) and the
// read alone.
static void BM_CoinFileSave(benchmark::State& st) {
    TestWorld tw;
    tw.StartGame();
    CoinsManager::OnController()->ConvertToSaveData();
    const std::vector<Coin> catalogue = CoinsManager::UnconvertedCoinData;
    for (auto _ : st) SavingCoinsData::SavedCoinsData(catalogue);
}
BENCHMARK(BM_CoinFileSave)->Unit(benchmark::kMicrosecond);

static void BM_CoinFileLoad(benchmark::State& st) {
    TestWorld tw;
    tw.StartGame();
    for (auto _ : st) {
        auto loaded = SavingCoinsData::LoadCoinData();
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_CoinFileLoad)->Unit(benchmark::kMicrosecond);
