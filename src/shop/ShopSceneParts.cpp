// Placeholder theme parts until the shop subsystem lands.
#include "scenes/SceneParts.h"
#include "shop/BackGroundManager.h"
#include "shop/PrestigeManager.h"

// Each body is empty, so scene building and theme or prestige calls that land here link and return
// at once, leaving the world, the scene references and the save untouched.
void BuildBackgroundHolder(World&) {}
void WireTheme(World&, MainSceneRefs&) {}
void BackGroundManager::SetBackGround() {}
void BackGroundManager::GetAllBackGrounds() {}
void BackGroundManager::DisableAllBGS() {}
void BackGroundManager::SwitchPlainsTheme() {}
void BackGroundManager::SwitchCaveTheme() {}
void BackGroundManager::SwitchDesertTheme() {}
void PrestigeManager::PrestigeGameToNextLevel() {}
void PrestigeManager::DeleteOldData() {}
void PrestigeManager::PrestigeMultipliers(int, int, int) {}
