/*
 * Lays out the fixed header and the scroll list on a canvas, then returns the two pieces the
 * caller still has to wire: the balance label and the object its offers go into.
 */
#include "scenes/IdleShopFrame.h"

#include "scenes/Theme.h"
#include "scenes/UiKit.h"

IdleShopFrame BuildIdleShopFrame(World& w, GameObject* canvas, const std::string& backName,
                                 std::function<void()> onBack, const std::string& title, const std::string& moneyName,
                                 Vec2 contentSize) {
    const ThemeColors& t = CurrentTheme();
    ui::Panel(w, canvas, "Header", ui::At(540, 130, 1080, 260), t.panelDark, {.radius = 0});
    ui::MakeButton(w, canvas, backName, ui::At(95, 80, 140, 140), "ui/back.svg", std::move(onBack));
    ui::Text(w, canvas, "Title", ui::At(560, 70, 700, 110), title, {.fontSize = 84, .color = t.accent});
    ui::Picture(w, canvas, "CoinIcon", ui::At(300, 190, 80, 80), "ui/coin_icon.svg");
    Label* money = ui::Text(w, canvas, moneyName, ui::At(600, 190, 500, 100), "0", {.fontSize = 80});
    // Centred at 1080 and 1560 high, the list runs from 300 to 1860, which leaves 40 below the
    // header's end at 260.
    GameObject* content =
        ui::MakeScrollList(w, canvas, "OfferList", ui::At(540, 1080, 820, 1560), t.panelDark, contentSize).content;
    return {money, content};
}
