// The offline menu's class-level link, dropped by a reset.
#include "game/Subsystems.h"
#include "game/core/StateTable.h"
#include "game/offline/OfflineManager.h"

void subsystems::RegisterOfflineState() {
    GameState::Register(
        {.owner = "OfflineManager", .inJson = false, .resetOthers = [] { OfflineManager::instance = nullptr; }});
}
