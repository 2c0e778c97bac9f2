/*
 * Turns coin definitions and saved records into live catalogue entries, and picks entries from
 * that catalogue for new coins. Data moves in two stages: text or file records land in
 * UnconvertedCoinData, and ConvertToRuntimeData builds AllCoins from them; saving runs the other
 * way. Both lists are static, so the selection methods work without a manager instance and return
 * raw pointers into entries that AllCoins owns. InitializeCoins has to run before selection can
 * return a kind.
 */
#include "game/coins/CoinsManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/World.h"
#include "game/coins/CoinJson.h"
#include "game/coins/CoinKindRef.h"
#include "game/coins/SavingCoinsData.h"
#include "game/core/GameManager.h"
#include "game/core/Names.h"
#include "services/Log.h"
#include "services/Random.h"
#include "services/Result.h"

namespace {

// Every amount must be decimal text: a typo in the asset would otherwise turn a
// kind's worth into 0 without anyone noticing.
std::string CheckAmounts(const Coin& c) {
    // The pairs point at the record's own strings, so nothing is copied, and the first bad field
    // ends the check.
    const std::pair<const char*, const std::string*> amounts[] = {{"Worth", &c.Worth},
                                                                  {"BaseWorth", &c.BaseWorth},
                                                                  {"UpgradeWorth", &c.UpgradeWorth},
                                                                  {"UpgradeChance", &c.UpgradeChance}};
    for (const auto& [field, text] : amounts)
        if (!bigint::Parse(*text)) return "\"" + c.Name + "\"." + field + " is not a whole number: \"" + *text + "\"";
    return {};
}

// The coin kinds of the definitions asset, in asset order (commonest first).
Result<std::vector<Coin>> ReadDefinitions(const std::string& text) {
    if (text.empty()) return MakeError("the coin definitions asset is missing or empty", ErrorKind::NotFound);
    // With exceptions turned off here, bad JSON comes back as a discarded value, which the next
    // line tests.
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded()) return MakeError("the coin definitions are not valid JSON", ErrorKind::Malformed);
    // The order matters: the root must be known to be an object holding the key before it is
    // indexed, because indexing a const JSON object with a missing key is undefined.
    if (!root.is_object() || !root.contains("Coin") || !root["Coin"].is_array()) {
        return MakeError("the coin definitions have no \"Coin\" array", ErrorKind::Malformed);
    }
    const nlohmann::json& list = root["Coin"];
    std::vector<Coin> coins;
    coins.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        Coin coin;
        try {
            // A missing field or a wrong type throws here. One bad kind rejects the whole list,
            // since dropping it would shift the positions and the count that merging relies on.
            coin = list[i].get<Coin>();
        } catch (const nlohmann::json::exception& e) {
            return MakeError("coin kind " + std::to_string(i) + ": " + e.what(), ErrorKind::Malformed);
        }
        if (std::string bad = CheckAmounts(coin); !bad.empty()) {
            return MakeError("coin kind " + std::to_string(i) + ": " + bad, ErrorKind::Malformed);
        }
        coins.push_back(std::move(coin));
    }
    if (coins.empty()) return MakeError("the coin definitions list no coin kinds", ErrorKind::Malformed);
    return coins;
}

// Keeps a game with no usable asset and no save playable: one kind, never saved.
Coin StandInBronze() { return Coin{"Bronze", 100, "1", "1", "50", "500", 0}; }

// Saved records do not pass through CheckAmounts, so bad text can still arrive here; it costs that
// one amount rather than the whole catalogue.
BigInteger ParseAmount(const Coin& c, const char* field, const std::string& text) {
    if (auto v = bigint::Parse(text)) return *v;
    Log::Error("Coin \"" + c.Name + "\": " + field + " \"" + text + "\" is not a whole number; using 0");
    return 0;
}

}  // namespace

CoinsManager* CoinsManager::OnController() {
    if (!World::HasCurrent()) return nullptr;
    auto controllers = World::Current().FindGameObjectsWithTag(tag::GameController);
    // During a reload the older controller is about to go; the newest one owns the scene.
    for (auto it = controllers.rbegin(); it != controllers.rend(); ++it)
        if (!(*it)->DestroyPending())
            if (auto* cm = (*it)->GetComponent<CoinsManager>()) return cm;
    // Reached only when no surviving controller has a manager; one that is about to be destroyed
    // still serves, and here the first in the list wins.
    for (GameObject* o : controllers)
        if (auto* cm = o->GetComponent<CoinsManager>()) return cm;
    return nullptr;
}

