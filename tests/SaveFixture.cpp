/*
 * Builds a complete level-2 save in memory and writes it to a folder through the game's own
 * settings store and commit code. The content is fixed apart from the coin kinds, which come from
 * the assets, so the same assets give the same save. WriteLevelTwoSave opens the store first and
 * then builds the commit on top of it.
 */
#include "SaveFixture.h"

#include <filesystem>
#include <random>

#include "services/Clock.h"
#include "services/SaveCommit.h"
#include "services/SettingsStore.h"

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    std::random_device rd;
    path_ = (fs::temp_directory_path() / ("tapvault-save-" + std::to_string(rd()) + std::to_string(rd()))).string();
    fs::create_directories(path_);
}

TempFolder::~TempFolder() {
    // The error_code overload reports a failed removal instead of throwing, since an exception
    // leaving a destructor would end the test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

savedoc::SaveContent LevelTwoSave(const std::string& assetsDir) {
    savedoc::SaveContent c;
    // Makes a number as text with the given count of digits: big(4) is "7333". The count must be
    // at least 1, or the conversion to size_t wraps.
    auto big = [](int digits) { return "7" + std::string(size_t(digits - 1), '3'); };
    c.prefs["Coins"] = big(75);
    c.prefs["CoinsPerClick"] = std::string("42");
    c.prefs["UpgradeCPCPrice"] = big(30);
    c.prefs["Röhrentype"] = std::string("7");
    c.prefs["MaxMiniGames"] = std::string("85");
    c.prefs["OffDate"] = std::string("2026-12-21T08:30:00");
    c.prefs["WasOFF"] = std::string("False");
    c.prefs["HoursForCollection"] = int32_t(8);
    c.prefs["TimeLeftOnWCMayhem"] = 12.5f;
    c.prefs["MusicOn"] = std::string("False");
    c.prefs["SoundOn"] = std::string("True");
    c.prefs["isDblCash"] = std::string("True");
    c.prefs["DblCashTimer"] = 63.25f;
    c.prefs["CurrentLevel"] = int32_t(2);
    c.prefs["StartsRequiered"] = int32_t(31);
    c.prefs["TubeSevenPrice"] = big(40);
    c.tables["device"]["musicVolume"] = 0.5f;
    c.tables["device"]["usageReports"] = int32_t(0);
    c.tables["statistics"]["taps"] = std::string("123456789012345678901234567890");
    c.tables["statistics"]["prestiges"] = int32_t(2);
    // The result is dereferenced unchecked, so assetsDir has to yield valid rules.
    savedoc::Rules rules = *savedoc::RulesFromAssets(assetsDir);
    SaveObjectCoin coins;
    // The test runs before the decrement, so the body sees size - 1 down to 0 and the unsigned
    // index does not wrap into it. The coins therefore enter the save in the reverse of the asset
    // order.
    for (size_t i = rules.coinNames.size(); i-- > 0;) {
        Coin k;
        k.Name = rules.coinNames[i];
        k.Chance = int32_t(i % 50);
        k.Worth = big(20 + int(i));
        k.BaseWorth = big(10 + int(i));
        k.UpgradeWorth = big(40 + int(i));
        k.UpgradeChance = big(30 + int(i));
        k.CoinDesign = int32_t(i);
        coins.CoinsData.push_back(k);
    }
    c.coins = coins;
    SaveObject roster;
    // Cycles through MiniGame1 to MiniGame6; the 85 entries match MaxMiniGames above.
    for (int i = 0; i < 85; ++i) roster.MiniGameName.push_back("MiniGame" + std::to_string(1 + i % 6));
    c.roster = roster;
    // The extra braces make "notifications" an array with one object. Its fireTicks and fire give
    // the same moment, so change them together.
    c.reminders = nlohmann::json{{"nextId", 3},
                                 {"notifications",
                                  {{{"id", 2},
                                    {"channel", "default_channel"},
                                    {"title", "Your offline Cash is wating!"},
                                    {"text", "Hey Come Play again we havent seen you in a while!"},
                                    {"smallIcon", "app_icon_small"},
                                    {"largeIcon", "app_icon_large"},
                                    {"fireTicks", DateTime::FromCivil(2026, 12, 25, 9, 0, 0).ticks},
                                    {"fire", "2026-12-25T09:00:00"},
                                    {"shown", false}}}}};
    return c;
}

void WriteLevelTwoSave(const std::string& dir, const std::string& assetsDir) {
    SettingsStore prefs("prefs");
    prefs.Open(dir + "/" + savedoc::kSettingsFile);
    SaveCommit saves(dir, &prefs);
    (void)savedoc::Apply(LevelTwoSave(assetsDir), prefs, saves);
}
