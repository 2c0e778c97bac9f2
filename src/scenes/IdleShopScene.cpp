// The mini game shop: one row per kind with its picture, production, price and buy
// button; the two top kinds' rows appear from the prestige levels that unlock them.
#include "game/core/GameManager.h"
#include "game/core/Names.h"
#include "game/idle/ButtonsColorScriptMini.h"
#include "game/idle/IdleManager.h"
#include "game/idle/IdleShopSceneManager.h"
#include "scenes/IdleShopFrame.h"
#include "scenes/SceneParts.h"
#include "scenes/Scenes.h"
#include "scenes/Theme.h"
#include "scenes/UiKit.h"

namespace {

constexpr float kContentWidth = kShopContentWidth;
// The pitch is 15 more than the row height, which is the gap between rows. The fourth row starts
// at 10 + 3 * 345 = 1045 and ends at 1375; with 25 of padding the base content height comes to
// 1400.
constexpr float kRowPitch = 345, kRowHeight = 330, kRowTop = 10;
// Four rows show at the first level; the content grows for the extra rows.
constexpr float kBaseContentHeight = kRowTop + 3 * kRowPitch + kRowHeight + 25;

// What differs between the shop's rows. The two member pointers name the manager's price label and
// its purchase method, so one Row function can wire every kind.
struct Offer {
    const char* title;
    const char* buttonName;
    const char* watch;
    Ref<Label> IdleShopSceneManager::*priceText;
    void (IdleShopSceneManager::*buy)();
};
// The order carries meaning: the position plus one is the kind number used for the picture and the
// production lookup, and the entries from index 4 on start hidden. Moving an entry would pair its
// title and purchase method with another kind's picture.
const Offer kOffers[6] = {
    {"Coin Pusher", "BuyMiniGameOne", "Minigameone", &IdleShopSceneManager::MiniGameOnePriceText,
     &IdleShopSceneManager::BuyMiniGameOne},
    {"Claw Machine", "BuyMiniGameTwo", "Minigametwo", &IdleShopSceneManager::MiniGameTwoPriceText,
     &IdleShopSceneManager::BuyMiniGameTwo},
    {"Slot Machine", "BuyMiniGameThree", "Minigamethree", &IdleShopSceneManager::MiniGameThreePriceText,
     &IdleShopSceneManager::BuyMiniGameThree},
    {"Pinball", "BuyMiniGameFour", "Minigamefour", &IdleShopSceneManager::MiniGameFourPriceText,
     &IdleShopSceneManager::BuyMiniGameFour},
    {"Roulette", "BuyMiniGameFive", "Minigamefive", &IdleShopSceneManager::MiniGameFivePriceText,
     &IdleShopSceneManager::BuyMiniGameFive},
    {"Golden Vault", "BuyMiniGameSix", "Minigamesix", &IdleShopSceneManager::MiniGameSixPriceText,
     &IdleShopSceneManager::BuyMiniGameSix},
};

// Builds the row for one offer and stores its price label in the manager. The index must be 0 to
// 5, as it is not checked; index 2 gives "Row3", mg3.svg and the production of "MiniGame3".
GameObject* Row(World& w, GameObject* content, IdleShopSceneManager* sm, int index) {
    const ThemeColors& t = CurrentTheme();
    const Offer& o = kOffers[index];
    const int kind = index + 1;
    GameObject* row =
        ui::Panel(w, content, "Row" + std::to_string(kind),
                  ui::At(kContentWidth / 2, kRowTop + index * kRowPitch + kRowHeight / 2, 780, kRowHeight), t.panel,
                  {.radius = 32, .outline = t.outline, .outlineWidth = 5});
    // The row's background is taken out of pointer hits; the buy button is a separate element with
    // its own handling.
    row->GetComponent<Image>()->raycastTarget = false;
    ui::Picture(w, row, "Picture", ui::At(150, kRowHeight / 2, 250, 250),
                "minigames/mg" + std::to_string(kind) + ".svg");
    ui::Text(w, row, "Title", ui::At(540, 55, 440, 70), o.title,
             {.fontSize = 54, .color = t.accent, .align = TextAlign::Left});
    // This is the same key the tiles of the idle scene use, so shop and tile take their production
    // figure from one source.
    const std::string kindName = "MiniGame" + std::to_string(kind);
    ui::Text(w, row, "Production", ui::At(540, 120, 440, 50),
             "+" + std::to_string(IdleManager::ProductionOf(kindName)) + " coins per second",
             {.fontSize = 36, .color = t.text, .align = TextAlign::Left});
    ui::Picture(w, row, "PriceIcon", ui::At(355, 190, 60, 60), "ui/coin_icon.svg");
    // The label is written into the field this offer names. Its "0" is a placeholder until the
    // manager sets a price.
    sm->*(o.priceText) = ui::Text(w, row, "Price", ui::At(570, 190, 360, 64), "0",
                                  {.fontSize = 50, .color = t.text, .align = TextAlign::Left});
    // Copied out so that the callback holds only the manager and the method to call on it, both by
    // value.
    auto buy = o.buy;
    Button* b = ui::MakeButton(w, row, o.buttonName, ui::At(560, 275, 380, 90), "ui/btn_green.svg",
                               [sm, buy] { (sm->*buy)(); }, {.caption = "BUY", .fontSize = 44});
    auto* look = b->gameObject()->AddComponent<ButtonsColorScriptMini>();
    // The watched name and the button's image belong to the same offer; together they tell the
    // component which item to look at and which picture it works on.
    look->NameToLookAt = o.watch;
    look->ButtonImage = b->GetComponent<Image>();
    return row;
}

}  // namespace

void BuildIdleShopScene(World& w) {
    GameObject* cam = BuildCamera(w);
    GameObject* canvas = ui::MakeCanvas(w, "IdleShopCanvas");
    GameObject* ctrl = w.CreateObject("IdleShopSceneManager");
    auto* sm = ctrl->AddComponent<IdleShopSceneManager>();

    IdleShopFrame frame = BuildIdleShopFrame(w, canvas, "LeaveShopIdle", [sm] { sm->LeaveShopIdle(); }, "MINI GAMES",
                                             "MoneyText", {kContentWidth, kBaseContentHeight});
    sm->MoneyText = frame.money;
    GameObject* content = frame.content;
    sm->ScrollContent = content;
    // All six rows are built at once, so every price label and buy button is wired even while its
    // row is hidden.
    for (int i = 0; i < 6; ++i) {
        GameObject* row = Row(w, content, sm, i);
        // Indexes 4 and 5 are kinds 5 and 6, stored in that order, so entry 0 of AllExtraMGS is
        // kind 5. Their rows end at 1720 and 2065, past the base height of 1400, so showing one
        // also requires taller content.
        if (i >= 4) {
            row->SetActive(false);
            sm->AllExtraMGS.emplace_back(row);
        }
    }
    BuildSceneExtras(w, cam, canvas);
}
