/*
 * Collects play figures in a process-wide record and moves them into a settings store, from which
 * the statistics screen is filled. The static recorders only touch memory; Flush adds the record
 * to the store and empties it, and a separate Commit follows less often. Read never looks at the
 * record, so a flush must come first for the figures to be current. Because the record is static,
 * unflushed figures outlive the component.
 */
#include "game/core/Statistics.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "engine/UI.h"
#include "engine/World.h"
#include "game/core/GameManager.h"
#include "game/shop/ShopManager.h"

namespace {

// What was recorded since the last flush.
struct Recorded {
    // Deltas to be added to the stored totals, except bestPerSecond, which is a maximum.
    BigInteger earned = 0, taps = 0, wingCoins = 0, bestPerSecond = 0;
    double seconds = 0;
    int32_t prestiges = 0;
    std::map<std::string, BigInteger> perKind;
};
Recorded& recorded() {
    static Recorded r;
    return r;
}

// One store shared by all callers for the life of the process, so figures still add up when the
// platform supplies none.
SettingsStore& memoryOnly() {
    static SettingsStore s(Statistics::kTable);
    return s;
}

// A counter kept as decimal text (counts outgrow 32 bits); damage reads as 0.
BigInteger ReadCount(const SettingsStore& s, const std::string& key) {
    // An absent key is a plain 0 and must not be reported as damage below.
    if (!s.HasKey(key)) return 0;
    std::optional<BigInteger> v = bigint::Parse(s.GetString(key, "0"));
    if (v && *v >= 0) return *v;
    s.KeepReplaced(key, "not a whole number of 0 or more");
    return 0;
}

void AddCount(SettingsStore& s, const std::string& key, const BigInteger& add) {
    // Skipping zero avoids creating or rewriting rows for things that did not happen.
    if (add == 0) return;
    s.SetString(key, bigint::ToText(ReadCount(s, key) + add));
}

// A negative stored value counts as 0.
int32_t ReadSmall(const SettingsStore& s, const char* key) { return std::max<int32_t>(0, s.GetInt(key, 0)); }

}  // namespace

void Statistics::Earned(const BigInteger& coins) {
    if (coins > 0) recorded().earned += coins;
}

// Adds the worth to the total itself, so a caller must not also call Earned for the same coin. The
// kind's count rises by one whatever the worth.
void Statistics::CoinCredited(const std::string& kind, const BigInteger& worth) {
    Earned(worth);
    recorded().perKind[kind] += 1;
}

void Statistics::Tapped() { recorded().taps += 1; }

// Includes the worth in the total earned, but leaves the per-kind counts alone.
void Statistics::WingCoinCaught(const BigInteger& worth) {
    Earned(worth);
    recorded().wingCoins += 1;
}

void Statistics::Prestiged() { recorded().prestiges += 1; }

void Statistics::SecondMeasured(const BigInteger& coins) {
    if (coins > recorded().bestPerSecond) recorded().bestPerSecond = coins;
}

void Statistics::Played(double seconds) {
    if (seconds > 0) recorded().seconds += seconds;
}

void Statistics::Flush(SettingsStore& s) {
    Recorded& r = recorded();
    AddCount(s, kTotalEarnedKey, r.earned);
    AddCount(s, kTapsKey, r.taps);
    AddCount(s, kWingCoinsKey, r.wingCoins);
    // A best value replaces the stored one only when higher; adding it would be wrong.
    if (r.bestPerSecond > ReadCount(s, kBestPerSecondKey))
        s.SetString(kBestPerSecondKey, bigint::ToText(r.bestPerSecond));
    for (const auto& [kind, n] : r.perKind) AddCount(s, kKindPrefix + kind, n);
    if (r.prestiges > 0) s.SetInt(kPrestigesKey, ReadSmall(s, kPrestigesKey) + r.prestiges);
    // Whole seconds move to the store; the rest waits for the next flush.
    const auto whole = int32_t(std::min(r.seconds, 1e9));
    if (whole > 0) {
        // Summed in 64 bits because a large stored total plus up to 1e9 new seconds can exceed
        // int32; the result is capped at INT32_MAX. With 100 stored and 61.4 recorded, 161 is
        // stored and 0.4 stays behind.
        const int64_t total = int64_t(ReadSmall(s, kSecondsPlayedKey)) + whole;
        s.SetInt(kSecondsPlayedKey, int32_t(std::min<int64_t>(total, INT32_MAX)));
        r.seconds -= whole;
    }
    const double rest = r.seconds;
    // Clears the record so nothing is added twice, then puts the leftover seconds back. Dropping
    // them would lose part of a second at each flush.
    r = Recorded{};
    r.seconds = rest;
}

void Statistics::DiscardRecorded() { recorded() = Recorded{}; }

void Statistics::ReplaceWith(SettingsStore& store, const std::map<std::string, SettingsStore::Value>& rows) {
    // Must go first: anything still recorded belongs to the old save and would be added to the
    // imported figures by the next flush.
    DiscardRecorded();
    store.DeleteAll();
    for (const auto& [key, value] : rows) {
        if (auto* t = std::get_if<std::string>(&value))
            store.SetString(key, *t);
        else if (auto* i = std::get_if<int32_t>(&value))
            store.SetInt(key, *i);
        else
            store.SetFloat(key, std::get<float>(value));
    }
    store.DiscardPending();  // the import has written these already
}

