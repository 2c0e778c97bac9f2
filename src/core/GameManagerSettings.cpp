// Loading and saving the game state in the settings store.
#include <cctype>

#include "boosters/BoosterManager.h"
#include "core/GameManager.h"
#include "core/SettingsCodec.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "shop/PrestigeManager.h"

namespace settings_codec {

// The default must itself be a whole number, because it is parsed again and dereferenced without a
// check when the stored text does not parse. Nothing is written back here, so the stored text
// stays until the next save.
BigInteger GetBig(SettingsStore& s, const std::string& key, const char* def) {
    std::string text = s.GetString(key, def);
    if (auto v = bigint::Parse(text)) return *v;
    Log::Warning("Setting \"" + key + "\" holds \"" + text + "\", which is not a whole number; using " + def);
    return *bigint::Parse(def);
}

void SetBig(SettingsStore& s, const std::string& key, const BigInteger& v) { s.SetString(key, bigint::ToText(v)); }

// Case does not matter in the stored text, so "TRUE" and "true" both load as true. The default is
// compared exactly: in the fallback only the spelling "True" gives true, so callers pass "True" or
// "False".
bool GetBool(SettingsStore& s, const std::string& key, const char* def) {
    std::string text = s.GetString(key, def);
    std::string lower;
    // std::tolower is only defined for unsigned char values and EOF; the cast keeps bytes above
    // 127 from arriving as negative numbers.
    for (char c : text) lower.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    if (lower == "true") return true;
    if (lower == "false") return false;
    Log::Warning("Setting \"" + key + "\" holds \"" + text + "\", which is neither True nor False; using " + def);
    return std::string(def) == "True";
}

void SetBool(SettingsStore& s, const std::string& key, bool v) { s.SetString(key, v ? "True" : "False"); }

// The text is parsed as a big integer first, so the range can be tested before anything is
// narrowed. With 2147483648 stored, parsing succeeds but the value is one above INT32_MAX, so the
// default is used instead of a wrapped number.
int32_t GetIntText(SettingsStore& s, const std::string& key, const char* def) {
    std::string text = s.GetString(key, def);
    auto v = bigint::Parse(text);
    if (v && *v >= INT32_MIN && *v <= INT32_MAX) return v->convert_to<int32_t>();
    Log::Warning("Setting \"" + key + "\" holds \"" + text + "\", which is not a 32-bit whole number; using " + def);
    // The default skips the range test above, so it must be a number that fits int32_t.
    return int32_t(std::stol(def));
}

DateTime GetDate(SettingsStore& s, const std::string& key, DateTime now) {
    // A missing key is normal on a first run and gives the current time without a warning; only
    // text that is present but unreadable is logged.
    if (!s.HasKey(key)) return now;
    std::string text = s.GetString(key, "");
    if (auto d = DateTime::ParseRegionalText(text)) return *d;
    Log::Warning("Setting \"" + key + "\" holds \"" + text + "\", a date in another format; using the current time");
    return now;
}

}  // namespace settings_codec

using namespace settings_codec;

// Fills the game state from the store, each value with its first-run default. Keys and formats
// must match SaveAllVars line for line: a key spelled differently there would quietly load the
// default here. The platform must have a settings store, as the pointer is dereferenced straight
// away.
void GameManager::GetAllVars() {
    SettingsStore& s = *world().platform().settings;
    Coins = GetBig(s, "Coins", "0");
    CoinsPerClick = GetBig(s, "CoinsPerClick", "1");
    UpgradeCPCPrice = GetBig(s, "UpgradeCPCPrice", "50000");
    WingCoinChance = GetBig(s, "WingCoinChance", "0");
    UpgradeWingCoinChance = GetBig(s, "UpgradeWingCoinChance", "10000");
    CoinSpeedInPipe = GetBig(s, "CoinSpeedInPipe", "3");
    CoinsMaxPerQ = GetBig(s, "CoinsMaxPerQ", "100");
    // Kept as decimal text rather than through SetInt, so it is read with GetIntText; SaveAllVars
    // writes it with std::to_string to match.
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
    // This default, about 8.8e19, is already beyond an unsigned 64-bit integer (about 1.8e19),
    // which is why prices are passed as text and held as BigInteger.
    TubeSevenPrice = GetBig(s, "TubeSevenPrice", "87629900000000000000");
    CoinsAmmount = GetBig(s, "CoinsAmmount", "1");
    // The key differs from the field: the date that SaveAllVars stored from NewDate comes back as
    // OldDate. Without a stored date both ends of the time away start at the present.
    OldDate = GetDate(s, "OffDate", world().platform().clock->Now());
    WasOffline = GetBool(s, "WasOFF", "False");
    HoursForCollection = s.GetInt("HoursForCollection", 4);
    TimeLeftOnWCMayhem = s.GetFloat("TimeLeftOnWCMayhem", 0);
    MusicOn = GetBool(s, "MusicOn", "True");
    SoundOn = GetBool(s, "SoundOn", "True");
    // The booster flags and timers are static members, as is the prestige level below, so loading
    // overwrites values shared by the whole program and not just this object's fields.
    BoosterManager::isInstCash = GetBool(s, "isInstCash", "False");
    BoosterManager::InstCashTimer = s.GetFloat("InstCashTimer", 0);
    BoosterManager::isDblCash = GetBool(s, "isDblCash", "False");
    BoosterManager::DblCashTimer = s.GetFloat("DblCashTimer", 0);
    BoosterManager::isWCCash = GetBool(s, "isWCCash", "False");
    BoosterManager::WCCashTimer = s.GetFloat("WCCashTimer", 0);
    BoosterManager::isBCash = GetBool(s, "isBCash", "False");
    BoosterManager::BCashTimer = s.GetFloat("BCashTimer", 0);
    PrestigeManager::CurrentLevel = s.GetInt("CurrentLevel", 0);
}

// The counterpart of GetAllVars: a new saved field needs a line in both, with the same key and
// matching Get and Set helpers. Without the line here, its changes would be gone at the next load.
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
    // Writes NewDate, not OldDate, so NewDate has to hold the wanted moment before this runs; the
    // next GetAllVars reads it as OldDate.
    s.SetString("OffDate", NewDate.ToRegionalText());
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