// A true result from detectNewCoins means the merged catalogue is already built and written, so
// nothing is left to do. With a save and no merge, the saved records alone are used.
void CoinsManager::InitializeCoins() {
    usingStandIn_ = false;
    std::optional<SaveObjectCoin> saved = SavingCoinsData::LoadCoinData();
    if (detectNewCoins(saved)) return;
    if (saved) {
        LoadAllCoinData();
        return;
    }
    // First start: the catalogue is the asset, reversed, and the file is written.
    const bool fromAsset = GetCoinsFromJson();
    // Must come before saving: SaveAllCoinData rebuilds the records from AllCoins, so the new
    // kinds would be lost if they were not converted first.
    ConvertToRuntimeData();
    if (fromAsset) SaveAllCoinData();
}

// Only the counts are compared. With 5 saved kinds, an asset of 7 triggers a merge, while an asset
// of 5 with changed worths returns false and the saved values stay.
bool CoinsManager::detectNewCoins(const std::optional<SaveObjectCoin>& coin) {
    if (!coin) return false;
    Result<std::vector<Coin>> read = ReadDefinitions(CoinsData);
    if (!read) {
        Log::Error("Coin definitions cannot be used: " + read.error().message + "; keeping the saved coin catalogue");
        return false;
    }
    std::vector<Coin> list = std::move(*read);
    std::reverse(list.begin(), list.end());
    if (list.size() == coin->CoinsData.size()) return false;
    if (list.size() < coin->CoinsData.size()) {
        // Kinds are only ever appended; a shorter asset is a packaging mistake, and
        // merging would throw away saved kinds.
        Log::Error("Coin definitions list " + std::to_string(list.size()) + " kinds but the save holds " +
                   std::to_string(coin->CoinsData.size()) + "; keeping the saved coin catalogue");
        return false;
    }
    addNewCoinsToSaveData(*coin, std::move(list));
    return true;
}

// Both lists are turned commonest first so that new kinds go at the end, then turned back. For
// asset A, B, C, D and saved B, A: the asset loses its first two, leaving C, D; the saved list
// becomes A, B, then A, B, C, D, and finally D, C, B, A. This holds only while the asset keeps
// saved kinds first and in the same order.
void CoinsManager::addNewCoinsToSaveData(const SaveObjectCoin& binarydata, std::vector<Coin> jsondata) {
    const size_t n = binarydata.CoinsData.size();
    std::reverse(jsondata.begin(), jsondata.end());
    jsondata.erase(jsondata.begin(), jsondata.begin() + std::min(n, jsondata.size()));
    LoadAllCoinData();
    std::reverse(UnconvertedCoinData.begin(), UnconvertedCoinData.end());
    UnconvertedCoinData.insert(UnconvertedCoinData.end(), jsondata.begin(), jsondata.end());
    std::reverse(UnconvertedCoinData.begin(), UnconvertedCoinData.end());
    ConvertToRuntimeData();
    SaveAllCoinData();
}

bool CoinsManager::GetCoinsFromJson() {
    CoinsManager* cm = OnController();
    Result<std::vector<Coin>> read = ReadDefinitions(cm ? cm->CoinsData : std::string());
    if (!read) {
        Log::Error("Coin definitions cannot be used: " + read.error().message + "; playing with a single Bronze kind");
        UnconvertedCoinData = {StandInBronze()};
        usingStandIn_ = true;
        return false;
    }
    UnconvertedCoinData = std::move(*read);
    std::reverse(UnconvertedCoinData.begin(), UnconvertedCoinData.end());
    usingStandIn_ = false;
    return true;
}

// Builds fresh entries and swaps in the whole list at the end. Raw pointers from earlier
// selections dangle afterwards unless something such as a CoinKindRef shares the entry.
void CoinsManager::ConvertToRuntimeData() {
    std::vector<std::shared_ptr<CoinBaseRuntime>> coins;
    coins.reserve(UnconvertedCoinData.size());
    for (const Coin& c : UnconvertedCoinData) {
        auto e = std::make_shared<CoinBaseRuntime>();
        e->Name = c.Name;
        e->Worth = ParseAmount(c, "Worth", c.Worth);
        e->BaseWorth = ParseAmount(c, "BaseWorth", c.BaseWorth);
        e->Chance = c.Chance;
        e->UpgradeWorth = ParseAmount(c, "UpgradeWorth", c.UpgradeWorth);
        e->UpgradeChance = ParseAmount(c, "UpgradeChance", c.UpgradeChance);
        // The sign is tested before the cast, as -1 would become a huge index. A kind with a bad
        // index stays in the catalogue with its CoinDesign unset.
        if (c.CoinDesign >= 0 && size_t(c.CoinDesign) < Sprites.size()) {
            e->CoinDesign = Sprites[size_t(c.CoinDesign)];
        } else {
            Log::Error("Coin \"" + c.Name + "\": picture index " + std::to_string(c.CoinDesign) + " is not among the " +
                       std::to_string(Sprites.size()) + " coin pictures");
        }
        coins.push_back(std::move(e));
    }
    AllCoins = std::move(coins);
}