Statistics::Totals Statistics::Read(const SettingsStore& s) {
    Totals t;
    t.earned = ReadCount(s, kTotalEarnedKey);
    t.taps = ReadCount(s, kTapsKey);
    t.wingCoins = ReadCount(s, kWingCoinsKey);
    t.bestPerSecond = ReadCount(s, kBestPerSecondKey);
    t.secondsPlayed = ReadSmall(s, kSecondsPlayedKey);
    t.prestiges = ReadSmall(s, kPrestigesKey);
    const std::string prefix = kKindPrefix;
    // Picks the per-kind rows by their prefix; a key that is only the prefix names no kind and is
    // skipped.
    for (const auto& [key, value] : s.All())
        if (key.compare(0, prefix.size(), prefix) == 0 && key.size() > prefix.size())
            t.perKind.emplace_back(key.substr(prefix.size()), ReadCount(s, key));
    // The kinds in the coin shop's order (every level's), then any others by name.
    auto rank = [](const std::string& name) {
        const auto& order = ShopManager::KindsInShopOrder();
        // A kind the shop does not list ranks as order.size(), after all listed ones. The stable
        // sort keeps such kinds in the order they were read.
        return size_t(std::find(order.begin(), order.end(), name) - order.begin());
    };
    std::stable_sort(t.perKind.begin(), t.perKind.end(),
                     [&](const auto& a, const auto& b) { return rank(a.first) < rank(b.first); });
    return t;
}

// Negative input reads as 0. From an hour up the seconds are dropped: 185 gives "3 min 05 s", 7625
// gives "2 h 07 min".
std::string Statistics::PlayedText(int64_t seconds) {
    seconds = std::max<int64_t>(0, seconds);
    auto two = [](int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    if (seconds < 60) return std::to_string(seconds) + " s";
    if (seconds < 3600) return std::to_string(seconds / 60) + " min " + two(seconds % 60) + " s";
    return std::to_string(seconds / 3600) + " h " + two(seconds / 60 % 60) + " min";
}

SettingsStore& Statistics::Store() {
    SettingsStore* s = world().platform().statistics;
    return s ? *s : memoryOnly();
}

// With no controller present the component counts; otherwise only the one on the controller's own
// object does, so a second copy does not count the same time twice.
bool Statistics::Counting() {
    GameManager* gm = GameManager::Controller();
    return !gm || gm->gameObject() == gameObject();
}

void Statistics::Awake() { ShowStatistics(); }

// Play time (dt) paces the flush, while the steady clock paces the commit.
void Statistics::Update(float dt) {
    if (!Counting()) return;
    Played(dt);
    sinceFlush_ += dt;
    GameObject* menu = StatisticsMenu.get();
    const bool open = menu && menu->ActiveSelf();
    if (open) {
        GameObject* settings = SettingsMenu.get();
        // The statistics menu closes along with the settings menu it was opened from.
        if (settings && !settings->ActiveSelf()) menu->SetActive(false);
    }
    if (sinceFlush_ < 1) return;
    // Dropping the overshoot loses no play time, since Played has already recorded the full dt.
    sinceFlush_ = 0;
    Flush(Store());
    if (open) ShowStatistics();
    // The clock is read with each flush (once a second), not every frame.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastCommit_ >= kCommitEvery) {
        // Moves on even when the store has nothing to write, so the next check waits a full
        // interval.
        lastCommit_ = now;
        if (Store().Dirty()) Store().Commit();
    }
}

void Statistics::SaveNow() {
    Flush(Store());
    if (Store().Dirty()) Store().Commit();
    lastCommit_ = std::chrono::steady_clock::now();
}

void Statistics::OnApplicationPause(bool paused) {
    if (paused && Counting()) SaveNow();
}

void Statistics::OnDestroy() {
    // On other destructions nothing is saved here; the static record stays in memory for the next
    // flush.
    if (world().ShuttingDown() && Counting()) SaveNow();
}

void Statistics::SetStatisticsMenu(bool open) {
    if (open) {
        // Brings the store up to date so the screen opens with current figures.
        Flush(Store());
        ShowStatistics();
    }
    if (auto* m = StatisticsMenu.get()) m->SetActive(open);
}

void Statistics::ShowStatistics() {
    const Totals t = Read(Store());
    auto shown = [](const BigInteger& v) { return GameManager::MakeCommaStellen(bigint::ToText(v)); };
    // The order must match ValueTexts, which is filled by index.
    const std::string values[] = {shown(t.earned),        shown(t.taps),
                                  shown(t.wingCoins),     PlayedText(t.secondsPlayed),
                                  shown(t.bestPerSecond), std::to_string(t.prestiges)};
    for (size_t i = 0; i < ValueTexts.size() && i < std::size(values); ++i)
        if (auto* l = ValueTexts[i].get()) l->text = values[i];
    // Lines beyond the known kinds are cleared, so old text does not linger; with no kinds, the
    // first line says so.
    for (size_t i = 0; i < KindTexts.size(); ++i)
        if (auto* l = KindTexts[i].get())
            l->text = i < t.perKind.size() ? t.perKind[i].first + ": " + shown(t.perKind[i].second)
                      : i == 0             ? "No coins yet"
                                           : "";
}
