// Loading and saving the game state in the settings store.
#include <cctype>

#include "game/boosters/BoosterManager.h"
#include "game/core/GameManager.h"
#include "game/core/SettingsCodec.h"
#include "game/shop/PrestigeManager.h"
#include "services/Log.h"
#include "services/SettingsStore.h"

namespace settings_codec {

BigInteger GetBig(SettingsStore& s, const std::string& key, const char* def) {
    std::string text = s.GetString(key, def);
    if (auto v = bigint::Parse(text)) return *v;
    const size_t digits = text.size() - (!text.empty() && text[0] == '-' ? 1 : 0);
    s.KeepReplaced(key, digits > bigint::kMaxDigits && text.find_first_not_of("-0123456789") == std::string::npos
                            ? "more than " + std::to_string(bigint::kMaxDigits) + " digits"
                            : std::string("not a whole number"));
    return *bigint::Parse(def);
}

void SetBig(SettingsStore& s, const std::string& key, const BigInteger& v) { s.SetString(key, bigint::ToText(v)); }

bool GetBool(SettingsStore& s, const std::string& key, const char* def) {
    std::string text = s.GetString(key, def);
    std::string lower;
    for (char c : text) lower.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    if (lower == "true") return true;
    if (lower == "false") return false;
    s.KeepReplaced(key, "neither True nor False");
    return std::string(def) == "True";
}

void SetBool(SettingsStore& s, const std::string& key, bool v) { s.SetString(key, v ? "True" : "False"); }

int32_t GetIntText(SettingsStore& s, const std::string& key, const char* def) {
    std::string text = s.GetString(key, def);
    auto v = bigint::Parse(text);
    if (v && *v >= INT32_MIN && *v <= INT32_MAX) return v->convert_to<int32_t>();
    s.KeepReplaced(key, "not a 32-bit whole number");
    return int32_t(std::stol(def));
}

int32_t GetIntIn(SettingsStore& s, const std::string& key, int32_t def, int32_t lo, int32_t hi) {
    const int32_t v = s.GetInt(key, def);
    if (v >= lo && v <= hi) return v;
    s.KeepReplaced(key, "outside " + std::to_string(lo) + " to " + std::to_string(hi));
    return def;
}

DateTime GetDate(SettingsStore& s, const std::string& key, DateTime now) {
    if (!s.HasKey(key)) return now;
    std::string text = s.GetString(key, "");
    if (auto d = DateTime::ParseStored(text)) return *d;
    s.KeepReplaced(key, "not a date in a known format; using the current time");
    return now;
}

}  // namespace settings_codec

using namespace settings_codec;

void GameManager::GetAllVars() {
    SettingsStore& s = *world().platform().settings;
    Coins = GetBig(s, "Coins", "0");
    CoinsPerClick = GetBig(s, "CoinsPerClick", "1");
    UpgradeCPCPrice = GetBig(s, "UpgradeCPCPrice", "50000");
    WingCoinChance = GetBig(s, "WingCoinChance", "0");
    UpgradeWingCoinChance = GetBig(s, "UpgradeWingCoinChance", "10000");
    CoinSpeedInPipe = GetBig(s, "CoinSpeedInPipe", "3");
    CoinsMaxPerQ = GetBig(s, "CoinsMaxPerQ", "100");
    Röhrentype = GetIntText(s, "Röhrentype", "1");
    MaxMiniGames = GetBig(s, "MaxMiniGames", "3");
    MiniGameOnePrice = GetBig(s, "MiniGameOnePrice", "75000");
    MiniGameTwoPrice = GetBig(s, "MiniGameTwoPrice", "2500000");
    MiniGameThreePrice = GetBig(s, "MiniGameThreePrice", "35000000");
    MiniGameFourPrice = GetBig(s, "MiniGameFourPrice", "1500000000");
    MiniGameFivePrice = GetBig(s, "MiniGameFivePrice", "95000000000");
    MiniGameSixPrice = GetBig(s, "MiniGameSixPrice", "7500000000000");
    TubeOnePrice = GetBig(s, "TubeOnePrice", "350000");
    TubeTwoPrice = GetBig(s, "TubeTwoPrice", "5250000");
    TubeThreePrice = GetBig(s, "TubeThreePrice", "1000000000");
    TubeFourPrice = GetBig(s, "TubeFourPrice", "15500000000000");
    TubeFivePrice = GetBig(s, "TubeFivePrice", "29900000000000000");
    TubeSixPrice = GetBig(s, "TubeSixPrice", "659900000000000000");
    TubeSevenPrice = GetBig(s, "TubeSevenPrice", "87629900000000000000");
    CoinsAmmount = GetBig(s, "CoinsAmmount", "1");
    OldDate = GetDate(s, "OffDate", world().platform().clock->Now());
    WasOffline = GetBool(s, "WasOFF", "False");
    HoursForCollection = s.GetInt("HoursForCollection", 4);
    TimeLeftOnWCMayhem = s.GetFloat("TimeLeftOnWCMayhem", 0);
    MusicOn = GetBool(s, "MusicOn", "True");
    SoundOn = GetBool(s, "SoundOn", "True");
    BoosterManager::isInstCash = GetBool(s, "isInstCash", "False");
    BoosterManager::InstCashTimer = s.GetFloat("InstCashTimer", 0);
    BoosterManager::isDblCash = GetBool(s, "isDblCash", "False");
    BoosterManager::DblCashTimer = s.GetFloat("DblCashTimer", 0);
    BoosterManager::isWCCash = GetBool(s, "isWCCash", "False");
    BoosterManager::WCCashTimer = s.GetFloat("WCCashTimer", 0);
    BoosterManager::isBCash = GetBool(s, "isBCash", "False");
    BoosterManager::BCashTimer = s.GetFloat("BCashTimer", 0);
    // Only the three levels exist; the themes and the shop's panels are built for them.
    PrestigeManager::CurrentLevel = GetIntIn(s, "CurrentLevel", 0, 0, 2);
}

