#pragma once
// The player's statistics: total earned, taps, winged coins caught, time played, the
// best coins in one second, prestiges and the coins credited of each kind. They live in
// the settings file's `statistics` table, which a prestige or a reset of the game's data
// (both delete every key of the game's own table) leaves alone.
//
// The game records into memory through the static calls below (a tap, a credited coin);
// the Statistics component on the controller adds what was recorded to the store once a
// second of play and commits the store every few seconds of wall-clock time, when the
// app goes to the background and when it ends. It also runs the statistics screen opened from the Options menu.
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "services/BigInt.h"
#include "services/SettingsStore.h"

class Label;

class Statistics : public Component {
public:
    static constexpr const char* kTable = "statistics";
    static constexpr const char* kTotalEarnedKey = "totalEarned";
    static constexpr const char* kTapsKey = "taps";
    static constexpr const char* kWingCoinsKey = "wingCoinsCaught";
    static constexpr const char* kSecondsPlayedKey = "secondsPlayed";
    static constexpr const char* kBestPerSecondKey = "bestCoinsPerSecond";
    static constexpr const char* kPrestigesKey = "prestiges";
    static constexpr const char* kKindPrefix = "credited.";  // + kind name: coins of that kind credited
    /// How often (seconds of wall-clock time, so a simulated run that plays faster than
    /// real time does not write faster) the recorded figures are written to disk.
    static constexpr std::chrono::seconds kCommitEvery{5};

    // ---- recording (any subsystem; kept in memory until the next flush) ----
    /// Coins added to the balance by anything but a refund (offline pay, Instant Cash).
    static void Earned(const BigInteger& coins);
    /// A coin of `kind` worth `worth` reached the balance.
    static void CoinCredited(const std::string& kind, const BigInteger& worth);
    static void Tapped();
    static void WingCoinCaught(const BigInteger& worth);
    static void Prestiged();
    /// The coins credited in one measured second (the main screen's CPS).
    static void SecondMeasured(const BigInteger& coins);
    static void Played(double seconds);

    /// Adds everything recorded since the last flush to `store` (without committing).
    static void Flush(SettingsStore& store);
    /// Forgets what was recorded and not flushed yet.
    static void DiscardRecorded();
    /// An imported save's statistics replace the store's (in memory; the import wrote
    /// them to disk), and what was recorded before is dropped with the old save.
    static void ReplaceWith(SettingsStore& store, const std::map<std::string, SettingsStore::Value>& rows);

    struct Totals {
        BigInteger earned = 0, taps = 0, wingCoins = 0, bestPerSecond = 0;
        int64_t secondsPlayed = 0;
        int64_t prestiges = 0;
        std::vector<std::pair<std::string, BigInteger>> perKind;  // the shop's order, then by name
    };
    /// The figures held in `store`; a damaged value counts as 0 (and is kept aside once).
    static Totals Read(const SettingsStore& store);
    /// "42 s", "3 min 05 s", "2 h 07 min".
    static std::string PlayedText(int64_t seconds);

    // ---- the component on the controller ----
    Ref<GameObject> StatisticsMenu;
    Ref<GameObject> SettingsMenu;  // closing it closes this menu too
    /// The figures, in the order total earned, taps, winged coins, time played, best
    /// second, prestiges.
    std::vector<Ref<Label>> ValueTexts;
    /// One line per kind ("Bronze: 18"), filled in order; lines without a kind stay empty.
    std::vector<Ref<Label>> KindTexts;

    void Awake() override;
    void Update(float dt) override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    void SetStatisticsMenu(bool open);
    /// Writes what was recorded to the store and commits it now.
    void SaveNow();
    /// Fills the screen's labels from the store.
    void ShowStatistics();

    /// The store the statistics are kept in (a memory-only one in runs without it).
    SettingsStore& Store();

private:
    bool Counting();  // only the live controller's component counts time
    float sinceFlush_ = 0;
    std::chrono::steady_clock::time_point lastCommit_ = std::chrono::steady_clock::now();
};
