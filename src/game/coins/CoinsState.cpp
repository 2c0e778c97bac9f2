// The coins' class-level state: the controller's best-coin booster kind, and the
// catalogue and the definitions read at start-up (the coin file holds those; a reset
// drops them).
#include "game/Subsystems.h"
#include "game/coins/CoinKindRef.h"
#include "game/coins/CoinsManager.h"
#include "game/core/GameManager.h"
#include "game/core/StateTable.h"

CoinKindRef GameManager::BestCoin;

void subsystems::RegisterCoinsState() {
    using G = GameManager;
    GameState::Register({
        .owner = "CoinsManager",
        .fields =
            {
                {"BestCoin", CustomStateField{.reset = [] { G::BestCoin = nullptr; },
                                              .toJson =
                                                  [] {
                                                      return G::BestCoin ? nlohmann::json(G::BestCoin->Name)
                                                                         : nlohmann::json(nullptr);
                                                  }}},
            },
        .resetOthers = [] { CoinsManager::ResetClassState(); },
    });
}
