#pragma once
// The run-time form of one coin kind. Entries are shared by reference between the
// catalogue, coins in flight, the shop's buttons and the best-coin booster; they are
// always created through std::make_shared, so a holder of a raw entry pointer can
// take shared ownership of it (see CoinKindRef).
#include <memory>
#include <string>

#include "services/BigInt.h"

struct CoinBaseRuntime : std::enable_shared_from_this<CoinBaseRuntime> {
    std::string Name;
    BigInteger Worth = 0;
    BigInteger BaseWorth = 0;
    int32_t Chance = 0;
    BigInteger UpgradeWorth = 0;
    BigInteger UpgradeChance = 0;
    std::string CoinDesign;  // picture (sprite path); -1 index when not among Sprites
};
