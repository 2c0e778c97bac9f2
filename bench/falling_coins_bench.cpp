// Frames of the main scene as the window loop runs them: taps on the block release coins,
// gravity pulls them out of the field, where they are removed (and credited), and every
// frame ends with its draw list. The number in flight is held at the benchmark's argument:
// each frame's tap releases as many coins as fell out since the last one.
#include <benchmark/benchmark.h>

#include "../tests/TestWorld.h"
#include "engine/Render.h"
#include "game/core/GameManager.h"

namespace {

class FallingCoinsField {
public:
    explicit FallingCoinsField(int target) : target_(target) {
        tw_.StartGame();
        tw_.Frames(10);
        baseline_ = tw_.world().ObjectCount();
        // The block sits at the centre of the play field.
        tap_ = WorldToCanvas({0, 0});
        // Coins fly for about two and a half seconds: filling over two seconds and then
        // running five more spreads their ages the way steady tapping does.
        const int perFrame = std::max(1, target_ / 120);
        for (int i = 0; i < 420; ++i) Frame(perFrame);
    }

    /// One frame: tap out up to `limit` coins to make up the ones gone, step, draw.
    void Frame(int limit) {
        const int missing = target_ - InFlight();
        if (missing > 0) {
            GameManager::CoinsPerClick = std::min(missing, limit);
            tw_.world().QueueInput({InputEvent::Kind::PointerDown, tap_, 0});
            tw_.world().QueueInput({InputEvent::Kind::PointerUp, tap_, 0});
            released_ += std::min(missing, limit);
        }
        tw_.world().Step(1.0f / 60);
        tw_.world().BuildDrawList(list_);
        benchmark::DoNotOptimize(list_.commands.data());
    }

    int InFlight() { return int(tw_.world().ObjectCount() - baseline_); }
    int64_t Released() const { return released_; }
    size_t Commands() const { return list_.commands.size(); }

private:
    TestWorld tw_;
    int target_;
    size_t baseline_ = 0;
    Vec2 tap_;
    DrawList list_;
    int64_t released_ = 0;
};

}  // namespace

// Step, input, removals and the draw list of one frame with `coins` falling coins.
static void BM_MainSceneFallingCoinsStepAndDraw(benchmark::State& st) {
    const int coins = int(st.range(0));
    FallingCoinsField field(coins);
    const int64_t before = field.Released();
    int64_t inFlight = 0;
    for (auto _ : st) {
        field.Frame(coins);
        inFlight += field.InFlight();
    }
    const double frames = double(st.iterations());
    st.SetComplexityN(coins);
    st.counters["in_flight"] = double(inFlight) / frames;
    st.counters["released_per_frame"] = double(field.Released() - before) / frames;
    st.counters["draw_commands"] = double(field.Commands());
    // Time per coin: compare 10,000 with 1,000 to see whether a frame grows linearly.
    st.counters["per_coin"] =
        benchmark::Counter(double(coins), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MainSceneFallingCoinsStepAndDraw)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

// The main scene with nothing flying: a frame's step and its draw list.
static void BM_MainSceneIdleFrameStepAndDraw(benchmark::State& st) {
    TestWorld tw;
    tw.StartGame();
    tw.Frames(10);
    DrawList list;
    for (auto _ : st) {
        tw.world().Step(1.0f / 60);
        tw.world().BuildDrawList(list);
        benchmark::DoNotOptimize(list.commands.data());
    }
    st.counters["draw_commands"] = double(list.commands.size());
}
BENCHMARK(BM_MainSceneIdleFrameStepAndDraw)->Unit(benchmark::kMicrosecond);
