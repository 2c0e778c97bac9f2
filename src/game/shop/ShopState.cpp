// The shop's state table: the level.
#include "game/Subsystems.h"
#include "game/core/StateTable.h"
#include "game/shop/PrestigeManager.h"

void subsystems::RegisterShopState() {
    GameState::Register({
        .owner = "PrestigeManager",
        .fields =
            {
                // Only the three levels exist; the themes and the shop's panels are built for them.
                {.name = "CurrentLevel",
                 .member = &PrestigeManager::CurrentLevel,
                 .initial = "0",
                 .codec = StateCodec::IntIn,
                 .key = "CurrentLevel",
                 .firstRun = "0",
                 .lo = 0,
                 .hi = 2},
            },
    });
}
