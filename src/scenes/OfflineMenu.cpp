// The offline menu: its own canvas above the scenes, carried by the OfflineManager
// object so that it survives scene loads with it.
#include "game/boosters/AdsManager.h"
#include "game/core/Names.h"
#include "game/offline/OfflineManager.h"
#include "scenes/SceneParts.h"
#include "scenes/Theme.h"
#include "scenes/UiKit.h"

// Creates one root object that holds both the OfflineManager component and the dialog that
// component uses. The labels get starting texts and are stored in the manager's fields, so values
// can flow from the manager into the dialog, while clicks flow back through lambdas that call it.
// The finished dialog is switched off and handed over last, as OfflineCashUI.
void BuildOfflineManager(World& w) {
    const ThemeColors& t = CurrentTheme();
    GameObject* root = ui::MakeCanvas(w, "OfflineManager", 100);
    root->tag = tag::OfflineManager;
    auto* om = root->AddComponent<OfflineManager>();

    // ui::Dialog returns the outer object and fills this pointer with the inner window. Everything
    // below is placed inside that 900 by 1100 window, so x = 450 is its middle.
    GameObject* window = nullptr;
    GameObject* menu = ui::Dialog(w, root, "OfflineMenu", {900, 1100}, t.panel, &window);
    ui::Text(w, window, "Title", ui::At(450, 110, 800, 120), "Welcome back!", {.fontSize = 84, .color = t.accent});
    ui::Text(w, window, "AwayLabel", ui::At(300, 280, 460, 80), "Time away",
             {.fontSize = 50, .color = t.text, .align = TextAlign::Left});
    om->TextOfflineTime = ui::Text(w, window, "TextOfflineTime", ui::At(680, 280, 300, 80), "0.00h",
                                   {.fontSize = 56, .color = t.text, .align = TextAlign::Right});
    ui::Text(w, window, "CapLabel", ui::At(300, 380, 460, 80), "Collected up to",
             {.fontSize = 50, .color = t.text, .align = TextAlign::Left});
    om->TextTimeofCollection = ui::Text(w, window, "TextTimeofCollection", ui::At(680, 380, 300, 80), "4h",
                                        {.fontSize = 56, .color = t.text, .align = TextAlign::Right});
    ui::Picture(w, window, "CoinIcon", ui::At(190, 560, 130, 130), "ui/coin_icon.svg");
    om->TextOfflineCash =
        ui::Text(w, window, "TextOfflineCash", ui::At(500, 560, 560, 140), "0", {.fontSize = 110, .color = t.accent});

    ui::MakeButton(w, window, "GiveMoney", ui::At(450, 770, 560, 150), "ui/btn_blue.svg",
                   [om] {
                       om->GiveMoney();
                       // The plain collection closes the menu as the doubled one does.
                       om->SetOfflineMenu(false);
                   },
                   {.caption = "Collect"});
    // The click only calls the manager; unlike Collect, this lambda does not hide the menu itself.
    Button* twice = ui::MakeButton(w, window, "StartOfflineCashAd", ui::At(450, 950, 560, 150), "ui/btn_green.svg",
                                   [om] { om->StartOfflineCashAd(); }, {.caption = "Collect x2"});
    ui::Picture(w, twice->gameObject(), "AdBadge", ui::At(530, 25, 70, 70), "boosters/ad_badge.svg");
    // The ad component sits on the same object as the button and needs both its placement and that
    // button assigned here.
    auto* ads = twice->gameObject()->AddComponent<AdsManager>();
    ads->myPlacementId = placement::OfflineMenu;
    ads->button = twice;

    // Hiding the outer object hides the window with it.
    menu->SetActive(false);
    om->OfflineCashUI = menu;
}
