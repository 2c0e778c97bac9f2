// The coins' class-level state: the catalogue and the definitions read at start-up. Not
// fields of the state record (the coin file holds them); a reset drops them.
#include "game/Subsystems.h"
#include "game/coins/CoinsManager.h"
#include "game/core/StateTable.h"

void subsystems::RegisterCoinsState() {
    GameState::Register(
        {.owner = "CoinsManager", .inJson = false, .resetOthers = [] { CoinsManager::ResetClassState(); }});
}
