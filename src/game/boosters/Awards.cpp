// What a finished ad grants, by the placement the controller asked for, and the ad
// requests themselves: the boosters' seams of the controller.
#include <array>

#include "game/Subsystems.h"
#include "game/boosters/AdsManager.h"
#include "game/boosters/BoosterManager.h"
#include "game/core/GameManager.h"
#include "game/core/Names.h"
#include "services/Log.h"

namespace {
using G = GameManager;

struct Award {
    const char* placement;
    void (*startBooster)();  // the booster panel's countdown (none for the offline menu's ad)
    void (*grant)();
};

// The placements the game shows, and what each grants when its ad has finished.
constexpr std::array<Award, 6> kAwards{{
    {placement::OfflineMenu, nullptr, &G::GiveDoubleMoney},
    {placement::InstantCash, &BoosterManager::StartInstantCash, &G::GiveInstantCash},
    {placement::DoubleCoins, &BoosterManager::StartDoubleMoney, &G::DoubleLeMoney},
    {placement::EightHOffline, &BoosterManager::StartEightHOffline, &G::setEightHOffline},
    {placement::WingCoinMayhem, &BoosterManager::StartWingCoinMayhem, &G::StartWCMayhem},
    {placement::BestCoin, &BoosterManager::StartBestCoin, &G::StartBC},
}};

void ResolveAward(const std::string& placement) {
    GameManager* gm = G::Controller();
    Log::Info("Started: " + placement);
    if (!gm) return;
    const std::string shown = gm->AdShown;
    for (const Award& a : kAwards) {
        if (shown != a.placement) continue;
        if (a.startBooster) a.startBooster();
        a.grant();
        gm->postAdsCount();
        gm->AdShown = "";
        return;
    }
    gm->AdShown = "";
}
}  // namespace

void subsystems::InstallBoostersSeams() {
    G::seams.showAd = [](const std::string& placement) { AdsManager::ShowSpecificAd(placement); };
    G::seams.resolveAward = &ResolveAward;
}
