// The idle scene "Idle": balance, roster and queue gauges, the list of owned mini games
// with their upgrade dialog, the winding tube the queued coins run down, and the ways to
// the main scene and the two idle shops.
#include <array>
#include <vector>

#include "game/coins/MovementPath.h"
#include "game/core/GameManager.h"
#include "game/core/Names.h"
#include "game/idle/IdleManager.h"
#include "game/idle/IdleSceneManager.h"
#include "game/idle/MiniGameBase.h"
#include "game/idle/MiniGameUpgrader.h"
#include "game/idle/ScrollViewHandler.h"
#include "scenes/SceneParts.h"
#include "scenes/Scenes.h"
#include "scenes/Theme.h"
#include "scenes/UiKit.h"

namespace {

// ---- the winding track --------------------------------------------------------------
// The track picture is drawn in a 1080 x 1400 box; the box sits on the left of the
// screen, scaled so the list of mini games fits beside it.
constexpr float kTrackScale = 0.8f;
constexpr float kTrackLeft = -116.0f;  // canvas x of the box's left edge
constexpr float kTrackTop = 580.0f;    // canvas y of the box's top edge
constexpr float kTrackArtWidth = 1080.0f, kTrackArtHeight = 1400.0f;
// Below the bottom of the field, so a coin is gone before it could reach the point.
constexpr float kExitWorldY = -6.5f;

Vec2 TrackToWorld(float px, float py) {
    return CanvasToWorld({kTrackLeft + kTrackScale * px, kTrackTop + kTrackScale * py});
}

// The track's centreline as drawn: cubic curves through the art's points
// (540,0) (540,180) (220,300) (860,560) (220,820) (860,1080) (540,1200) (540,1400).
struct Cubic {
    Vec2 p0, c1, c2, p1;
};
constexpr std::array<Cubic, 7> kCentreline = {{
    {{540, 0}, {540, 72}, {596.22f, 135.02f}, {540, 180}},
    {{540, 180}, {433.25f, 265.4f}, {220, 163.3f}, {220, 300}},
    {{220, 300}, {220, 576.32f}, {860, 283.68f}, {860, 560}},
    {{860, 560}, {860, 836.32f}, {220, 543.68f}, {220, 820}},
    {{220, 820}, {220, 1096.32f}, {860, 803.68f}, {860, 1080}},
    {{860, 1080}, {860, 1216.7f}, {646.75f, 1114.6f}, {540, 1200}},
    {{540, 1200}, {477.53f, 1249.98f}, {540, 1320}, {540, 1400}},
}};
constexpr int kSamplesPerCurve = 4;

Vec2 PointOn(const Cubic& c, float t) {
    float u = 1 - t;
    float a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    return {a * c.p0.x + b * c.c1.x + d * c.c2.x + e * c.p1.x, a * c.p0.y + b * c.c1.y + d * c.c2.y + e * c.p1.y};
}

/// World positions of the path points, from the top of the track to below the field.
std::vector<Vec2> TrackPoints() {
    std::vector<Vec2> out;
    for (const Cubic& c : kCentreline)
        for (int i = 0; i < kSamplesPerCurve; ++i) {
            Vec2 p = PointOn(c, float(i) / kSamplesPerCurve);
            out.push_back(TrackToWorld(p.x, p.y));
        }
    Vec2 end = TrackToWorld(kCentreline.back().p1.x, kCentreline.back().p1.y);
    out.push_back(end);
    out.emplace_back(end.x, kExitWorldY);
    return out;
}

// The glass colour of each tube kind, so the track takes on the look of the tube owned.
Color TubeTint(int32_t tube) {
    static const uint32_t glass[] = {0xffffff, 0xff5a5a, 0xff3fd8, 0xffe14a, 0x3f8cff, 0x58d83a, 0x9fe8ff, 0xe9c27a};
    if (tube < 1 || tube > 8) return Color(1, 1, 1, 1);
    Color g = Color::Hex(glass[tube - 1]);
    constexpr float k = 0.55f;  // how much of the glass colour shows over the grey art
    return Color(1 + (g.r - 1) * k, 1 + (g.g - 1) * k, 1 + (g.b - 1) * k, 1);
}

void BuildTrack(World& w) {
    Vec2 centre = TrackToWorld(kTrackArtWidth / 2, kTrackArtHeight / 2);
    GameObject* track = w.CreateObject("IdleTube");
    track->localPosition = {centre.x, centre.y, 0};
    auto* sr = track->AddComponent<SpriteRenderer>();
    sr->sprite = "tubes/idle_path.svg";
    sr->size = {kTrackArtWidth * kTrackScale / kCanvasUnitsPerWorldUnit,
                kTrackArtHeight * kTrackScale / kCanvasUnitsPerWorldUnit};
    sr->sortingOrder = -10;
    sr->color = TubeTint(GameManager::Röhrentype);

    // The owned tube's emblem beside the mouth of the track.
    if (GameManager::Röhrentype >= 2 && GameManager::Röhrentype <= 8) {
        GameObject* badge = w.CreateObject("IdleTubeBadge");
        Vec2 at = TrackToWorld(760, 90);
        badge->localPosition = {at.x, at.y, 0};
        auto* b = badge->AddComponent<SpriteRenderer>();
        b->sprite = "tubeshop/tube" + std::to_string(GameManager::Röhrentype) + ".svg";
        b->size = {0.9f, 0.9f};
        b->sortingOrder = -9;
    }

    GameObject* finish = w.CreateObject("IdlePath");
    finish->tag = tag::Finish;
    auto* path = finish->AddComponent<MovementPath>();
    // A loop never turns the shared direction around, so no coin is sent back up when
    // another one reaches the last point.
    path->PathType = PathTypes::loop;
    int i = 0;
    for (Vec2 p : TrackPoints()) {
        GameObject* point = w.CreateObject("Point" + std::to_string(i++), finish);
        point->localPosition = {p.x, p.y, 0};
        path->PathSequence.emplace_back(point);
    }
}

// ---- the list of owned mini games ------------------------------------------------------

struct KindLook {
    const char* title;
};
constexpr KindLook kKinds[6] = {{"Coin Pusher"}, {"Claw Machine"}, {"Slot Machine"},
                                {"Pinball"},     {"Roulette"},     {"Golden Vault"}};

constexpr float kListWidth = 440;
constexpr float kTileWidth = 420, kTileHeight = 320;
constexpr float kContentTopPadding = 10;

Template TileTemplate(int kind) {
    return [kind](World& w) -> GameObject* {
        const ThemeColors& t = CurrentTheme();
        const std::string kindName = "MiniGame" + std::to_string(kind);
        UIRect r;
        r.anchor = {0.5f, 0};
        r.pivot = {0.5f, 0.5f};
        r.position = {0, kContentTopPadding + ScrollViewHandler::kTileHeight / 2};
        r.size = {kTileWidth, kTileHeight};
        GameObject* tile = w.CreateUIObject("Tile." + kindName, nullptr, r);
        auto* bg = tile->AddComponent<Image>();
        bg->color = t.panel;
        bg->cornerRadius = 28;
        bg->outline = t.outline;
        bg->outlineWidth = 5;
        bg->raycastTarget = false;
        auto* base = tile->AddComponent<MiniGameBase>();
        base->MiniGameType = kindName;
        base->CoinsPerSecond = IdleManager::ProductionOf(kindName);
        auto* up = tile->AddComponent<MiniGameUpgrader>();
        // The top kind has nothing to turn into: its code is outside MG1..MG5.
        up->Name = "MG" + std::to_string(kind);

        ui::Picture(w, tile, "Picture", ui::At(kTileWidth / 2, 100, 170, 170),
                    "minigames/mg" + std::to_string(kind) + ".svg");
        ui::Text(w, tile, "Production", ui::At(kTileWidth / 2, 212, 400, 50),
                 std::string(kKinds[kind - 1].title) + "  +" + std::to_string(base->CoinsPerSecond) + "/s",
                 {.fontSize = 34, .color = t.text});
        const bool top = kind == 6;
        Button* b = ui::MakeButton(w, tile, "OpenMenu", ui::At(kTileWidth / 2, 275, 360, 76),
                                   top ? "ui/btn_max.svg" : "ui/btn_blue.svg", [up] { up->OpenMenu(); },
                                   {.caption = top ? "MAX" : "UPGRADE", .fontSize = 36});
        up->OpenMenuButton = b;
        return tile;
    };
}

void BuildMiniGameList(World& w, GameObject* canvas) {
    const ThemeColors& t = CurrentTheme();
    Color shade = t.panelDark;
    shade.a = 0.6f;
    auto [view, sv, content] = ui::MakeScrollList(w, canvas, "MiniGameList", ui::At(850, 1145, kListWidth, 1110), shade,
                                                  {kListWidth, kContentTopPadding}, 28);
    view->tag = tag::ScrollViewHandler;
    auto* h = view->AddComponent<ScrollViewHandler>();
    h->scrollView = sv;
    Label* hint =
        ui::Text(w, view, "EmptyHint", ui::At(kListWidth / 2, 300, kListWidth - 40, 300),
                 "No mini games yet.\nBuy one in the\nMini Games shop!", {.fontSize = 44, .color = Color(1, 1, 1)});
    hint->gameObject()->SetActive(false);
    h->EmptyHint = hint->gameObject();
    h->ScrollContent = content;
    h->MiniGame1 = TileTemplate(1);
    h->MiniGame2 = TileTemplate(2);
    h->MiniGame3 = TileTemplate(3);
    h->MiniGame4 = TileTemplate(4);
    h->MiniGame5 = TileTemplate(5);
    h->MiniGame6 = TileTemplate(6);
}

// ---- gauges, dialog and buttons -------------------------------------------------------

/// A labelled gauge: caption on the left, numbers on the right, a bar below that grows
/// from the left edge of its trough.
void Gauge(World& w, GameObject* panel, const std::string& caption, float y, Ref<Label>& numbers, Ref<GameObject>& bar,
           Ref<Image>& barImage) {
    const ThemeColors& t = CurrentTheme();
    ui::Text(w, panel, caption + "Caption", ui::At(270, y, 480, 60), caption,
             {.fontSize = 46, .color = t.text, .align = TextAlign::Left});
    numbers = ui::Text(w, panel, caption + "Numbers", ui::At(770, y, 480, 60), "0 / 0",
                       {.fontSize = 46, .color = t.text, .align = TextAlign::Right});
    GameObject* trough =
        ui::Panel(w, panel, caption + "Trough",
                  ui::At(520, y + 75, IdleSceneManager::MaxWidth + 20, IdleSceneManager::kBarHeight + 14), t.panelDark,
                  {.radius = 20});
    UIRect br;
    br.anchor = {0, 0.5f};
    br.pivot = {0, 0.5f};
    br.position = {10, 0};
    br.size = {0, IdleSceneManager::kBarHeight};
    GameObject* b = w.CreateUIObject(caption + "Bar", trough, br);
    auto* im = b->AddComponent<Image>();
    im->sprite = "ui/bar.svg";
    im->raycastTarget = false;
    bar = b;
    barImage = im;
}

void BuildUpgrader(World& w, GameObject* canvas, IdleSceneManager* sm) {
    const ThemeColors& t = CurrentTheme();
    GameObject* win = nullptr;
    GameObject* menu = ui::Dialog(w, canvas, "UpgradeMenu", {900, 980}, t.panel, &win);
    ui::Text(w, win, "Title", ui::At(450, 100, 700, 110), "UPGRADE", {.fontSize = 80, .color = t.accent});
    sm->FromMiniGame = ui::Picture(w, win, "FromMiniGame", ui::At(215, 340, 270, 270), sm->MG1Prev);
    ui::Text(w, win, "Arrow", ui::At(450, 340, 160, 120), ">>", {.fontSize = 90, .color = t.accent});
    sm->ToMiniGame = ui::Picture(w, win, "ToMiniGame", ui::At(685, 340, 270, 270), sm->MG2Prev);
    ui::Picture(w, win, "PriceIcon", ui::At(260, 580, 90, 90), "ui/coin_icon.svg");
    sm->PriceText = ui::Text(w, win, "PriceText", ui::At(500, 580, 420, 110), "0",
                             {.fontSize = 80, .color = t.text, .align = TextAlign::Left});
    sm->UpgraderBuyButton = ui::MakeButton(w, win, "BuyUpgrade", ui::At(450, 800, 520, 150), sm->BuyUsableSprite,
                                           [sm] { sm->BuyUpgrade(); }, {.caption = "BUY", .fontSize = 60});
    ui::MakeButton(w, win, "CloseUpgrader", ui::At(820, 80, 130, 130), "ui/close.svg", [sm] { sm->CloseUpgrader(); });
    menu->SetActive(false);
    sm->UpgradeMenu = menu;
}

}  // namespace

