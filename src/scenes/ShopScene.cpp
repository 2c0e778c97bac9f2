// The coin shop scene "Shop": a top bar with the way back, the balance and the buy x1 /
// x10 / max choice, and one scrolling list holding a row per coin kind, then the
// coins-per-tap and winged-coin upgrades, then the prestige panel of the level. Rows of
// the later levels' kinds and the other level's prestige panel are built hidden; the
// ShopManager shows them by level.
#include <cctype>

#include "game/coins/CoinsManager.h"
#include "game/coins/LongClickButton.h"
#include "game/core/GameManager.h"
#include "game/core/Names.h"
#include "game/shop/AffordMark.h"
#include "game/shop/ButtonColorForCoins.h"
#include "game/shop/ButtonsColorScript.h"
#include "game/shop/PrestigeButtonEnable.h"
#include "game/shop/PrestigeManager.h"
#include "game/shop/ShopManager.h"
#include "scenes/SceneParts.h"
#include "scenes/Scenes.h"
#include "scenes/Theme.h"
#include "scenes/UiKit.h"

namespace {

// List geometry (canvas units, from the content's top). The rows' pitch is what the
// level heights of the ShopManager leave for five more kinds: 1660.47 / 5.
constexpr float kContentWidth = kShopContentWidth;
// A row's panel is 310 high, so this pitch leaves 22.094 units free between neighbouring rows.
constexpr float kRowPitch = 332.094f;
constexpr float kRowsTop = 150;
// At level 0 the rows end at 150 + 16 * 332.094 = 5463.504 and the footer's box ends 2560 below
// that, at 8023.504, which fits inside this height. Moving the lower panels means checking this
// sum again.
constexpr float kLevelZeroHeight = 8566.68f;  // the header, 16 rows and the same foot as later levels
// Rows 0 to 15 are built visible; row 16 is the first one built hidden.
constexpr int kKindsAtStart = 16;

const char* const kRed = "ui/btn_red.svg";
const char* const kGreen = "ui/btn_green.svg";
const char* const kMax = "ui/btn_max.svg";

// Body text on the panels, without the outline that labels over scenery carry.
Label* Plain(Label* l) {
    // A fully transparent outline is as good as none. The label is returned so that a call to
    // ui::Text can be wrapped in place.
    l->outline = Color(0, 0, 0, 0);
    return l;
}

// The catalogue's picture wins. If the kind is not found or its design is empty, the path is made
// from the lower-cased name, so "Galaxy" gives "coins/galaxy.svg".
std::string PictureOfKind(const std::string& name) {
    if (auto* e = CoinsManager::Find(name); e && !e->CoinDesign.empty()) return e->CoinDesign;
    std::string file;
    // The cast to unsigned char is required because std::tolower is undefined for negative char
    // values other than EOF.
    for (char c : name) file.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    return "coins/" + file + ".svg";
}

// An upgrade button with a small caption (what it gives) over its price, and a mark in
// its corner that tells affordable from not by shape as well as by colour; returns the
// price label, the caption through `caption`.
Label* PriceButton(World& w, GameObject* parent, const std::string& name, UIRect r, std::function<void()> onClick,
                   Image** image, Ref<Label>* caption) {
    // Each price button starts out red; the caller attaches the component that follows its colour,
    // using the image handed back through `image`.
    Button* b = ui::MakeButton(w, parent, name, r, kRed, std::move(onClick));
    Image* look = b->GetComponent<Image>();
    if (image) *image = look;
    const float bw = r.size.x, bh = r.size.y;
    // Positions and font sizes scale with the button. At 250 by 112 the caption is 186 wide around
    // x = 137, so it starts at x = 44, just clear of the mark, which ends at x = 40.
    Label* gives = ui::Text(w, b->gameObject(), "Caption", ui::At(bw / 2 + 12, bh * 0.30f, bw - 64, bh * 0.34f), "",
                            {.fontSize = bh * 0.25f});
    if (caption) *caption = Ref<Label>(gives);
    auto* mark = b->gameObject()->AddComponent<AffordMark>();
    // The mark component gets the button's image as well as its own picture, which starts as the
    // "no" sign to match the red start.
    mark->ButtonImage = Ref<Image>(look);
    mark->Mark = Ref<Image>(ui::Picture(w, b->gameObject(), "AffordMark", ui::At(20, 22, 40, 40), AffordMark::kNo));
    return ui::Text(w, b->gameObject(), "Price", ui::At(bw / 2, bh * 0.64f, bw - 40, bh * 0.44f), "0",
                    {.fontSize = bh * 0.36f});
}

// Builds one row and appends its labels to the ShopManager's lists, so rows must be built in
// ascending order without gaps. Worth entries then sit at index row, while chance entries sit at
// row - 1 because row 0 adds none. The row number must be below the size of KindsInShopOrder, as
// the lookup is not checked.
void CoinRow(World& w, GameObject* content, ShopManager* shop, size_t row) {
    const ThemeColors& t = CurrentTheme();
    const std::string& kind = ShopManager::KindsInShopOrder()[row];
    // Centre of the row, half a pitch below its upper edge: row 0 lands at 316.047 and row 16 at
    // 5629.551.
    const float cy = kRowsTop + float(row) * kRowPitch + kRowPitch / 2;
    GameObject* panel = ui::Panel(w, content, "Row." + kind, ui::At(kContentWidth / 2, cy, 780, 310), t.panel,
                                  {.radius = 36, .outline = t.outline, .outlineWidth = 6});
    ui::Picture(w, panel, "Picture", ui::At(110, 155, 180, 180), PictureOfKind(kind));
    Plain(ui::Text(w, panel, "Name", ui::At(362, 62, 294, 72), kind,
                   {.fontSize = 50, .color = t.text, .align = TextAlign::Left}));
    Plain(ui::Text(w, panel, "WorthKey", ui::At(290, 160, 170, 60), "Worth",
                   {.fontSize = 36, .color = t.text, .align = TextAlign::Left}));
    shop->CoinWorthCurrent.emplace_back(ui::Text(w, panel, "Worth", ui::At(445, 160, 150, 64), "0",
                                                 {.fontSize = 46, .color = t.accent, .align = TextAlign::Left}));

    Image* img = nullptr;
    // The new gain entry is created first and its address passed in, so PriceButton can fill it.
    // The address is used only during this call, so later growth of the list does no harm. The
    // lambda keeps its own copy of row and works out the upgrade code when clicked.
    shop->WorthPriceTexts.emplace_back(PriceButton(
        w, panel, "CallUpgrade." + std::to_string(ShopManager::WorthCodeOf(row)), ui::At(640, 92, 250, 112),
        [shop, row] { shop->CallUpgrade(ShopManager::WorthCodeOf(row)); }, &img, &shop->WorthGainTexts.emplace_back()));
    // Worth and chance buttons share this component type and the same kind name; Type tells them
    // apart, true for worth and false for chance.
    auto* worthLook = img->gameObject()->AddComponent<ButtonColorForCoins>();
    worthLook->NameToLookAt = kind;
    worthLook->Type = true;
    worthLook->ButtonImage = img;

    // The first kind gets a worth upgrade only. Its missing chance half is what shifts the chance
    // lists by one against the worth lists.
    if (row > 0) {
        Plain(ui::Text(w, panel, "ChanceKey", ui::At(290, 240, 170, 60), "Chance",
                       {.fontSize = 36, .color = t.text, .align = TextAlign::Left}));
        shop->CoinChanceCurrent.emplace_back(ui::Text(w, panel, "Chance", ui::At(445, 240, 150, 64), "0%",
                                                      {.fontSize = 46, .color = t.accent, .align = TextAlign::Left}));
        // Reuses img: PriceButton overwrites it with the chance button's image, so the worth
        // button's setup has to be finished before this call.
        shop->ChancePriceTexts.emplace_back(PriceButton(
            w, panel, "CallUpgrade." + std::to_string(ShopManager::ChanceCodeOf(row)), ui::At(640, 222, 250, 112),
            [shop, row] { shop->CallUpgrade(ShopManager::ChanceCodeOf(row)); }, &img,
            &shop->ChanceGainTexts.emplace_back()));
        auto* chanceLook = img->gameObject()->AddComponent<ButtonColorForCoins>();
        chanceLook->NameToLookAt = kind;
        chanceLook->Type = false;
        chanceLook->ButtonImage = img;
    }
    // Hidden rows are listed from index 0, so row 16 becomes entry 0 and row 21 entry 5. Their
    // labels were already added to the other lists above, which keeps those indices the same at
    // every level.
    if (row >= size_t(kKindsAtStart)) {
        panel->SetActive(false);
        shop->AllCoinUISForPrestige.emplace_back(panel);
    }
}

// One of the two upgrades that belong to no coin kind.
struct BoostPanelLayout {
    float cy;  // centre height in the content
    std::string title;
    std::vector<std::string> icons;  // later pictures sit on the first one, smaller
    std::string hint;
    std::string buttonName;  // the buy button's object (and the operation it calls)
    std::string look;        // what the button's colour follows
    // This pointer and price are dereferenced without a check and must be set; gain may be null,
    // because PriceButton tests it.
    Ref<Label>* current;     // receives the "Now" value label
    Ref<Label>* price;       // receives the price label
    Ref<Label>* gain;        // receives the label of what a press gives
    std::function<void()> buy;
};

// Takes the layout by value so that the buy callback can be moved out of it. The references below
// point into this local copy and stay valid, since only the callback is moved.
void BoostPanel(World& w, GameObject* content, BoostPanelLayout layout) {
    const ThemeColors& t = CurrentTheme();
    const float cy = layout.cy;
    const std::string& title = layout.title;
    const std::string& hint = layout.hint;
    const std::string& buttonName = layout.buttonName;
    Ref<Label>& current = *layout.current;
    Ref<Label>& price = *layout.price;
    GameObject* panel = ui::Panel(w, content, "Panel." + buttonName, ui::At(kContentWidth / 2, cy, 780, 500), t.panel,
                                  {.radius = 40, .outline = t.outline, .outlineWidth = 6});
    Plain(ui::Text(w, panel, "Title", ui::At(390, 70, 720, 84), title, {.fontSize = 56, .color = t.text}));
    float size = 170;  // later pictures sit on the first one, smaller
    // All icons share one centre: the first is drawn at 170 and later ones at 96. For the winged
    // coin the wings must therefore come first in the list and the gold coin second.
    for (const std::string& icon : layout.icons) {
        ui::Picture(w, panel, "Icon", ui::At(130, 230, size, size), icon);
        size = 96;
    }
    Plain(ui::Text(w, panel, "NowKey", ui::At(310, 190, 160, 56), "Now", {.fontSize = 36, .color = t.text}));
    current = ui::Text(w, panel, "Now", ui::At(310, 255, 180, 80), "0", {.fontSize = 64, .color = t.accent});
    Image* img = nullptr;
    price = PriceButton(w, panel, buttonName, ui::At(575, 225, 330, 132), std::move(layout.buy), &img, layout.gain);
    // Unlike the coin rows' component, this one is told its three sprites here, including one for
    // the maximum.
    auto* colour = img->gameObject()->AddComponent<ButtonsColorScript>();
    colour->NameToLookAt = layout.look;
    colour->ButtonImage = img;
    colour->RedButton = kRed;
    colour->GreenButton = kGreen;
    colour->MaxButton = kMax;
    Plain(ui::Text(w, panel, "Hint", ui::At(390, 400, 720, 110), hint, {.fontSize = 34, .color = t.text}));
}

// One prestige as the shop presents it. The coin and chance feed both the texts and the button's
// check, while factor is only display text here; changing it alters no calculation in this
// builder.
struct PrestigeStep {
    int level;
    const char* coin;
    int chance;
    const char* destination;
    const char* factor;
};
// Must stay in level order: panels and info pages are appended in this order, so entry 0 belongs
// to level 0 and entry 1 to level 1.
constexpr PrestigeStep kSteps[2] = {{0, "Galaxy", 2, "the Cave", "2.75"}, {1, "Lapis", 4, "the Desert", "4.15"}};

// Builds the panel active and returns it; the caller decides whether to hide it and adds it to the
// ShopManager's list.
GameObject* PrestigePanel(World& w, GameObject* content, ShopManager* shop, const PrestigeStep& s, float cy) {
    const ThemeColors& t = CurrentTheme();
    const std::string n = std::to_string(s.level);
    GameObject* panel = ui::Panel(w, content, "PrestigePanel." + n, ui::At(kContentWidth / 2, cy, 780, 1060),
                                  t.panelDark, {.radius = 44, .outline = t.outline, .outlineWidth = 8});
    ui::Text(w, panel, "Title", ui::At(390, 90, 560, 110), "Prestige", {.fontSize = 80, .color = t.accent});
    ui::MakeButton(w, panel, "OpenInfoForPrestige." + n, ui::At(690, 90, 120, 120), "ui/info.svg",
                   [shop, l = s.level] { shop->OpenInfoForPrestige(l); });
    ui::Text(w, panel, "Goal", ui::At(390, 200, 720, 70), std::string("Travel to ") + s.destination,
             {.fontSize = 52, .color = Color(1, 1, 1, 1)});
    ui::Picture(w, panel, "Coin", ui::At(390, 380, 230, 230), PictureOfKind(s.coin));
    ui::Text(w, panel, "Need", ui::At(390, 560, 720, 64),
             std::string("Needs ") + s.coin + " at " + std::to_string(s.chance) + "% chance",
             {.fontSize = 44, .color = Color(1, 1, 1, 1)});
    ui::Text(w, panel, "Gain", ui::At(390, 640, 720, 60),
             std::string("Worth upgrades of older coins x") + s.factor + ", five new coins",
             {.fontSize = 34, .color = Color(1, 1, 1, 0.9f)});

    // The button is put together by hand here, because its action hangs on a long hold rather than
    // on the plain click that ui::MakeButton wires.
    GameObject* button = w.CreateUIObject("CallPrestige." + n, panel, ui::At(390, 820, 600, 180));
    auto* image = button->AddComponent<Image>();
    image->sprite = "ui/prestige_red.svg";  // turned green by its check once the goal is met
    ui::Text(w, button, "Caption", ui::At(330, 78, 440, 100), "Hold to prestige", {.fontSize = 46});
    // The hold's progress, a bar filling from the left under the caption.
    ui::Panel(w, button, "Trough", ui::At(300, 142, 420, 30), Color(0, 0, 0, 0.35f), {.radius = 15});
    Image* fill = ui::Picture(w, button, "Fill", ui::At(300, 142, 420, 30), "ui/bar.svg");
    // Starts empty; the hold component below receives this image as its fill.
    fill->fillAmount = 0;
    auto* hold = button->AddComponent<LongClickButton>();
    // In seconds. The hint at the panel's foot spells out the same two seconds, so change both
    // together.
    hold->requiredHoldTime = 2;
    hold->fillImage = fill;
    // Only a completed hold calls the prestige; a plain click runs the other handler, which just
    // calls MakeCorrectSound. The level is copied into the lambda.
    hold->onLongClick.emplace_back([shop, l = s.level] { shop->CallPrestige(l); });
    hold->onClick.emplace_back([hold] { hold->MakeCorrectSound(); });
    // The check uses the same step as the "Need" text, so the condition shown and the one tested
    // cannot drift apart: for level 0 both say Galaxy at 2.
    auto* enable = button->AddComponent<PrestigeButtonEnable>();
    enable->Coin = s.coin;
    enable->ChanceRequiered = s.chance;
    enable->MeButton = hold;
    enable->MeImage = image;
    ui::Text(w, panel, "HoldHint", ui::At(390, 970, 720, 60), "Keep your finger on it for two seconds",
             {.fontSize = 32, .color = Color(1, 1, 1, 0.8f)});
    return panel;
}

// Builds a dimmed full-screen menu with one frame and a hidden page per prestige step. The frame
// is shared by the pages, so the ShopManager also receives the object and the list of border
// sprites to go with it.
void InfoWindow(World& w, GameObject* canvas, ShopManager* shop) {
    GameObject* menu = ui::Panel(w, canvas, "InfoMenu", ui::Fill(), Color(0, 0, 0, 0.6f), {.radius = 0});
    Image* frame = ui::Picture(w, menu, "InfoMenuFrame", ui::At(540, 960, 900, 1300), "ui/info_frame0.svg", true);
    shop->InfoMenu = menu;
    shop->InfoMenuFrame = frame->gameObject();
    // Three borders, indexed 0 to 2, although kSteps yields only two pages; the two lists are not
    // the same length.
    for (int l = 0; l < 3; ++l) shop->InfoBorders.push_back("ui/info_frame" + std::to_string(l) + ".svg");
    ui::MakeButton(w, frame->gameObject(), "CloseInfoPrestige", ui::At(800, 100, 120, 120), "ui/close.svg",
                   [shop] { shop->CloseInfoPrestige(); });
    const Color ink = Color::Hex(0x3b2612);
    // Dark text on the light page, without the outline labels have over scenery.
    auto line = [&](GameObject* page, const std::string& name, float y, const std::string& text, float size, Color c) {
        // The line's box is one and a half times the font size, so a 36 point line takes 54 units
        // and fits the 60 unit step used below.
        ui::Text(w, page, name, ui::At(450, y, 680, size * 1.5f), text, {.fontSize = size, .color = c})->outline =
            Color(0, 0, 0, 0);
    };
    for (const PrestigeStep& s : kSteps) {
        GameObject* page = w.CreateUIObject("InfoPage." + std::to_string(s.level), frame->gameObject(), ui::Fill());
        line(page, "Title", 200, std::string("Off to ") + s.destination, 60, ink);
        line(page, "WipesTitle", 330, "A prestige wipes", 48, Color::Hex(0xc0392b));
        const char* wipes[] = {"your balance and all upgrades", "coins per tap, winged coins", "mini games and tubes",
                               "running boosters"};
        // Four lines land at 410, 470, 530 and 590, leaving room before the next heading at 700. A
        // fifth would reach 650 and crowd it.
        float y = 410;
        for (const char* text : wipes) {
            line(page, "Wipes", y, std::string("- ") + text, 36, ink);
            y += 60;
        }
        line(page, "GivesTitle", 700, "It gives you", 48, Color::Hex(0x2e8b3a));
        const std::string gives[] = {std::string("a new world: ") + s.destination, "five new coin kinds",
                                     std::string("worth upgrades x") + s.factor + " for older coins"};
        y = 780;
        for (const std::string& text : gives) {
            line(page, "Gives", y, "+ " + text, 36, ink);
            y += 60;
        }
        line(page, "Need", 1060, std::string("Unlock it with ") + s.coin + " at " + std::to_string(s.chance) + "%", 40,
             ink);
        // Pages are hidden one by one as well as through the menu, so opening the menu alone shows
        // an empty frame until a page is activated.
        page->SetActive(false);
        shop->InfoMenuContents.emplace_back(page);
    }
    menu->SetActive(false);
}

}  // namespace

