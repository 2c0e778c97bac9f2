// Placeholder builders of the four other scenes until their subsystems fill them in:
// each shows its title and a way back to the main scene.
#include "core/GameManager.h"
#include "scenes/SceneParts.h"
#include "scenes/Scenes.h"
#include "scenes/Theme.h"
#include "scenes/UiKit.h"

namespace {
void Placeholder(World& w, const std::string& title, const std::string& backName, int backTo) {
    GameObject* cam = BuildCamera(w);
    GameObject* canvas = ui::MakeCanvas(w, title + "Canvas");
    ui::Text(w, canvas, "Title", ui::At(540, 200, 900, 140), title, 96, CurrentTheme().accent);
    ui::MakeButton(w, canvas, backName, ui::At(540, 1700, 520, 160), "ui/btn_blue.svg",
                   [backTo] {
                       if (auto* gm = GameManager::ByName()) {
                           if (backTo == 0) gm->GotoGame(); else gm->GotoIdle();
                       }
                   },
                   "Back");
    BuildSceneExtras(w, cam, canvas);
}
}  // namespace

void BuildShopScene(World& w) { Placeholder(w, "Shop", "LeaveShop", 0); }
void BuildIdleScene(World& w) { Placeholder(w, "Idle", "LeaveIdle", 0); }
void BuildIdleShopScene(World& w) { Placeholder(w, "Mini Games", "LeaveShopIdle", 2); }
void BuildTubeShopScene(World& w) { Placeholder(w, "Tubes", "LeaveTubeShop", 2); }
