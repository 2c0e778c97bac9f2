// The booster panel of the main scene's booster menu: one row per booster with its
// picture, a button that asks for the booster's ad, and (for the timed boosters) the
// progress group with its bar and countdown that replaces the button while it runs.
#include "game/boosters/AdsManager.h"
#include "game/boosters/BestCoinEffectText.h"
#include "game/boosters/BoosterManager.h"
#include "game/boosters/InstantCashHint.h"
#include "game/core/GameManager.h"
#include "game/core/Names.h"
#include "scenes/SceneParts.h"
#include "scenes/Theme.h"
#include "scenes/UiKit.h"

namespace {

constexpr float kRowWidth = 900, kRowHeight = 230;
// The bar's width is kept in the panel's original pixels (maxPixel); it is drawn
// scaled down to fit the row.
constexpr float kBarScale = 0.68f;

struct BoosterRow {
    const char* button;  // the operation the button calls
    const char* placement;
    const char* icon;
    const char* title;
    const char* description;
    void (GameManager::*request)();
};

struct RowWidgets {
    GameObject* button = nullptr;
    GameObject* progress = nullptr;
    GameObject* timer = nullptr;
    GameObject* bar = nullptr;
};

Button* AdButton(World& w, GameObject* row, const BoosterRow& offer, GameManager* gm) {
    auto request = offer.request;
    Button* b = ui::MakeButton(w, row, offer.button, ui::At(750, 115, 250, 120), "ui/btn_green.svg",
                               [gm, request] { (gm->*request)(); }, {.caption = "Watch ad", .fontSize = 42});
    auto* ads = b->gameObject()->AddComponent<AdsManager>();
    ads->myPlacementId = offer.placement;
    ads->button = b;
    ui::Picture(w, b->gameObject(), "AdBadge", ui::At(225, 20, 60, 60), "boosters/ad_badge.svg");
    return b;
}

RowWidgets Row(World& w, GameObject* window, float y, const BoosterRow& offer, GameManager* gm, bool timed) {
    const ThemeColors& t = CurrentTheme();
    GameObject* row = ui::Panel(w, window, std::string("Row") + offer.placement, ui::At(480, y, kRowWidth, kRowHeight),
                                t.panelDark, {.radius = 30});
    ui::Picture(w, row, "Icon", ui::At(105, 115, 160, 160), offer.icon);
    ui::Text(w, row, "Title", ui::At(400, 60, 400, 70), offer.title,
             {.fontSize = 50, .color = t.accent, .align = TextAlign::Left});
    // Light text: the rows are the theme's dark panel colour.
    ui::Text(w, row, "Description", ui::At(400, 115, 400, 50), offer.description,
             {.fontSize = 32, .color = Color(1, 0.97f, 0.9f), .align = TextAlign::Left});
    RowWidgets r;
    r.button = AdButton(w, row, offer, gm)->gameObject();
    if (!timed) return r;

    const std::string base = offer.button;
    r.progress = ui::Panel(w, row, "Progress", ui::At(520, 185, 740, 76), Color(0, 0, 0, 0.45f), {.radius = 20});
    UIRect barRect;
    barRect.anchor = {0, 0};
    barRect.pivot = {0, 0.5f};
    barRect.position = {8, 38};
    barRect.size = {1067, 100};
    r.bar = w.CreateUIObject("Bar", r.progress, barRect);
    r.bar->localScale = {kBarScale, kBarScale, 1};
    auto* barImage = r.bar->AddComponent<Image>();
    barImage->color = Color::Hex(0x4fd35b);
    barImage->cornerRadius = 18;
    barImage->raycastTarget = false;
    r.timer = ui::Text(w, row, "Countdown", ui::At(520, 185, 300, 70), "00:00", {.fontSize = 44})->gameObject();
    r.progress->SetActive(false);
    r.timer->SetActive(false);
    return r;
}

}  // namespace

