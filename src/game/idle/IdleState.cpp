// The idle mode's class-level fields: the upgrade the upgrader window is showing and the
// scroll position kept across the upgrade's scene reload. ScrollViewHandler saves its two
// at their own moments; here they are only reset. The state JSON does not show them.
#include "game/Subsystems.h"
#include "game/core/StateTable.h"
#include "game/idle/IdleSceneManager.h"
#include "game/idle/MiniGameUpgrader.h"
#include "game/idle/ScrollViewHandler.h"

void subsystems::RegisterIdleState() {
    GameState::Register({
        .owner = "IdleSceneManager",
        .fields =
            {
                {"MiniGameToUpgrade", &IdleSceneManager::MiniGameToUpgrade, ""},
                {"UpgradeMiniGamePrice", &IdleSceneManager::UpgradeMiniGamePrice, "0"},
            },
        .inJson = false,
        .resetOthers = [] { IdleSceneManager::currentUpgradeMiniGame = nullptr; },
    });
    GameState::Register({
        .owner = "ScrollViewHandler",
        .fields =
            {
                {"scrollHeight", &ScrollViewHandler::scrollHeight, "0"},
                {"didUpgrade", &ScrollViewHandler::didUpgrade, "false"},
            },
        .inJson = false,
    });
}
