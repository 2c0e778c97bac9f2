#include "app/SimEconomy.h"

#include <algorithm>

#include "game/coins/CoinBaseRuntime.h"
#include "game/coins/CoinsManager.h"
#include "game/core/GameManager.h"
#include "game/idle/IdleManager.h"
#include "game/shop/PrestigeManager.h"
#include "game/shop/ShopManager.h"

namespace sim {
namespace {

// The catalogue as the draw sees it: rarest first.
std::vector<const CoinBaseRuntime*> Catalogue() {
    std::vector<const CoinBaseRuntime*> out;
    if (CoinsManager::AllCoins)
        for (const auto& e : *CoinsManager::AllCoins) out.push_back(e.get());
    return out;
}

double D(const BigInteger& v) { return bigint::ToDouble(v); }

// How many of the shop's kinds (asset order) the level shows.
size_t KindsOnLevel(int level) { return level >= 2 ? 26 : level == 1 ? 21 : 16; }

struct MiniGameOffer {
    const char* button;
    const char* kind;
    BigInteger* price;
    int level;  // the first level whose shop shows it
};

struct TubeOffer {
    const char* button;
    BigInteger* price;
    int slots;  // mini game places it adds
    int level;
};

}  // namespace

namespace {
// Chance (percent) and worth of each kind, rarest first, read once: a worth is a big
// number, and its conversion is the dear part of planning.
struct Odds {
    std::vector<double> chance, worth;
};

Odds OddsOf(const std::vector<const CoinBaseRuntime*>& kinds) {
    Odds o;
    o.chance.reserve(kinds.size());
    o.worth.reserve(kinds.size());
    for (const CoinBaseRuntime* k : kinds) {
        o.chance.push_back(double(k->Chance));
        o.worth.push_back(D(k->Worth));
    }
    return o;
}

std::vector<double> Probabilities(const std::vector<double>& chance) {
    std::vector<double> p(chance.size(), 0);
    double reach = 1;  // chance that the draw gets this far down the list
    for (size_t i = 0; i < chance.size(); ++i) {
        // Range(0, 100) < Chance: Chance of the hundred outcomes pick the kind.
        const double pick = std::clamp(chance[i], 0.0, 100.0) / 100;
        p[i] = reach * pick;
        reach *= 1 - pick;
    }
    if (!p.empty()) p.back() += reach;  // the fallback kind
    return p;
}

double Expected(const std::vector<double>& chance, const std::vector<double>& worth) {
    const std::vector<double> p = Probabilities(chance);
    double e = 0;
    for (size_t i = 0; i < worth.size(); ++i) e += p[i] * worth[i];
    return e;
}
}  // namespace

std::vector<double> DrawProbabilities(const std::vector<const CoinBaseRuntime*>& kinds) {
    return Probabilities(OddsOf(kinds).chance);
}

double ExpectedWorth(const std::vector<const CoinBaseRuntime*>& kinds) {
    const Odds o = OddsOf(kinds);
    return Expected(o.chance, o.worth);
}

namespace {
// Coins a second (before their worth) from taps and winged coins; a winged coin is worth
// a hundred coins and one is sent with WingCoinChance percent each second.
double TappedCoinsPerSecond(const PlayStyle& style) {
    double coins = style.tapsPerSecond * D(GameManager::CoinsPerClick);
    if (style.catchWings) coins += D(GameManager::WingCoinChance) / 100 * 100;
    return coins;
}
}  // namespace

Income CurrentIncome(const PlayStyle& style) {
    const double worth = ExpectedWorth(Catalogue()) * D(GameManager::CoinsAmmount);
    return {TappedCoinsPerSecond(style) * worth, D(GameManager::CoinsPerSecond) * worth};
}

PrestigeGoal GoalOfLevel(int level) {
    if (level == 0) return {"Galaxy", 2, 0};
    if (level == 1) return {"Lapis", 4, 1};
    return {};
}

std::vector<Purchase> Offers(const PlayStyle& style, size_t miniGamesOwned) {
    using G = GameManager;
    std::vector<Purchase> out;
    const std::vector<const CoinBaseRuntime*> kinds = Catalogue();
    Odds odds = OddsOf(kinds);
    const double multiplier = D(G::CoinsAmmount);
    const double worth = Expected(odds.chance, odds.worth) * multiplier;
    const double coinsPerSecond = TappedCoinsPerSecond(style) + D(G::CoinsPerSecond);
    const std::vector<double> p = Probabilities(odds.chance);
    const int level = PrestigeManager::CurrentLevel;

    const auto& names = ShopManager::KindsInShopOrder();
    for (size_t row = 0; row < KindsOnLevel(level) && row < names.size(); ++row) {
        auto it =
            std::find_if(kinds.begin(), kinds.end(), [&](const CoinBaseRuntime* k) { return k->Name == names[row]; });
        if (it == kinds.end()) continue;
        const size_t at = size_t(it - kinds.begin());
        const CoinBaseRuntime* kind = kinds[at];
        out.push_back({"CallUpgrade." + std::to_string(ShopManager::WorthCodeOf(row)), Where::Shop, kind->UpgradeWorth,
                       p[at] * D(kind->BaseWorth) * multiplier * coinsPerSecond, false});
        if (row == 0 || kind->Chance >= 100) continue;
        // The chance upgrade: the expected worth with this kind's chance 2 higher.
        const double before = odds.chance[at];
        odds.chance[at] = double(kind->Chance + 2);
        const double raised = Expected(odds.chance, odds.worth) * multiplier;
        odds.chance[at] = before;
        out.push_back({"CallUpgrade." + std::to_string(ShopManager::ChanceCodeOf(row)), Where::Shop,
                       kind->UpgradeChance, std::max(0.0, (raised - worth) * coinsPerSecond), false});
    }
    out.push_back({"BuyCPC", Where::Shop, G::UpgradeCPCPrice, style.tapsPerSecond * worth, false});
    if (G::WingCoinChance < 100)
        out.push_back({"BuyWCC", Where::Shop, G::UpgradeWingCoinChance, style.catchWings ? 4 * worth : 0, false});

    const MiniGameOffer miniGames[] = {{"BuyMiniGameOne", "MiniGame1", &G::MiniGameOnePrice, 0},
                                       {"BuyMiniGameTwo", "MiniGame2", &G::MiniGameTwoPrice, 0},
                                       {"BuyMiniGameThree", "MiniGame3", &G::MiniGameThreePrice, 0},
                                       {"BuyMiniGameFour", "MiniGame4", &G::MiniGameFourPrice, 0},
                                       {"BuyMiniGameFive", "MiniGame5", &G::MiniGameFivePrice, 1},
                                       {"BuyMiniGameSix", "MiniGame6", &G::MiniGameSixPrice, 2}};
    const bool slotFree = G::MaxMiniGames > miniGamesOwned;
    double bestMiniGame = 0;
    for (const auto& m : miniGames) {
        if (m.level > level) continue;
        const double gain = IdleManager::ProductionOf(m.kind) * worth;
        bestMiniGame = std::max(bestMiniGame, gain);
        out.push_back({m.button, Where::IdleShop, *m.price, slotFree ? gain : 0, true});
    }
    // A tube adds places for mini games: worth as much as the best mini game once every place is taken.
    const TubeOffer tubes[] = {{"BuyTubeOne", &G::TubeOnePrice, 5, 0},     {"BuyTubeTwo", &G::TubeTwoPrice, 5, 0},
                               {"BuyTubeThree", &G::TubeThreePrice, 7, 0}, {"BuyTubeFour", &G::TubeFourPrice, 10, 0},
                               {"BuyTubeFive", &G::TubeFivePrice, 30, 0},  {"BuyTubeSix", &G::TubeSixPrice, 15, 1},
                               {"BuyTubeSeven", &G::TubeSevenPrice, 10, 2}};
    const int next = G::Röhrentype;  // the tube that can be bought next, counted from 1
    if (next >= 1 && next <= 7 && tubes[next - 1].level <= level)
        out.push_back(
            {tubes[next - 1].button, Where::TubeShop, *tubes[next - 1].price, slotFree ? 0 : bestMiniGame, true});
    return out;
}

}  // namespace sim
