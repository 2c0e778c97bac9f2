// Scene data of the scenery: clouds, the glow behind the block, the canvas that follows
// each scene's camera, the other scenes' camera colour, and the reset question in the
// settings menu.
#include <algorithm>

#include "game/core/GameManager.h"
#include "game/core/Names.h"
#include "game/scenery/CamareDetector.h"
#include "game/scenery/CameraColorDetector.h"
#include "game/scenery/CloudGenerator.h"
#include "game/scenery/Clouds.h"
#include "game/scenery/Glowrotor.h"
#include "scenes/SceneParts.h"
#include "scenes/Theme.h"
#include "scenes/UiKit.h"

namespace {

// Clouds sit behind the block and the menus but in front of the background sets.
constexpr int kCloudSortingOrder = -50;
constexpr int kGlowSortingOrder = -10;

GameObject* MakeCloud(World& w) {
    GameObject* c = w.CreateObject("Cloud");
    c->tag = tag::Cloud;
    auto* sr = c->AddComponent<SpriteRenderer>();
    sr->sprite = "fx/cloud.svg";
    sr->size = {2.0f, 1.0f};
    sr->sortingOrder = kCloudSortingOrder;
    sr->color = Color(1, 1, 1, 0.92f);
    c->AddComponent<Clouds>();
    return c;
}

void BuildCloudGenerator(World& w) {
    GameObject* gen = w.CreateObject("CloudGenerator");
    gen->tag = tag::CloudGenerator;
    gen->AddComponent<CloudGenerator>()->cloud = MakeCloud;
}

void BuildGlow(World& w) {
    GameObject* glow = w.CreateObject("Glow");
    auto* sr = glow->AddComponent<SpriteRenderer>();
    sr->sprite = "fx/glow.svg";
    sr->size = {4.0f, 4.0f};
    sr->sortingOrder = kGlowSortingOrder;
    // Centred on the block and just below it in drawing order, wherever the play field
    // put it.
    if (GameObject* block = w.Find(object::Block)) {
        Vec3 p = block->Position();
        glow->localPosition = {p.x, p.y, 0};
        if (auto* blockSprite = block->GetComponent<SpriteRenderer>())
            sr->sortingOrder = std::min(kGlowSortingOrder, blockSprite->sortingOrder - 1);
    }
    glow->AddComponent<Glowrotor>()->rotspeed = 25;
}

// The canvas that lives across scenes and follows each scene's camera. It is built on
// the first load of the main scene only; later loads find it still there.
void BuildPersistentCanvas(World& w) {
    if (w.Find("PersistentCanvas")) return;
    GameObject* canvas = ui::MakeCanvas(w, "PersistentCanvas", 90);
    w.DontDestroyOnLoad(canvas);
    canvas->AddComponent<CamareDetector>()->Canv = canvas->GetComponent<Canvas>();
}

}  // namespace

void BuildScenery(World& w, MainSceneRefs&) {
    BuildCloudGenerator(w);
    BuildGlow(w);
    BuildPersistentCanvas(w);
}

void BuildResetDialog(World& w, MainSceneRefs& refs) {
    GameObject* window = refs.settingsPanel;
    GameManager* gm = refs.gm;
    if (!window || !gm) return;
    const ThemeColors& t = CurrentTheme();

    // The question hangs under the settings menu's backdrop, so closing the menu (also
    // with the back key) takes it along.
    GameObject* menu = window->Parent() ? window->Parent() : window;
    GameObject* box = nullptr;
    GameObject* dialog = ui::Dialog(w, menu, "ResetDialog", {820, 620}, t.panel, &box);
    ui::Text(w, box, "Question", ui::At(410, 130, 740, 120), "Reset all progress?",
             {.fontSize = 72, .color = t.accent});
    ui::Text(w, box, "Warning", ui::At(410, 250, 740, 70), "Coins, upgrades, mini games",
             {.fontSize = 50, .color = t.text});
    ui::Text(w, box, "Warning2", ui::At(410, 320, 740, 70), "and levels all start over.",
             {.fontSize = 50, .color = t.text});
    ui::MakeButton(w, box, "ResetAllGameData", ui::At(220, 480, 340, 150), "ui/btn_red.svg",
                   [gm] { gm->ResetAllGameData(); }, {.caption = "Reset"});
    ui::MakeButton(w, box, "CancelReset", ui::At(600, 480, 340, 150), "ui/btn_green.svg",
                   [dialog = Ref<GameObject>(dialog)] {
                       if (auto* d = dialog.get()) d->SetActive(false);
                   },
                   {.caption = "Cancel"});
    dialog->SetActive(false);

    ui::MakeButton(w, window, "AskReset", ui::At(450, 1150, 760, 150), "ui/btn_red.svg",
                   [dialog = Ref<GameObject>(dialog)] {
                       if (auto* d = dialog.get()) d->SetActive(true);
                   },
                   {.caption = "Reset game"});

    // Opening the settings menu always shows the menu itself, never a leftover question.
    if (refs.buttonSettings)
        if (auto* open = refs.buttonSettings->GetComponent<Button>())
            open->AddListener([dialog = Ref<GameObject>(dialog)] {
                if (auto* d = dialog.get()) d->SetActive(false);
            });
}

void BuildSceneExtras(World& w, GameObject* camera, GameObject* canvas) {
    if (camera) {
        auto* colour = camera->AddComponent<CameraColorDetector>();
        colour->Me = camera->GetComponent<Camera>();
    }
    if (canvas && camera)
        if (auto* c = canvas->GetComponent<Canvas>()) c->worldCamera = camera;
    // Clouds drift over the idle mode's sky too; the shops are all menus.
    if (w.ActiveSceneName() == "Idle") BuildCloudGenerator(w);
}