void GameManager::SaveAllVars() {
    SettingsStore& s = *world().platform().settings;
    SetBig(s, "Coins", Coins);
    SetBig(s, "CoinsPerClick", CoinsPerClick);
    SetBig(s, "UpgradeCPCPrice", UpgradeCPCPrice);
    SetBig(s, "WingCoinChance", WingCoinChance);
    SetBig(s, "UpgradeWingCoinChance", UpgradeWingCoinChance);
    SetBig(s, "CoinSpeedInPipe", CoinSpeedInPipe);
    SetBig(s, "CoinsMaxPerQ", CoinsMaxPerQ);
    s.SetString("Röhrentype", std::to_string(Röhrentype));
    SetBig(s, "MaxMiniGames", MaxMiniGames);
    SetBig(s, "MiniGameOnePrice", MiniGameOnePrice);
    SetBig(s, "MiniGameTwoPrice", MiniGameTwoPrice);
    SetBig(s, "MiniGameThreePrice", MiniGameThreePrice);
    SetBig(s, "MiniGameFourPrice", MiniGameFourPrice);
    SetBig(s, "MiniGameFivePrice", MiniGameFivePrice);
    SetBig(s, "MiniGameSixPrice", MiniGameSixPrice);
    SetBig(s, "TubeOnePrice", TubeOnePrice);
    SetBig(s, "TubeTwoPrice", TubeTwoPrice);
    SetBig(s, "TubeThreePrice", TubeThreePrice);
    SetBig(s, "TubeFourPrice", TubeFourPrice);
    SetBig(s, "TubeFivePrice", TubeFivePrice);
    SetBig(s, "TubeSixPrice", TubeSixPrice);
    SetBig(s, "TubeSevenPrice", TubeSevenPrice);
    SetBig(s, "CoinsAmmount", CoinsAmmount);
    s.SetString("OffDate", NewDate.ToIso8601());
    SetBool(s, "WasOFF", WasOffline);
    s.SetInt("HoursForCollection", HoursForCollection);
    s.SetFloat("TimeLeftOnWCMayhem", TimeLeftOnWCMayhem);
    SetBool(s, "MusicOn", MusicOn);
    SetBool(s, "SoundOn", SoundOn);
    SetBool(s, "isInstCash", BoosterManager::isInstCash);
    s.SetFloat("InstCashTimer", BoosterManager::InstCashTimer);
    SetBool(s, "isDblCash", BoosterManager::isDblCash);
    s.SetFloat("DblCashTimer", BoosterManager::DblCashTimer);
    SetBool(s, "isWCCash", BoosterManager::isWCCash);
    s.SetFloat("WCCashTimer", BoosterManager::WCCashTimer);
    SetBool(s, "isBCash", BoosterManager::isBCash);
    s.SetFloat("BCashTimer", BoosterManager::BCashTimer);
    s.SetInt("CurrentLevel", PrestigeManager::CurrentLevel);
}