void BuildIdleScene(World& w) {
    const ThemeColors& t = CurrentTheme();
    GameObject* cam = BuildCamera(w);
    // Entered from the main scene, the production object is already there and keeps its
    // state; a second one would reload the stored game state over unsaved changes.
    if (!w.FindWithTag(tag::Idle)) BuildIdleManager(w);
    BuildTrack(w);

    GameObject* canvas = ui::MakeCanvas(w, "IdleCanvas");
    GameObject* ctrl = w.CreateObject(object::IdleSceneManager);
    auto* sm = ctrl->AddComponent<IdleSceneManager>();
    sm->MG1Prev = "minigames/mg1.svg";
    sm->MG2Prev = "minigames/mg2.svg";
    sm->MG3Prev = "minigames/mg3.svg";
    sm->MG4Prev = "minigames/mg4.svg";
    sm->MG5Prev = "minigames/mg5.svg";
    sm->MG6Prev = "minigames/mg6.svg";
    sm->ColorGradient.keys = {{0.0f, Color::Hex(0xe8453c)}, {0.5f, Color::Hex(0xffd23f)}, {1.0f, Color::Hex(0x4cc94a)}};

    ui::Panel(w, canvas, "Header", ui::At(540, 95, 1080, 190), t.panelDark, {.radius = 0});
    ui::MakeButton(w, canvas, "LeaveIdle", ui::At(95, 95, 140, 140), "ui/back.svg", [sm] { sm->LeaveIdle(); });
    ui::Picture(w, canvas, "CoinIcon", ui::At(265, 95, 100, 100), "ui/coin_icon.svg");
    sm->MoneyText = ui::Text(w, canvas, "MoneyText", ui::At(640, 95, 620, 130), "0", {.fontSize = 100});

    GameObject* stats = ui::Panel(w, canvas, "Stats", ui::At(540, 385, 1040, 370), t.panel,
                                  {.radius = 36, .outline = t.outline, .outlineWidth = 6});
    Gauge(w, stats, "MINI GAMES", 45, sm->MiniGamesText, sm->ProgressbarMiniGames, sm->pbarMiniGames);
    Gauge(w, stats, "QUEUE", 215, sm->CoinsText, sm->ProgressbarCoinsinQ, sm->pbarCoins);

    BuildMiniGameList(w, canvas);
    ui::MakeButton(w, canvas, "OpenIdleShop", ui::At(625, 1810, 310, 140), "ui/btn_green.svg",
                   [sm] { sm->OpenIdleShop(); }, {.caption = "MINI GAMES", .fontSize = 44});
    ui::MakeButton(w, canvas, "OpenTubeShop", ui::At(920, 1810, 250, 140), "ui/btn_blue.svg",
                   [sm] { sm->OpenTubeShop(); }, {.caption = "TUBES", .fontSize = 44});
    BuildUpgrader(w, canvas, sm);
    BuildSceneExtras(w, cam, canvas);
}
