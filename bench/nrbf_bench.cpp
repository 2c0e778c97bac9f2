/*
 * Times the coin file codec three ways: encode and decode in memory, the same round trip through a
 * file on disk, and decoding of random bytes. The two round trips share the catalogue from
 * TwentySixKinds and stop with an error if a step fails. The two damage runs share RandomBytes and
 * take a failed decode as an ordinary result.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "services/AtomicFile.h"
#include "services/nrbf/CoinFileFormat.h"
#include "services/nrbf/NrbfReader.h"
#include "services/nrbf/RosterFileFormat.h"

namespace {

// A coin file as the game has it late on: 26 kinds with worths far past 64 bits.
SaveObjectCoin TwentySixKinds() {
    SaveObjectCoin save;
    for (int kind = 0; kind < 26; ++kind) {
        Coin coin;
        coin.Name = "Coin kind " + std::to_string(kind);
        coin.Chance = 100 - kind * 3;
        // The run of sevens grows by two digits per kind: kind 0 gives "1", kind 25 gives "26"
        // followed by 50 sevens, a 52-digit number.
        coin.Worth = std::to_string(kind + 1) + std::string(static_cast<size_t>(kind) * 2, '7');
        coin.BaseWorth = std::to_string(kind + 1);
        coin.UpgradeWorth = std::to_string(kind + 5) + std::string(static_cast<size_t>(kind) * 2, '3');
        coin.UpgradeChance = std::to_string(kind % 10);
        coin.CoinDesign = kind;
        save.CoinsData.push_back(coin);
    }
    return save;
}

void BM_CoinFileEncodeDecodeInMemory(benchmark::State& state) {
    const SaveObjectCoin save = TwentySixKinds();
    for (auto _ : state) {
        std::vector<uint8_t> bytes = EncodeSaveObjectCoin(save);
        auto decoded = DecodeSaveObjectCoin(bytes);
        // SkipWithError does not leave the loop by itself, so the break has to follow it.
        if (!decoded.ok()) {
            state.SkipWithError(decoded.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(decoded->CoinsData.data());
    }
    // Encodes once more after the loop, so reading the size adds nothing to the measured time.
    state.counters["bytes"] = static_cast<double>(EncodeSaveObjectCoin(save).size());
}
BENCHMARK(BM_CoinFileEncodeDecodeInMemory);

void BM_CoinFileSaveLoadThroughDisk(benchmark::State& state) {
    const SaveObjectCoin save = TwentySixKinds();
    // The process id in the name keeps benchmark processes running at the same time out of each
    // other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("tapvault-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "coins.dat").string();
    for (auto _ : state) {
        if (Status written = WriteFileAtomically(path, EncodeSaveObjectCoin(save)); !written) {
            state.SkipWithError(written.error().message.c_str());
            break;
        }
        auto bytes = ReadWholeFile(path);
        if (!bytes) {
            state.SkipWithError(bytes.error().message.c_str());
            break;
        }
        auto decoded = DecodeSaveObjectCoin(*bytes);
        if (!decoded.ok()) {
            state.SkipWithError(decoded.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(decoded->CoinsData.data());
    }
    // The error paths above break rather than return, so the folder is removed after a failed step
    // too.
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CoinFileSaveLoadThroughDisk)->Unit(benchmark::kMicrosecond);

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
    // A fixed seed makes mt19937 give the same sequence on each run, so timings compare like with
    // like.
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
}

void BM_DecodeRandomGarbage(benchmark::State& state) {
    const std::vector<uint8_t> garbage = RandomBytes(1u << 20, 12345);
    for (auto _ : state) {
        auto decoded = DecodeSaveObjectCoin(garbage);
        benchmark::DoNotOptimize(decoded.ok());
    }
}
BENCHMARK(BM_DecodeRandomGarbage);

// Random bytes behind a valid header, so the reader has to parse records
// before it finds the damage.
void BM_DecodeGarbageAfterHeader(benchmark::State& state) {
    // The roster content doesn't matter here; it is encoded only to obtain a genuine header.
    std::vector<uint8_t> stream = EncodeSaveObject({{"MiniGame1"}});
    stream.resize(17);  // keep only the header record
    const std::vector<uint8_t> garbage = RandomBytes(1u << 20, 54321);
    stream.insert(stream.end(), garbage.begin(), garbage.end());
    for (auto _ : state) {
        auto read = nrbf::NrbfReader().Read(stream);
        benchmark::DoNotOptimize(read.ok());
    }
}
BENCHMARK(BM_DecodeGarbageAfterHeader);

}  // namespace

// Defines main for the benchmark program, so no other source linked into it may define one.
BENCHMARK_MAIN();
