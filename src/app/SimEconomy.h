#pragma once
// What the simulated player knows of the economy: the expected worth of a new coin,
// the coins a second that tapping, winged coins and the mini games bring, and every
// purchase on offer with its price and what it adds to the expected coins a second.
// Read from the live game state; nothing here changes it.
#include <string>
#include <vector>

#include "services/BigInt.h"

struct CoinBaseRuntime;

namespace sim {

/// How the simulated player plays, as far as income goes.
struct PlayStyle {
    double tapsPerSecond = 5;
    bool catchWings = true;
};

/// The scene a purchase is made in (build indexes of the scene table).
enum class Where { Shop = 1, IdleShop = 3, TubeShop = 4 };

struct Purchase {
    std::string button;  // the name of the button that buys it
    Where where = Where::Shop;
    BigInteger price = 0;
    double gain = 0;  // expected coins a second it adds (0: not useful)
    bool miniGameOrTube = false;
};

/// Chance that a new coin is of each kind, for a catalogue listed rarest first (the
/// draw walks the list from the rarest kind and falls back to the last one).
std::vector<double> DrawProbabilities(const std::vector<const CoinBaseRuntime*>& kinds);
/// The expected worth of one coin, before the coin multiplier.
double ExpectedWorth(const std::vector<const CoinBaseRuntime*>& kinds);

/// Income of the current state, in expected coins a second.
struct Income {
    double tapped = 0;  // taps and caught winged coins
    double idle = 0;    // the mini games' queue
    double Total() const { return tapped + idle; }
};
Income CurrentIncome(const PlayStyle& style);

/// Every purchase the current level offers now, useful or not.
std::vector<Purchase> Offers(const PlayStyle& style, size_t miniGamesOwned);

/// The kind and chance the current level's prestige asks for; empty name at the last level.
struct PrestigeGoal {
    std::string kind;
    int chance = 0;
    int panel = 0;
};
PrestigeGoal GoalOfLevel(int level);

}  // namespace sim
