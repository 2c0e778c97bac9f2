// The level themes' scene data: the background holder and the wiring of the main
// controller's theme manager to the main scene's camera, block, topper and buttons.
#include "engine/UI.h"
#include "game/core/Names.h"
#include "game/shop/BackGroundBase.h"
#include "game/shop/BackGroundManager.h"
#include "scenes/SceneParts.h"

namespace {
// Creates a tagged holder with one background sprite per level theme, and fills the theme manager
// on the controller with its renderers, colours and picture paths. The order plains, cave, desert
// is shared by the colour list and the path lists in WireTheme, so a new theme must take the same
// place in each.
const char* const kThemes[3] = {"plains", "cave", "desert"};
}  // namespace

void BuildBackgroundHolder(World& w) {
    GameObject* holder = w.CreateObject("BackGrounds");
    holder->tag = tag::Backgrounds;
    holder->AddComponent<BackGroundBase>();
    for (const char* theme : kThemes) {
        GameObject* set = w.CreateObject(std::string("BackGround.") + theme, holder);
        auto* sr = set->AddComponent<SpriteRenderer>();
        sr->sprite = std::string("bg/") + theme + ".svg";
        // The width follows the 1080 x 1920 canvas: 10 * 1080 / 1920 = 5.625.
        sr->size = {5.625f, 10.0f};  // the whole field at the camera's half-height of 5
        sr->sortingOrder = -100;
    }
}

void WireTheme(World& w, MainSceneRefs& refs) {
    auto* m = refs.controller ? refs.controller->GetComponent<BackGroundManager>() : nullptr;
    if (!m) return;
    if (refs.camera) m->MainCam = refs.camera->GetComponent<Camera>();
    // A missing object yields a null renderer, so a partly built scene still gets wired.
    auto spriteOf = [](GameObject* o) -> SpriteRenderer* { return o ? o->GetComponent<SpriteRenderer>() : nullptr; };
    m->ButtonSeetings = spriteOf(refs.buttonSettings);
    m->ButtonBooster = spriteOf(refs.buttonBoost);
    m->ButtonIdle = spriteOf(refs.buttonIdle);
    m->ButtonShop = spriteOf(refs.buttonShop);
    m->TopperObj = refs.topper;
    m->Tapvault = spriteOf(w.FindIncludingInactive(object::Block));
    m->BackgroundColors = {Color::Hex(0x7ec8f0), Color::Hex(0x2b2540), Color::Hex(0xf39c4a)};
    // Cleared first, because the loop appends and a second call would otherwise double the lists.
    m->Buttons.clear();
    m->Tapvaults.clear();
    m->Topper.clear();
    for (const char* theme : kThemes) {
        const std::string t = theme;
        // Flat list, four per theme: the cave's idle picture is entry 1 * 4 + 2 = 6.
        for (const char* b : {"settings", "booster", "idle", "shop"})
            m->Buttons.push_back("buttons/" + t + "/" + b + ".svg");
        m->Tapvaults.push_back("block/" + t + ".svg");
        m->Topper.push_back("topper/" + t + ".svg");
    }
}
