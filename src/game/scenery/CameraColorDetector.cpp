/*
 * Copies one colour, picked by the prestige level, from the game controller's theme list to this
 * scene's camera, once at start.
 */
#include "game/scenery/CameraColorDetector.h"

#include "engine/World.h"
#include "game/core/Names.h"
#include "game/shop/BackGroundManager.h"
#include "game/shop/PrestigeManager.h"

void CameraColorDetector::Start() {
    const int level = PrestigeManager::CurrentLevel;
    if (level < 0 || level > 2) return;  // other levels keep the colour the scene set
    Camera* cam = Me.get();
    GameObject* controller = world().FindWithTag(tag::GameController);
    auto* themes = controller ? controller->GetComponent<BackGroundManager>() : nullptr;
    // With two colours in the list, level 2 stops here and the scene's own colour stays.
    if (!cam || !themes || size_t(level) >= themes->BackgroundColors.size()) return;
    cam->backgroundColor = themes->BackgroundColors[size_t(level)];
}
