#include "game/Subsystems.h"

#include "game/core/GameManager.h"

void InstallGameSubsystems() {
    // The order of the tables is the order the store is read and written in.
    GameManager::RegisterStateTable();
    subsystems::RegisterBoostersState();
    subsystems::RegisterShopState();
    subsystems::RegisterIdleState();
    subsystems::RegisterCoinsState();
    subsystems::RegisterOfflineState();
    subsystems::InstallCoinsSeams();
    subsystems::InstallBoostersSeams();
    subsystems::InstallOfflineSeams();
}
