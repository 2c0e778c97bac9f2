/*
 * Records the tile and its code in IdleSceneManager's static fields first, because the dialog
 * opened afterwards reads the code to choose its price.
 */
#include "game/idle/MiniGameUpgrader.h"

#include "engine/World.h"
#include "game/core/Names.h"
#include "game/idle/IdleSceneManager.h"

void MiniGameUpgrader::OpenMenu() {
    IdleSceneManager::MiniGameToUpgrade = Name;
    IdleSceneManager::currentUpgradeMiniGame = this;
    if (GameObject* o = world().Find(object::IdleSceneManager))
        if (auto* sm = o->GetComponent<IdleSceneManager>()) sm->OpenMiniGameUpgrader();
}