void BuildBoosterPanel(World& w, MainSceneRefs& refs) {
    GameManager* gm = refs.gm;
    GameObject* window = refs.boosterWindow;
    const ThemeColors& t = CurrentTheme();

    // The manager sits outside the menu window so the countdowns keep running while
    // the menu is closed; its widgets are the rows inside the window.
    GameObject* holder = w.CreateUIObject("BoosterPanel", refs.canvas, ui::At(0, 0, 0, 0));
    holder->tag = tag::BoosterManager;
    auto* bm = holder->AddComponent<BoosterManager>();
    bm->Colors.keys = {{0.0f, Color::Hex(0xe0453a)}, {0.5f, Color::Hex(0xf2c230)}, {1.0f, Color::Hex(0x4fd35b)}};

    const BoosterRow inst{"StartInstCashAd",           "InstantCash",
                          "boosters/instant_cash.svg", "Instant Cash",
                          "One hour of offline cash",  &GameManager::StartInstCashAd};
    const BoosterRow dbl{"StartDoubleCoinAd",         "DoubleCoins",
                         "boosters/double_coins.svg", "Double Coins",
                         "Coins worth x2 for 2 min",  &GameManager::StartDoubleCoinAd};
    const BoosterRow eight{"StartEightHOfflineCashAd", "EightHOffline",         "boosters/eight_hours.svg",
                           "8 Hours Offline",          "Collect up to 8 hours", &GameManager::StartEightHOfflineCashAd};
    const BoosterRow wc{"StartWingCoinMayhem", "WingCoinMayhem",        "boosters/wing_mayhem.svg",
                        "Wing Coin Mayhem",    "Winged coins for 10 s", &GameManager::StartWingCoinMayhem};
    const BoosterRow bc{"StartBestCoin",           "BestCoin",
                        "boosters/best_coin.svg",  "Best Coin",
                        "Your best coin for 10 s", &GameManager::StartBestCoin};

    // A timed booster's row fills the manager's five widget fields of that booster.
    auto wire = [](const RowWidgets& r, Ref<GameObject>& button, Ref<GameObject>& progress, Ref<GameObject>& timer,
                   Ref<GameObject>& bar, Ref<GameObject>& image) {
        button = r.button;
        progress = r.progress;
        timer = r.timer;
        bar = r.bar;
        image = r.bar;
    };
    const RowWidgets instRow = Row(w, window, 300, inst, gm, true);
    wire(instRow, bm->InstCoinButton, bm->InstCoinProgress, bm->InstCoinProgressTimer, bm->InstCoinProgressImage,
         bm->InstImage);
    // Instant Cash tells what it would pay before the ad is watched.
    if (GameObject* instPanel = instRow.button->Parent()) {
        auto* hint = instPanel->AddComponent<InstantCashHint>();
        for (GameObject* c : instPanel->Children())
            if (c->name == "Description") hint->Text = Ref<Label>(c->GetComponent<Label>());
    }
    wire(Row(w, window, 540, dbl, gm, true), bm->DblCoinButton, bm->DblCoinProgress, bm->DblCoinProgressTimer,
         bm->DblCoinProgressImage, bm->DblImage);

    RowWidgets r = Row(w, window, 780, eight, gm, false);
    bm->EightHOfflineAdButton = r.button;
    GameObject* row = r.button->Parent();
    GameObject* label =
        ui::Panel(w, row, "ActiveLabel", ui::At(745, 115, 290, 110), Color(0, 0, 0, 0.45f), {.radius = 24});
    label->GetComponent<Image>()->raycastTarget = false;
    Label* text = ui::Text(w, label, "ActiveText", ui::Fill(), "CURRENTLY ACTIVE", {.fontSize = 34, .color = t.accent});
    bm->LabelForText = label;
    bm->TextInLabel = text->gameObject();
    label->SetActive(false);

    wire(Row(w, window, 1020, wc, gm, true), bm->WCCoinButton, bm->WCCoinProgress, bm->WCCoinProgressTimer,
         bm->WCCoinProgressImage, bm->WCImage);
    const RowWidgets bcRow = Row(w, window, 1260, bc, gm, true);
    wire(bcRow, bm->BCoinButton, bm->BCoinProgress, bm->BCoinProgressTimer, bm->BCCoinProgressImage, bm->BCImage);
    // Best Coin's ten seconds of effect, shown apart from its cooldown bar.
    if (GameObject* bcPanel = bcRow.button->Parent()) {
        auto* effect = bcPanel->AddComponent<BestCoinEffectText>();
        effect->Text =
            ui::Text(w, bcPanel, "Effect", ui::At(760, 62, 260, 60), "", {.fontSize = 38, .color = t.accent});
    }
}
