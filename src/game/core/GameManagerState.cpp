// The controller's state table: every class-level field of GameManager, in the order the
// store is read and written.
#include "game/core/GameManager.h"
#include "game/core/NumberFormat.h"
#include "game/core/StateTable.h"
#include "game/core/Statistics.h"

namespace {
using G = GameManager;
using C = StateCodec;
using Use = StateField::Use;

// Each stored row carries two starting texts: the initial value for a reset in memory and the
// first-run value for a key the store lacks. CoinsPerClick, for example, has 0 and 1. The last
// rows give no codec or key, so a value there lasts only as long as the process. A key or codec
// must match any code that writes the row directly: setEightHOffline() uses SetInt on
// HoursForCollection, which is why that row is Int while Röhrentype is IntText. Changing a key
// makes existing saves read as first-run for that row.
StateTable ControllerTable() {
    return {
        .owner = "GameManager",
        .fields =
            {
                // name                  member                    initial   codec       key                      first
                // run
                {"Coins", &G::Coins, "0", C::BigText, "Coins", "0"},
                {"CoinsPerClick", &G::CoinsPerClick, "0", C::BigText, "CoinsPerClick", "1"},
                {"UpgradeCPCPrice", &G::UpgradeCPCPrice, "0", C::BigText, "UpgradeCPCPrice", "50000"},
                {"WingCoinChance", &G::WingCoinChance, "0", C::BigText, "WingCoinChance", "0"},
                {"UpgradeWingCoinChance", &G::UpgradeWingCoinChance, "0", C::BigText, "UpgradeWingCoinChance", "10000"},
                {"CoinSpeedInPipe", &G::CoinSpeedInPipe, "0", C::BigText, "CoinSpeedInPipe", "3"},
                {"CoinsMaxPerQ", &G::CoinsMaxPerQ, "0", C::BigText, "CoinsMaxPerQ", "100"},
                {"Röhrentype", &G::Röhrentype, "0", C::IntText, "Röhrentype", "1"},
                {"MaxMiniGames", &G::MaxMiniGames, "0", C::BigText, "MaxMiniGames", "3"},
                {"MiniGameOnePrice", &G::MiniGameOnePrice, "0", C::BigText, "MiniGameOnePrice", "75000"},
                {"MiniGameTwoPrice", &G::MiniGameTwoPrice, "0", C::BigText, "MiniGameTwoPrice", "2500000"},
                {"MiniGameThreePrice", &G::MiniGameThreePrice, "0", C::BigText, "MiniGameThreePrice", "35000000"},
                {"MiniGameFourPrice", &G::MiniGameFourPrice, "0", C::BigText, "MiniGameFourPrice", "1500000000"},
                {"MiniGameFivePrice", &G::MiniGameFivePrice, "0", C::BigText, "MiniGameFivePrice", "95000000000"},
                {"MiniGameSixPrice", &G::MiniGameSixPrice, "0", C::BigText, "MiniGameSixPrice", "7500000000000"},
                {"TubeOnePrice", &G::TubeOnePrice, "0", C::BigText, "TubeOnePrice", "350000"},
                {"TubeTwoPrice", &G::TubeTwoPrice, "0", C::BigText, "TubeTwoPrice", "5250000"},
                {"TubeThreePrice", &G::TubeThreePrice, "0", C::BigText, "TubeThreePrice", "1000000000"},
                {"TubeFourPrice", &G::TubeFourPrice, "0", C::BigText, "TubeFourPrice", "15500000000000"},
                {"TubeFivePrice", &G::TubeFivePrice, "0", C::BigText, "TubeFivePrice", "29900000000000000"},
                {"TubeSixPrice", &G::TubeSixPrice, "0", C::BigText, "TubeSixPrice", "659900000000000000"},
                {"TubeSevenPrice", &G::TubeSevenPrice, "0", C::BigText, "TubeSevenPrice", "87629900000000000000"},
                {"CoinsAmmount", &G::CoinsAmmount, "0", C::BigText, "CoinsAmmount", "1"},
                // The stored date is the last save's time: read into OldDate, written from NewDate.
                {"OldDate", &G::OldDate, "", C::Date, "OffDate", nullptr, Use::LoadOnly},
                {"NewDate", &G::NewDate, "", C::Date, "OffDate", nullptr, Use::SaveOnly},
                {"WasOffline", &G::WasOffline, "false", C::BoolText, "WasOFF", "False"},
                {"HoursForCollection", &G::HoursForCollection, "0", C::Int, "HoursForCollection", "4"},
                {"TimeLeftOnWCMayhem", &G::TimeLeftOnWCMayhem, "0", C::Float, "TimeLeftOnWCMayhem", "0"},
                {"MusicOn", &G::MusicOn, "false", C::BoolText, "MusicOn", "True"},
                {"SoundOn", &G::SoundOn, "false", C::BoolText, "SoundOn", "True"},
                // Kept in memory only (the rating countdown is saved at its own moments).
                {"CPS", &G::CPS, "0"},
                {"timeLeft", &G::timeLeft, "1"},
                {"WCMayhemTime", &G::WCMayhemTime, "0"},
                {"TimeLeftOnBC", &G::TimeLeftOnBC, "0"},
                {"isBestCoin", &G::isBestCoin, "false"},
                {"WasOfflineWithAd", &G::WasOfflineWithAd, "false"},
                {"MoneytoAdd", &G::MoneytoAdd, "0"},
                {"StartsRequiered", &G::StartsRequiered, "0"},
                {"CoinsPerSecond", &G::CoinsPerSecond, "0"},
                {"CoinsInQ", &G::CoinsInQ, "0"},
                {"CoinsPerCycle", &G::CoinsPerCycle, "10"},
                {"QTime", &G::QTime, "0"},
                {"UpgradeMiniGameOne", &G::UpgradeMiniGameOne, "12500000"},
                {"UpgradeMiniGameTwo", &G::UpgradeMiniGameTwo, "175000000"},
                {"UpgradeMiniGameThree", &G::UpgradeMiniGameThree, "7500000000"},
                {"UpgradeMiniGameFour", &G::UpgradeMiniGameFour, "950000000000"},
                {"UpgradeMiniGameFive", &G::UpgradeMiniGameFive, "75000000000000"},
            },
        .resetOthers =
            [] {
                // What is reset from here on has no row in the fields above, so walking the rows
                // would miss it. New class-level state without a row needs its own call here.
                G::ResetLoadFlags();
                G::ResetTimedSave();
                // The notation is a variable inside NumberFormat.cpp, not a member of GameManager,
                // so no member pointer can name it and it is put back through its setter.
                SetNotation(Notation::Suffixes);  // the amounts' notation (this machine's choice)
            },
    };
}
}  // namespace

// Builds the table afresh and registers it under the same owner name at every call. Loading,
// saving and resetting each call this first, so none of them depends on another having run before;
// the repeated calls are expected.
void GameManager::RegisterStateTable() { GameState::Register(ControllerTable()); }

// Puts the class-level state in memory back to its initial values. ResetAll is given no store,
// unlike LoadAll and SaveAll, so this is not the way to erase a save: ResetAllGameData() does that
// and then reloads the scene.
void GameManager::ResetClassState() {
    // Must come before ResetAll, or a reset made before the first load or save would not know the
    // controller's rows.
    RegisterStateTable();
    GameState::ResetAll();
    // Recorded statistics are held outside the controller's table, so they are dropped separately.
    Statistics::DiscardRecorded();
}
