// The tube shop: one row per tube with its picture, what it raises, its price and buy
// button; the last two tubes' rows appear from the prestige levels that unlock them.
#include "game/core/GameManager.h"
#include "game/core/Names.h"
#include "game/idle/ButtonsColorScriptTubes.h"
#include "game/idle/IdleTubeShopManager.h"
#include "scenes/IdleShopFrame.h"
#include "scenes/SceneParts.h"
#include "scenes/Scenes.h"
#include "scenes/Theme.h"
#include "scenes/UiKit.h"

namespace {

// Lays out seven tube offers as rows of a scroll list and ties each row's price label and buy
// button to the shop manager. The manager is created first, since the frame's leave button, the
// rows and the price fields all refer to it. One table drives the rows, and the position in that
// table also decides the tube number, the picture and whether the row starts hidden.
constexpr float kContentWidth = kShopContentWidth;
// Pitch minus height leaves a gap of 15 between rows.
constexpr float kRowPitch = 355, kRowHeight = 340, kRowTop = 10;
// Five rows show at the first level; the content grows for the extra rows.
constexpr float kBaseContentHeight = kRowTop + 4 * kRowPitch + kRowHeight + 16;

// One row's data. The two member pointers name the manager's label field and buy method for this
// tube, so a single Row function serves the whole table without a switch.
struct Offer {
    const char* title;
    const char* buttonName;
    const char* watch;
    // Only printed in the row here: the buy method takes no arguments, so changing these numbers
    // changes the text and not what a purchase passes on.
    int maxMiniGames, speed, capacity;
    Ref<Label> IdleTubeShopManager::*priceText;
    void (IdleTubeShopManager::*buy)();
};
// Order matters: entry 0 becomes tube 2, and entries 5 and 6 are the ones hidden at the start.
const Offer kOffers[7] = {
    {"Red Tube", "BuyTubeOne", "RedTube", 5, 3, 25, &IdleTubeShopManager::RedPipePriceText,
     &IdleTubeShopManager::BuyTubeOne},
    {"Hyper Tube", "BuyTubeTwo", "HyperTube", 5, 3, 50, &IdleTubeShopManager::HyperPipePriceText,
     &IdleTubeShopManager::BuyTubeTwo},
    {"Lightning Tube", "BuyTubeThree", "LightningTube", 7, 3, 100, &IdleTubeShopManager::LightningPipePriceText,
     &IdleTubeShopManager::BuyTubeThree},
    {"Super Sonic Tube", "BuyTubeFour", "SuperSonicTube", 10, 3, 125, &IdleTubeShopManager::SuperSonicPipePriceText,
     &IdleTubeShopManager::BuyTubeFour},
    {"Nuclear Tube", "BuyTubeFive", "NuclearTube", 30, 3, 200, &IdleTubeShopManager::NuclearPipePriceText,
     &IdleTubeShopManager::BuyTubeFive},
    {"Crystal Tube", "BuyTubeSix", "CrystalTube", 15, 2, 400, &IdleTubeShopManager::CrystalPipePriceText,
     &IdleTubeShopManager::BuyTubeSix},
    {"Quicksand Tube", "BuyTubeSeven", "QuickSandTube", 10, 2, 500, &IdleTubeShopManager::QuickSandPipePriceText,
     &IdleTubeShopManager::BuyTubeSeven},
};

// Builds the row for kOffers[index] and stores its price label in the manager. The index is not
// checked and must be 0 to 6. The centre is worked out from the top edge: index 1 gives 10 + 355 +
// 170 = 535.
GameObject* Row(World& w, GameObject* content, IdleTubeShopManager* sm, int index) {
    const ThemeColors& t = CurrentTheme();
    const Offer& o = kOffers[index];
    const int tube = index + 2;  // the shop sells tubes 2 to 8
    GameObject* row =
        ui::Panel(w, content, "Row" + std::to_string(tube),
                  ui::At(kContentWidth / 2, kRowTop + index * kRowPitch + kRowHeight / 2, 780, kRowHeight), t.panel,
                  {.radius = 32, .outline = t.outline, .outlineWidth = 5});
    // A panel blocks presses behind it; with this off, presses on the bare row can reach the list
    // beneath.
    row->GetComponent<Image>()->raycastTarget = false;
    ui::Picture(w, row, "Picture", ui::At(150, kRowHeight / 2, 250, 250),
                "tubeshop/tube" + std::to_string(tube) + ".svg");
    ui::Text(w, row, "Title", ui::At(540, 50, 440, 70), o.title,
             {.fontSize = 52, .color = t.accent, .align = TextAlign::Left});
    ui::Text(w, row, "Stats", ui::At(540, 110, 440, 46),
             "+" + std::to_string(o.maxMiniGames) + " mini games  +" + std::to_string(o.speed) + " speed",
             {.fontSize = 32, .color = t.text, .align = TextAlign::Left});
    ui::Text(w, row, "Capacity", ui::At(540, 152, 440, 46), "+" + std::to_string(o.capacity) + " queue",
             {.fontSize = 32, .color = t.text, .align = TextAlign::Left});
    ui::Picture(w, row, "PriceIcon", ui::At(355, 210, 56, 56), "ui/coin_icon.svg");
    // Writes through the member pointer into the manager's own field for this tube; "0" is just
    // the starting text.
    sm->*(o.priceText) = ui::Text(w, row, "Price", ui::At(570, 210, 360, 60), "0",
                                  {.fontSize = 48, .color = t.text, .align = TextAlign::Left});
    // The listener holds copies of this pointer and of sm, so it needs nothing local to Row after
    // the return, but the manager must outlive the button.
    auto buy = o.buy;
    // Grey until the first look is worked out: a tube further ahead keeps it.
    Button* b = ui::MakeButton(w, row, o.buttonName, ui::At(560, 285, 380, 90), "ui/btn_grey.svg",
                               [sm, buy] { (sm->*buy)(); }, {.caption = "BUY", .fontSize = 44});
    auto* look = b->gameObject()->AddComponent<ButtonsColorScriptTubes>();
    look->NameToLookAt = o.watch;
    look->ButtonImage = b->GetComponent<Image>();
    // Found by the child's name, which works because MakeButton was given a non-empty caption.
    look->Schrift = ui::Caption(b);
    return row;
}

}  // namespace

void BuildTubeShopScene(World& w) {
    GameObject* cam = BuildCamera(w);
    GameObject* canvas = ui::MakeCanvas(w, "TubeShopCanvas");
    GameObject* ctrl = w.CreateObject("IdleTubeShopManager");
    auto* sm = ctrl->AddComponent<IdleTubeShopManager>();

    IdleShopFrame frame = BuildIdleShopFrame(w, canvas, "LeaveTubeShop", [sm] { sm->LeaveTubeShop(); }, "TUBES",
                                             "Money", {kContentWidth, kBaseContentHeight});
    sm->Money = frame.money;
    GameObject* content = frame.content;
    // The manager gets the content object itself, whose starting height covers five rows only.
    sm->ScrollContent = content;
    for (int i = 0; i < 7; ++i) {
        GameObject* row = Row(w, content, sm, i);
        // Row 5 would span 1785 to 2125, past the base height of 1786, so showing it also calls
        // for taller content.
        if (i >= 5) {
            row->SetActive(false);
            // Entry 0 is the Crystal Tube's row and entry 1 the Quicksand Tube's.
            sm->AllExtraPipes.emplace_back(row);
        }
    }
    BuildSceneExtras(w, cam, canvas);
}
