// The main screen's cues: a badge on the shop and idle buttons while something there
// is affordable, chips of the running boosters under the coins per second, a hint to
// tap the block until the first tap, and the floating amounts layer.
#include "game/core/GainFloats.h"
#include "game/shop/MainScreenCues.h"
#include "scenes/SceneParts.h"
#include "scenes/Theme.h"
#include "scenes/UiKit.h"

namespace {

// A badge at the top-right corner of a world-space menu button; it moves with it.
GameObject* Badge(World& w, GameObject* button, const std::string& name) {
    if (!button) return nullptr;
    GameObject* b = w.CreateObject(name, button);
    b->localPosition = {0.45f, 0.45f, 0};
    auto* sr = b->AddComponent<SpriteRenderer>();
    sr->sprite = "ui/badge_affordable.svg";
    sr->size = {0.42f, 0.42f};
    sr->sortingOrder = 21;
    b->SetActive(false);
    return b;
}

void BuildGainFloats(World& w) {
    if (w.FindWithTag(GainFloats::kTag)) return;  // kept from an earlier load
    GameObject* layer = ui::MakeCanvas(w, "GainFloatLayer", 900);
    layer->tag = GainFloats::kTag;
    layer->AddComponent<GainFloats>();
    w.DontDestroyOnLoad(layer);
}

}  // namespace

void BuildMainScreenCues(World& w, MainSceneRefs& r) {
    const ThemeColors& t = CurrentTheme();
    GameObject* holder = w.CreateUIObject("MainScreenCues", r.canvas, ui::Fill());
    auto* cues = holder->AddComponent<MainScreenCues>();
    cues->ShopDot = Badge(w, r.buttonShop, "ShopAffordable");
    cues->IdleDot = Badge(w, r.buttonIdle, "IdleAffordable");

    constexpr float kChipWidth = 230, kChipGap = 20;
    const float left =
        540 - (MainScreenCues::kChipCount * kChipWidth + (MainScreenCues::kChipCount - 1) * kChipGap) / 2;
    for (int i = 0; i < MainScreenCues::kChipCount; ++i) {
        const float cx = left + kChipWidth / 2 + float(i) * (kChipWidth + kChipGap);
        GameObject* chip = ui::Panel(w, holder, "BoosterChip" + std::to_string(i), ui::At(cx, 410, kChipWidth, 64),
                                     Color(0, 0, 0, 0.5f), {.radius = 32, .outline = t.accent, .outlineWidth = 3});
        chip->GetComponent<Image>()->raycastTarget = false;
        cues->ChipTexts[i] = ui::Text(w, chip, "ChipText", ui::Fill(), "", {.fontSize = 36, .color = t.accent});
        chip->SetActive(false);
        cues->Chips[i] = chip;
    }

    GameObject* hint =
        ui::Panel(w, holder, "TapHint", ui::At(540, 1420, 760, 110), Color(0, 0, 0, 0.55f), {.radius = 55});
    hint->GetComponent<Image>()->raycastTarget = false;
    ui::Text(w, hint, "TapHintText", ui::Fill(), "Tap the block to earn coins", {.fontSize = 50});
    hint->SetActive(false);
    cues->TapHint = hint;

    BuildGainFloats(w);
}
