// The cost of a simulated hour: the economy simulator plays the first minutes of a new
// game (value strategy, 5 taps a second, winged coins caught, 1/60 s frames) and reports
// the seconds a game hour takes ("s_per_game_hour"; each run is one iteration, so the CPU
// column is the run's CPU time). Ten hours in under 30 s asks for less than 3 s a game
// hour; later hours cost more than the first minutes (more coins per tap and from the
// tubes, up to two thousand coins in flight), so `tapvault sim --hours 10` is timed as well.
#include <benchmark/benchmark.h>

#include <sstream>

#include "app/Simulator.h"
#include "services/Log.h"

namespace {

void BM_SimulatedMinutes(benchmark::State& st) {
    Log::SetThreshold(LogLevel::Warning);  // the game's start-up lines, once per run
    sim::Options o;
    o.plan = {{false, double(st.range(0)) * 60}};
    o.assetsDir = TAPVAULT_SOURCE_ASSETS;
    o.progress = false;
    for (auto _ : st) {
        std::ostringstream progress;
        Result<sim::Milestones> m = sim::Run(o, progress);
        if (!m) {
            st.SkipWithError(m.error().message.c_str());
            return;
        }
        benchmark::DoNotOptimize(m->purchases);
    }
    st.counters["s_per_game_hour"] = benchmark::Counter(
        double(st.range(0)) / 60, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SimulatedMinutes)->Arg(10)->Arg(60)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
