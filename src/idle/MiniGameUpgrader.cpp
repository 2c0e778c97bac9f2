/*
 * Hands this mini game to the scene's IdleSceneManager through two static fields, set before the
 * menu opens.
 */
#include "idle/MiniGameUpgrader.h"

#include "idle/IdleSceneManager.h"
#include "platform/World.h"

void MiniGameUpgrader::OpenMenu() {
    IdleSceneManager::MiniGameToUpgrade = Name;
    IdleSceneManager::currentUpgradeMiniGame = this;
    if (GameObject* o = world().Find("IdleSceneManager"))
        if (auto* sm = o->GetComponent<IdleSceneManager>()) sm->OpenMiniGameUpgrader();
}
