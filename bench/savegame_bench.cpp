// What the saves a player controls cost on the data folder's real disk, with a level-2
// save (75-digit balance, 26 upgraded coin kinds, 85 mini games, a reminder, device
// choices and a table of counts): the export document, an import (checked, the current
// save kept as a backup, everything committed with its flushes), and the frame that makes
// an automatic snapshot. Targets: export and import under 5 ms each, a snapshot under 2 ms
// of frame time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "../tests/SaveFixture.h"
#include "../tests/TestWorld.h"
#include "app/SaveRestore.h"
#include "game/coins/CoinsManager.h"
#include "game/core/GameManager.h"
#include "services/SaveBackups.h"
#include "services/SaveCode.h"
#include "services/SaveDocument.h"

namespace {
const std::string& Assets() {
    static const std::string a = TestWorld::AssetsDir();
    return a;
}
}  // namespace

// `tapvault save export`: the committed state read and written out as text.
static void BM_ExportLevelTwo(benchmark::State& st) {
    TempFolder dir;
    WriteLevelTwoSave(dir.path(), Assets());
    size_t bytes = 0;
    for (auto _ : st) {
        auto content = savedoc::ReadCommitted(dir.path());
        std::string text = savedoc::ToJson(*content, "2026-12-24T10:00:00").dump(2);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    st.counters["document_bytes"] = double(bytes);
}
BENCHMARK(BM_ExportLevelTwo)->Unit(benchmark::kMillisecond);

// `tapvault save import`: the document checked, the current save kept, the new one committed.
static void BM_ImportLevelTwo(benchmark::State& st) {
    TempFolder dir;
    WriteLevelTwoSave(dir.path(), Assets());
    const savedoc::Rules rules = *savedoc::RulesFromAssets(Assets());
    const std::string text = savedoc::ToJson(LevelTwoSave(Assets()), "2026-12-24T10:00:00").dump(2);
    for (auto _ : st) {
        auto content = savedoc::Parse(text, rules);
        std::string kept;
        if (!ReplaceSave(dir.path(), *content, true, &kept).ok()) st.SkipWithError("import failed");
    }
}
BENCHMARK(BM_ImportLevelTwo)->Unit(benchmark::kMillisecond);

// The in-game export: the document as a TV1: code for the clipboard.
static void BM_SaveCodeLevelTwo(benchmark::State& st) {
    const std::string text = savedoc::ToJson(LevelTwoSave(Assets()), "2026-12-24T10:00:00").dump();
    size_t bytes = 0;
    for (auto _ : st) {
        std::string code = savecode::Encode(text);
        bytes = code.size();
        benchmark::DoNotOptimize(code);
    }
    st.counters["code_bytes"] = double(bytes);
}
BENCHMARK(BM_SaveCodeLevelTwo)->Unit(benchmark::kMillisecond);

// The part of a frame's commit that makes a snapshot (every call is due: the clock moves
// ten minutes each time). The writer thread puts it on disk and prunes meanwhile.
static void BM_SnapshotInAFrame(benchmark::State& st) {
    TempFolder dir;
    WriteLevelTwoSave(dir.path(), Assets());
    ManualClock clock(DateTime::FromCivil(2026, 12, 24, 9, 0, 0));
    backups::Schedule schedule(dir.path(), &clock);
    for (auto _ : st) {
        clock.Advance(TimeSpan::FromSeconds(600));
        schedule.Committed();
    }
    schedule.Flush();
    st.counters["kept"] = double(backups::List(dir.path()).size());
}
BENCHMARK(BM_SnapshotInAFrame)->Unit(benchmark::kMillisecond);

// The same commit when no snapshot is due (every other frame that saves).
static void BM_CommitWithoutSnapshot(benchmark::State& st) {
    TempFolder dir;
    WriteLevelTwoSave(dir.path(), Assets());
    ManualClock clock(DateTime::FromCivil(2026, 12, 24, 9, 0, 0));
    backups::Schedule schedule(dir.path(), &clock);
    schedule.Committed();
    for (auto _ : st) schedule.Committed();
}
BENCHMARK(BM_CommitWithoutSnapshot)->Unit(benchmark::kMicrosecond);

// A frame of play on the main scene when the timed save is due (state 0: the same frame
// when it is not): the state written to the store, where only the balance and the moment
// last seen changed, and committed with its flush, on the main thread. Offline earnings
// apply ("Bronze" worth 100), so the moment last seen is written too.
static void BM_FrameWithTimedSave(benchmark::State& st) {
    static GameManager::WallTime wall{std::chrono::hours(1)};
    GameManager::wallNow = [] { return wall; };
    const bool due = st.range(0) != 0;
    {
        TestWorld tw;
        tw.StartGame();
        tw.Frames(2);
        CoinsManager::Find("Bronze")->Worth = 100;
        for (auto _ : st) {
            GameManager::Coins += 1;
            if (due) wall += GameManager::kSaveEvery;
            tw.Frames(1);
        }
    }
    GameManager::wallNow = &std::chrono::steady_clock::now;
}
BENCHMARK(BM_FrameWithTimedSave)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The disk's floor beside the figures above: a small file rewritten and flushed (write +
// fsync), in the same folder. An import is several of these at least (the backup and
// each save file must be on disk before the commit that names them), so its time reads
// best as a multiple of this one.
static void BM_FlushFloor(benchmark::State& st) {
    TempFolder dir;
    const std::string path = dir.path() + "/floor";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::vector<uint8_t> bytes(4096, 7);
    for (auto _ : st) {
        benchmark::DoNotOptimize(::pwrite(fd, bytes.data(), bytes.size(), 0));
        benchmark::DoNotOptimize(::fsync(fd));
    }
    ::close(fd);
}
BENCHMARK(BM_FlushFloor)->Unit(benchmark::kMillisecond);