void CoinsManager::ConvertToSaveData() {
    std::vector<Coin> records;
    if (AllCoins) {
        records.reserve(AllCoins->size());
        for (const auto& e : *AllCoins) {
            Coin c;
            c.Name = e->Name;
            c.Chance = e->Chance;
            c.Worth = bigint::ToText(e->Worth);
            c.BaseWorth = bigint::ToText(e->BaseWorth);
            c.UpgradeWorth = bigint::ToText(e->UpgradeWorth);
            c.UpgradeChance = bigint::ToText(e->UpgradeChance);
            // The picture is stored as its first position in Sprites, or -1 when it is not there.
            auto it = std::find(Sprites.begin(), Sprites.end(), e->CoinDesign);
            c.CoinDesign = it == Sprites.end() ? -1 : int32_t(it - Sprites.begin());
            records.push_back(std::move(c));
        }
    }
    UnconvertedCoinData = std::move(records);
}

void CoinsManager::SaveAllCoinData() {
    ConvertToSaveData();
    lastSaveOk_ = false;
    if (usingStandIn_) {
        Log::Error("The coin catalogue is the built-in stand-in; not writing it over " + SavingCoinsData::FilePath());
        return;
    }
    lastSaveOk_ = SavingCoinsData::SavedCoinsData(UnconvertedCoinData);
}

void CoinsManager::LoadAllCoinData() {
    if (std::optional<SaveObjectCoin> saved = SavingCoinsData::LoadCoinData())
        UnconvertedCoinData = std::move(saved->CoinsData);
    ConvertToRuntimeData();
}

// ---------------------------------------------------------------- selection

CoinBaseRuntime* CoinsManager::CreateRandomCoin() {
    if (!AllCoins || AllCoins->empty()) return nullptr;
    IRandom* random = World::HasCurrent() ? World::Current().platform().random : nullptr;
    if (random) {
        // One draw per kind from the rarest, in one call: this runs for every coin made.
        static std::vector<int> chances;
        // The static buffer keeps its capacity between calls, which spares an allocation per coin.
        chances.clear();
        for (const auto& e : *AllCoins) chances.push_back(e->Chance);
        if (const size_t i = random->FirstBelow(chances.data(), chances.size()); i < chances.size())
            return (*AllCoins)[i].get();
    }
    // Without a random source, or when no draw hits, the last and commonest kind is the result.
    return AllCoins->back().get();
}

CoinBaseRuntime* CoinsManager::GetBestUnlockedCoin() {
    if (!AllCoins) return nullptr;
    // Entries run rarest first, so the first one with a positive chance is the best.
    for (const auto& e : *AllCoins)
        if (e->Chance > 0) return e.get();
    return nullptr;
}

// Chance only decides whether a kind counts; it does not weight the sum. Two kinds with worths 1
// and 5 at 2 coins per second give (2 + 10) * 10 = 120.
BigInteger CoinsManager::CreateOfflineCash() {
    BigInteger sum = 0;
    if (AllCoins)
        for (const auto& e : *AllCoins)
            if (e->Chance > 0) sum += e->Worth * GameManager::CoinsPerSecond;
    return sum * 10;
}

CoinBaseRuntime* CoinsManager::KindForNewCoin() {
    if (GameManager::isBestCoin && GameManager::BestCoin) return GameManager::BestCoin.get();
    return CreateRandomCoin();
}

CoinBaseRuntime* CoinsManager::Find(const std::string& name) {
    if (!AllCoins) return nullptr;
    for (const auto& e : *AllCoins)
        if (e->Name == name) return e.get();
    return nullptr;
}

void CoinsManager::ResetClassState() {
    UnconvertedCoinData.clear();
    AllCoins.reset();
    usingStandIn_ = false;
}
