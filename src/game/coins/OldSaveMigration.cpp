// Moving a save of the older layout into the coin catalogue. That layout kept the worth,
// chance and upgrade prices of the first sixteen kinds as single settings named after the
// kinds; they are read here once and never again.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "game/Subsystems.h"
#include "game/coins/CoinsManager.h"
#include "game/core/GameManager.h"
#include "services/Log.h"
#include "services/SettingsStore.h"

namespace {

// The old keys of one kind and the values an old save had before the first purchase.
// Bronze never had chance keys: it is always drawn as the fallback.
struct OldCoinKeys {
    const char* worthKey;
    const char* worthDefault;
    const char* worthPriceKey;
    const char* worthPriceDefault;
    const char* chancePriceKey;  // nullptr for Bronze
    const char* chancePriceDefault;
    const char* chanceKey;  // nullptr for Bronze; defaults to "0"
};

// By index into the definitions, commonest first. The spellings are the old save's own.
constexpr std::array<OldCoinKeys, 16> kOldKeys{{
    {"BronzeWorth", "1", "BronzeWorthUpgradePrice", "50", nullptr, nullptr, nullptr},
    {"SilverWorth", "10", "SilvereWorthUpgradePrice", "3000", "UpgradeSilverChancePrice", "1000", "SilverChance"},
    {"GoldWorth", "100", "GoldWorthUpgradePrice", "20000", "UpgradeGoldChancePrice", "15000", "GoldChance"},
    {"DiaWorth", "1000", "DiaWorthUpgradePrice", "450000", "UpgradeDiaChancePrice", "300000", "DiaChance"},
    {"AmetWorth", "10000", "AmetWorthUpgradePrice", "16000000", "UpgradeAmetChancePrice", "5000000", "AmetChance"},
    {"OpalWorth", "100000", "OpalWorthUpgradePrice", "500000000", "UpgradeOpalChancePrice", "75000000", "OpalChance"},
    {"SaphWorth", "1000000", "SaphWorthUpgradePrice", "9500000000", "UpgradeSaphChancePrice", "1000000000",
     "SaphChance"},
    {"TopaWorth", "10000000", "TopaWorthUpgradePrice", "85000000000", "UpgradeTopaChancePrice", "15000000000",
     "TopaChance"},
    {"RubyWorth", "100000000", "RubyWorthUpgradePrice", "750000000000", "UpgradeRubyChancePrice", "250000000000",
     "RubyChance"},
    {"EmerWorth", "1000000000", "EmerWorthUpgradePrice", "6500000000000", "UpgradeEmerChancePrice", "2500000000000",
     "EmerChance"},
    {"RainWorth", "10000000000", "RainWorthUpgradePrice", "300000000000000", "UpgradeRainChancePrice", "95000000000000",
     "RainChance"},
    {"GalaWorth", "100000000000", "GalaWorthUpgradePrice", "40000000000000000", "UpgradeGalaChancePrice",
     "9500000000000000", "GalaChance"},
    {"GlicWorth", "1000000000000", "GlicWorthUpgradePrice", "3000000000000000000", "UpgradeGlicChancePrice",
     "900000000000000000", "GlicChance"},
    {"ElecWorth", "10000000000000", "ElecWorthUpgradePrice", "750000000000000000000", "UpgradeElecChancePrice",
     "55000000000000000000", "ElecChance"},
    {"AtomWorth", "100000000000000", "AtomWorthUpgradePrice", "9500000000000000000000", "UpgradeAtomChancePrice",
     "950000000000000000000", "AtomChance"},
    {"AnciWorth", "1000000000000000", "AnciWorthUpgradePrice", "999000000000000000000000", "UpgradeAnciChancePrice",
     "99000000000000000000000", "AnciChance"},
}};

// What the old save holds under `key` as text (`def` when absent). A number stored in
// another form than text is taken by its decimal value; nullopt when there is none.
std::optional<std::string> OldText(const SettingsStore& s, const std::string& key, const char* def) {
    auto it = s.All().find(key);
    if (it == s.All().end()) return std::string(def);
    if (auto* text = std::get_if<std::string>(&it->second)) return *text;
    if (auto* whole = std::get_if<int32_t>(&it->second)) return std::to_string(*whole);
    return std::nullopt;
}

void KeepWithWarning(const std::string& key, const std::optional<std::string>& text, const char* expected) {
    Log::Warning("Old save key \"" + key + "\" holds " + (text ? "\"" + *text + "\"" : std::string("no text")) +
                 ", which is not " + expected + "; the coin keeps its own value");
}

// An amount (worth or price): any decimal whole number.
void MoveAmount(const SettingsStore& s, const char* key, const char* def, std::string& field) {
    auto text = OldText(s, key, def);
    if (text && bigint::Parse(*text)) {
        field = *text;
        return;
    }
    KeepWithWarning(key, text, "a whole number");
}

// A chance: a decimal whole number that fits 32 bits.
void MoveChance(const SettingsStore& s, const char* key, int32_t& field) {
    auto text = OldText(s, key, "0");
    auto value = text ? bigint::Parse(*text) : std::nullopt;
    if (value && *value >= INT32_MIN && *value <= INT32_MAX) {
        field = value->convert_to<int32_t>();
        return;
    }
    KeepWithWarning(key, text, "a 32-bit whole number");
}

}  // namespace

