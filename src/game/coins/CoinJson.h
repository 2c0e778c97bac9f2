#pragma once

#include <nlohmann/json.hpp>

#include "services/nrbf/CoinFileFormat.h"

// Coin kinds are also shipped as JSON game data, with the same field names.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Coin, Name, Chance, Worth, BaseWorth, UpgradeWorth, UpgradeChance, CoinDesign)
