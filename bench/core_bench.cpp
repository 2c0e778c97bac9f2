// The spine's hot paths: the display form of amounts, big integer to text, and one
// frame of the main scene with nothing flying.
#include <benchmark/benchmark.h>

#include "../tests/TestWorld.h"
#include "game/core/GameManager.h"

static void BM_MakeCommaStellen(benchmark::State& st) {
    std::string text(size_t(st.range(0)), '7');
    for (auto _ : st) benchmark::DoNotOptimize(GameManager::MakeCommaStellen(text));
}
BENCHMARK(BM_MakeCommaStellen)->DenseRange(4, 64, 12)->Arg(63);

static void BM_BigIntegerToText(benchmark::State& st) {
    BigInteger v = *bigint::Parse(std::string(size_t(st.range(0)), '9'));
    for (auto _ : st) benchmark::DoNotOptimize(bigint::ToText(v));
}
BENCHMARK(BM_BigIntegerToText)->Arg(1)->Arg(10)->Arg(20)->Arg(40)->Arg(60);

static void BM_MainSceneFrame(benchmark::State& st) {
    TestWorld tw;
    tw.StartGame();
    tw.Frames(10);
    for (auto _ : st) tw.world().Step(1.0f / 60);
}
BENCHMARK(BM_MainSceneFrame)->Unit(benchmark::kMicrosecond);