bool subsystems::MoveOldSave(GameManager& gm) {
    SettingsStore* store = gm.world().platform().settings;
    CoinsManager* catalogue = gm.gameObject()->GetComponent<CoinsManager>();
    if (!catalogue) catalogue = CoinsManager::OnController();
    if (!store || !catalogue) {
        Log::Error("Cannot move the old save: no settings store or no coin catalogue");
        return false;
    }

    std::vector<::Coin>& coins = CoinsManager::UnconvertedCoinData;
    if (!CoinsManager::GetCoinsFromJson() || coins.empty()) {
        // No definitions to write the old values into: build the catalogue the usual way,
        // which keeps a saved one rather than replace it with a stand-in.
        Log::Error("Cannot move the old save: the coin definitions cannot be used");
        catalogue->InitializeCoins();
        return false;
    }
    // Commonest first, so that index i is the i-th kind of the definitions.
    std::reverse(coins.begin(), coins.end());

    const size_t kinds = std::min(coins.size(), kOldKeys.size());
    if (kinds < kOldKeys.size())
        Log::Warning("The coin definitions hold only " + std::to_string(coins.size()) + " kinds; the old save has " +
                     std::to_string(kOldKeys.size()) + ", the rest of it is left out");

    const SettingsStore& s = *store;
    for (size_t i = 0; i < kinds; ++i) MoveAmount(s, kOldKeys[i].worthKey, kOldKeys[i].worthDefault, coins[i].Worth);
    for (size_t i = 0; i < kinds; ++i)
        MoveAmount(s, kOldKeys[i].worthPriceKey, kOldKeys[i].worthPriceDefault, coins[i].UpgradeWorth);
    // Bronze keeps the chance and chance price of its definition.
    for (size_t i = 1; i < kinds; ++i)
        MoveAmount(s, kOldKeys[i].chancePriceKey, kOldKeys[i].chancePriceDefault, coins[i].UpgradeChance);
    for (size_t i = 1; i < kinds; ++i) MoveChance(s, kOldKeys[i].chanceKey, coins[i].Chance);

    std::reverse(coins.begin(), coins.end());
    catalogue->ConvertToRuntimeData();
    catalogue->SaveAllCoinData();
    const bool moved = CoinsManager::LastSaveSucceeded();
    if (moved)
        Log::Info("Moved the old save into the coin catalogue (" + std::to_string(kinds) + " kinds)");
    else
        Log::Error("The old save could not be written to the coin file; it stays in the settings for the next start");
    return moved;
}
