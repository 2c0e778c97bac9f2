// Idle production at full tilt: frames of the main scene while the queue holds 1,500
// coins, so every frame releases a burst of 50 tube coins into the tube, with the
// coins of the earlier bursts still running down the tube and falling.
#include <benchmark/benchmark.h>

#include "../tests/TestWorld.h"
#include "game/coins/CoinBehaviour.h"
#include "game/core/GameManager.h"
#include "game/idle/IdleManager.h"

namespace {

size_t TubeCoinsInFlight(World& w) {
    size_t n = 0;
    for (const auto& o : w.Objects())
        if (o->name == "TubeCoin" && !o->Destroyed() && !o->DestroyPending()) ++n;
    return n;
}

// The queue is put back to 1,500 before every frame, so each frame runs a full burst
// of 50 (more than 500 queued) and nothing else changes between frames. The tube
// speed (the argument) sets how long a coin stays on screen, and with it the number in
// flight once the stream has settled (reported as "in_flight"): about 2,150 at speed 22
// (every tube bought), 2,650 at 9 and 4,300 at 3 (the starting tube).
void BM_MainSceneFrameReleasingFiftyTubeCoins(benchmark::State& st) {
    using G = GameManager;
    TestWorld tw;
    tw.StartGame();
    tw.Frames(2);
    World& w = tw.world();
    G::CoinSpeedInPipe = st.range(0);
    G::CoinsMaxPerQ = 100000;
    G::CoinsPerSecond = 0;
    IdleManager* im = IdleManager::Find();
    if (!im) {
        st.SkipWithError("no idle production object in the main scene");
        return;
    }
    const float dt = 1.0f / 60;
    // Let the stream settle: coins enter at the top as fast as they leave the field.
    for (int i = 0; i < 600; ++i) {
        G::CoinsInQ = 1500;
        w.Step(dt);
    }
    size_t inFlightSum = 0;
    int64_t frames = 0;
    BigInteger released = 0;
    for (auto _ : st) {
        G::CoinsInQ = 1500;
        w.Step(dt);
        released += 1500 - G::CoinsInQ;
        st.PauseTiming();
        inFlightSum += TubeCoinsInFlight(w);
        ++frames;
        st.ResumeTiming();
    }
    st.counters["in_flight"] = frames ? double(inFlightSum) / double(frames) : 0;
    st.counters["released_per_frame"] = frames ? bigint::ToDouble(released) / double(frames) : 0;
}
BENCHMARK(BM_MainSceneFrameReleasingFiftyTubeCoins)
    ->ArgName("speed")
    ->Arg(22)
    ->Arg(9)
    ->Arg(3)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
