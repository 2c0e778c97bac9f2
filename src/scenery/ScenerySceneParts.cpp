// Placeholder scenery parts, migration and reset until that subsystem lands.
#include "core/GameManager.h"
#include "scenes/SceneParts.h"

void BuildScenery(World&, MainSceneRefs&) {}
void BuildResetDialog(World&, MainSceneRefs&) {}
void BuildSceneExtras(World&, GameObject*, GameObject*) {}
void GameManager::DetectOldGameData() {}
void GameManager::ResetAllGameData() {}
