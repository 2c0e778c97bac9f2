#pragma once
// The scene table: five scenes by build index, each built in code by one function.
#include "engine/World.h"

/// Registers 0 "GamePlay", 1 "Shop", 2 "Idle", 3 "IdleShop" and 4 "TubeShop".
void RegisterScenes(World& w);

void BuildGamePlayScene(World& w);
void BuildShopScene(World& w);
void BuildIdleScene(World& w);
void BuildIdleShopScene(World& w);
void BuildTubeShopScene(World& w);

/// A camera object tagged "MainCamera" with the level's colour.
GameObject* BuildCamera(World& w);