// Creates the ShopManager before any widget, because the builders below store labels in its fields
// and capture its pointer in their callbacks. The list is filled from top to bottom, then the bar
// and the info window are added to the same canvas.
void BuildShopScene(World& w) {
    const ThemeColors& t = CurrentTheme();
    GameObject* cam = BuildCamera(w);
    BuildMainTube(w);

    GameObject* manager = w.CreateObject("ShopManager");
    auto* shop = manager->AddComponent<ShopManager>();

    GameObject* canvas = ui::MakeCanvas(w, "ShopCanvas", 0);

    // The list.
    auto [viewport, scroll, content] = ui::MakeScrollList(w, canvas, "ShopScroll", ui::At(540, 1085, 1000, 1630),
                                                          Color(0, 0, 0, 0.18f), {kContentWidth, kLevelZeroHeight}, 40);
    // The manager gets both the scroll component and its content, which starts at the level 0
    // height whatever the current level is.
    shop->scrollRect = scroll;
    shop->ScrollContent = content;

    // The coin rows first, then the two upgrades of no kind, then the level's prestige.
    ui::Text(w, content, "CoinsTitle", ui::At(kContentWidth / 2, kRowsTop - 80, 760, 100), "Coin upgrades",
             {.fontSize = 66, .color = t.accent});
    // Every kind gets a row at every level; the level only decides where the parts below the rows
    // are placed.
    for (size_t row = 0; row < ShopManager::KindsInShopOrder().size(); ++row) CoinRow(w, content, shop, row);
    const int level = PrestigeManager::CurrentLevel;
    // The rows' foot is 5463.504 at level 0, 7123.974 at level 1 and 8784.444 from level 2 on. It
    // is worked out once, so a level change needs the scene built again to move the panels.
    const int rowsShown = level >= 2 ? 26 : level == 1 ? 21 : kKindsAtStart;
    const float below = kRowsTop + float(rowsShown) * kRowPitch;  // the rows' foot at this level
    ui::Text(w, content, "UpgradesTitle", ui::At(kContentWidth / 2, below + 90, 760, 100), "Upgrades",
             {.fontSize = 66, .color = t.accent});
    // At 500 high, this panel spans 150 to 650 below the rows and the next one 690 to 1190,
    // leaving a gap of 40.
    BoostPanel(w, content,
               {.cy = below + 400,
                .title = "Coins per tap",
                .icons = {"coins/bronze.svg"},
                .hint = "Each tap of the block releases one more coin",
                .buttonName = "BuyCPC",
                .look = "CPC",
                .current = &shop->CoinsPerClickact,
                .price = &shop->CoinsPerClickPriceText,
                .gain = &shop->CoinsPerClickGain,
                .buy = [shop] { shop->BuyCPC(); }});
    BoostPanel(w, content,
               {.cy = below + 940,
                .title = "Winged coin chance",
                .icons = {"coins/wings.svg", "coins/gold.svg"},
                .hint = "Chance each second that a winged coin flies by",
                .buttonName = "BuyWCC",
                .look = "WCC",
                .current = &shop->WingCoinChanceact,
                .price = &shop->WingCoinChancePrice,
                .gain = &shop->WingCoinChanceGain,
                .buy = [shop] { shop->BuyWCC(); }});
    // The prestige panel is 1060 high and so begins 1230 below the rows, again 40 under the panel
    // before it.
    const float prestigeAt = below + 1760;
    // Both panels occupy the same place, so no more than one should be active at a time. Each is
    // added to PrestigeBois, hidden or not, so that the index equals the level.
    for (const PrestigeStep& s : kSteps) {
        GameObject* panel = PrestigePanel(w, content, shop, s, prestigeAt);
        if (s.level != 0) panel->SetActive(false);  // the level's own panel is shown by the ShopManager
        shop->PrestigeBois.emplace_back(panel);
    }
    if (level == 2) {  // other levels keep the scene as built
        // The last world has no prestige: the panel's place tells the player so.
        GameObject* top = ui::Panel(w, content, "LastWorldPanel", ui::At(kContentWidth / 2, prestigeAt, 780, 1060),
                                    t.panelDark, {.radius = 44, .outline = t.outline, .outlineWidth = 8});
        ui::Text(w, top, "Title", ui::At(390, 110, 700, 110), "The last world", {.fontSize = 76, .color = t.accent});
        ui::Text(w, top, "Line", ui::At(390, 230, 700, 70), "You crossed the plains and the cave",
                 {.fontSize = 42, .color = Color(1, 1, 1, 1)});
        // Five pictures, 130 wide and 140 apart, run from x = 45 to x = 735, centred in the 780
        // wide panel.
        const char* kinds[] = {"Mummy", "Oasis", "Temple", "Cactus", "Conspiracy"};
        for (int i = 0; i < 5; ++i)
            ui::Picture(w, top, "Coin", ui::At(110 + 140 * float(i), 480, 130, 130), PictureOfKind(kinds[i]));
        ui::Text(w, top, "Hint", ui::At(390, 720, 700, 140), "Raise the desert coins as far as they go",
                 {.fontSize = 44, .color = Color(1, 1, 1, 0.95f)});
    }
    ui::Text(w, content, "Footer", ui::At(kContentWidth / 2, prestigeAt + 700, 760, 200),
             level >= 2 ? "Every coin kind is yours to upgrade" : "Prestige to find five more coin kinds",
             {.fontSize = 44, .color = Color(1, 1, 1, 0.95f)});

    // The top bar, drawn over the list's upper edge.
    ui::Panel(w, canvas, "TopBar", ui::At(540, 125, 1080, 250), t.panelDark, {.radius = 0});
    ui::MakeButton(w, canvas, "LeaveShop", ui::At(105, 125, 140, 140), "ui/back.svg", [shop] { shop->LeaveShop(); });
    ui::Text(w, canvas, "Title", ui::At(540, 62, 600, 90), "Shop", {.fontSize = 70, .color = t.accent});
    ui::Picture(w, canvas, "CoinIcon", ui::At(330, 172, 84, 84), "ui/coin_icon.svg");
    shop->MoneyText = ui::Text(w, canvas, "MoneyText", ui::At(590, 172, 440, 100), "0",
                               {.fontSize = 80, .color = Color(1, 1, 1, 1), .align = TextAlign::Left});
    // How many units a press of an upgrade button buys; the chosen one is drawn blue.
    const struct {
        const char* arg;
        const char* caption;
    } amounts[] = {{"1", "x1"}, {"10", "x10"}, {"max", "max"}};
    // The buttons' centres are 800, 906 and 1012; the last ends at 1062, inside the 1080 wide bar.
    float x = 800;
    for (const auto& a : amounts) {
        // The lambda owns a string copy of its argument, so it does not depend on the loop
        // variable after the build.
        Button* b = ui::MakeButton(w, canvas, std::string("SetBuyAmount.") + a.arg, ui::At(x, 66, 100, 88),
                                   "ui/btn_grey.svg", [shop, arg = std::string(a.arg)] { shop->SetBuyAmount(arg); },
                                   {.caption = a.caption, .fontSize = 36});
        // The images are stored in the order 1, 10, max, which code using the list by index must
        // follow.
        shop->BuyAmountButtons.emplace_back(b->GetComponent<Image>());
        x += 106;
    }

    // Comes after the list and the bar so that the window covers both, by the same drawing order
    // that puts the bar over the list.
    InfoWindow(w, canvas, shop);
    // Needs the finished camera and canvas: it adds the colour component to the camera and makes
    // it the canvas's world camera.
    BuildSceneExtras(w, cam, canvas);
}
