// The main scene "GamePlay": the controller, the music, the balance, the four menu
// buttons and the settings, credits and booster menus. The play field, themes,
// boosters, offline menu, rating prompt and scenery are added by their parts.
#include "engine/Audio.h"
#include "game/Subsystems.h"
#include "game/boosters/BoosterManager.h"
#include "game/coins/CoinsManager.h"
#include "game/core/GameManager.h"
#include "game/core/MusicManager.h"
#include "game/core/Names.h"
#include "game/shop/BackGroundManager.h"
#include "scenes/SceneParts.h"
#include "scenes/Scenes.h"
#include "scenes/Theme.h"
#include "scenes/UiKit.h"

namespace {

// A menu button in the world (it slides away while the player taps the block).
GameObject* MenuButton(World& w, const std::string& name, float x, const std::string& sprite,
                       std::function<void()> onClick) {
    // These buttons are world objects, not canvas elements, so position and size are in world
    // units. At 1.15 wide and placed 1.4 apart (-2.1, -0.7, 0.7, 2.1), neighbours keep a gap of
    // 0.25; a wider sprite needs new x positions too.
    GameObject* b = w.CreateObject(name);
    b->localPosition = {x, -4.0f, 0};
    auto* sr = b->AddComponent<SpriteRenderer>();
    sr->sprite = sprite;
    sr->size = {1.15f, 1.15f};
    sr->sortingOrder = 20;
    // The collider repeats the sprite's size, so the area that takes a tap matches the picture.
    // Change the two together.
    b->AddComponent<Collider2D>()->size = {1.15f, 1.15f};
    b->AddComponent<Button>()->AddListener(std::move(onClick));
    return b;
}

// Builds the settings and credits dialogs as siblings on the canvas, both hidden, and stores them
// in GameManager, whose methods the buttons call. It needs r.gm and r.canvas to be set, since
// neither is checked here.
void BuildSettingsMenu(World& w, MainSceneRefs& r) {
    const ThemeColors& t = CurrentTheme();
    GameManager* gm = r.gm;
    GameObject* window = nullptr;
    GameObject* menu = ui::Dialog(w, r.canvas, "SettingsMenu", {900, 1300}, t.panel, &window);
    // The inner window is passed on, not the dialog returned by ui::Dialog. BuildDeviceMenu later
    // puts its "Options" button into this window and finds the dialog as its parent.
    r.settingsPanel = window;
    ui::Text(w, window, "Title", ui::At(450, 110, 800, 120), "Settings", {.fontSize = 88, .color = t.accent});
    ui::Text(w, window, "MusicLabel", ui::At(300, 300, 440, 110), "Music",
             {.fontSize = 64, .color = t.text, .align = TextAlign::Left});
    auto* music =
        ui::MakeButton(w, window, "ToggleMusic", ui::At(680, 300, 240, 120), gm->ONSwitch, [gm] { gm->ToggleMusic(); });
    // GameManager gets the switch's image, so it can reach the picture that stands for the music
    // state; the sound switch below is wired the same way.
    gm->MusicButton = music->GetComponent<Image>();
    ui::Text(w, window, "SoundLabel", ui::At(300, 460, 440, 110), "Sound",
             {.fontSize = 64, .color = t.text, .align = TextAlign::Left});
    auto* fx =
        ui::MakeButton(w, window, "ToggleSound", ui::At(680, 460, 240, 120), gm->ONSwitch, [gm] { gm->ToggleSound(); });
    gm->FXButton = fx->GetComponent<Image>();
    ui::MakeButton(w, window, "SetCreditsMenu.true", ui::At(450, 640, 520, 150), "ui/btn_blue.svg",
                   [gm] { gm->SetCreditsMenu(true); }, {.caption = "Credits"});
    ui::MakeButton(w, window, "SetSettingsMenu.false", ui::At(810, 90, 130, 130), "ui/close.svg",
                   [gm] { gm->SetSettingsMenu(false); });
    menu->SetActive(false);
    gm->SettingsMenu = menu;

    // Credits hang from the canvas rather than from the settings dialog, so hiding the settings
    // does not hide them through a parent.
    GameObject* cwin = nullptr;
    GameObject* credits = ui::Dialog(w, r.canvas, "CreditsMenu", {900, 1000}, t.panel, &cwin);
    ui::Text(w, cwin, "Title", ui::At(450, 110, 800, 120), "Credits", {.fontSize = 88, .color = t.accent});
    ui::Picture(w, cwin, "Icon", ui::At(450, 330, 240, 240), "icon.svg");
    ui::Text(w, cwin, "Line1", ui::At(450, 530, 800, 90), "Tapvault", {.fontSize = 72, .color = t.text});
    ui::Text(w, cwin, "Line2", ui::At(450, 640, 800, 80), "Game, art and sound", {.fontSize = 48, .color = t.text});
    ui::Text(w, cwin, "Line3", ui::At(450, 710, 800, 80), "by the Tapvault developers",
             {.fontSize = 48, .color = t.text});
    ui::Text(w, cwin, "Line4", ui::At(450, 850, 800, 80), "Made with SDL2, SQLite and Boost",
             {.fontSize = 42, .color = t.text});
    ui::MakeButton(w, cwin, "SetCreditsMenu.false", ui::At(810, 90, 130, 130), "ui/close.svg",
                   [gm] { gm->SetCreditsMenu(false); });
    credits->SetActive(false);
    gm->CreditsMenu = credits;
}

// Makes only the shell of the dialog, with its title and close button. The window is left in
// r.boosterWindow for the parts built after it, so this has to come before them.
void BuildBoosterMenu(World& w, MainSceneRefs& r) {
    const ThemeColors& t = CurrentTheme();
    GameManager* gm = r.gm;
    GameObject* window = nullptr;
    GameObject* menu = ui::Dialog(w, r.canvas, "BoosterMenu", {960, 1500}, t.panel, &window);
    r.boosterWindow = window;
    ui::Text(w, window, "Title", ui::At(480, 100, 800, 120), "Boosters", {.fontSize = 88, .color = t.accent});
    ui::MakeButton(w, window, "SetBoosterMenu.false", ui::At(870, 90, 130, 130), "ui/close.svg",
                   [gm] { gm->SetBoosterMenu(false); });
    menu->SetActive(false);
    gm->BoosterMenu = menu;
}

}  // namespace

GameObject* BuildCamera(World& w) {
    GameObject* cam = w.CreateObject("Main Camera");
    cam->tag = tag::MainCamera;
    // The colour is read from the theme once, when the camera is built; a later theme change does
    // not reach the camera through this line.
    cam->AddComponent<Camera>()->backgroundColor = CurrentTheme().camera;
    return cam;
}

// Builds the scene in dependency order, passing one MainSceneRefs through the parts: each fills in
// objects that later parts read. The struct is a local and is gone when the build ends, so button
// callbacks must hold component pointers, not a reference to it.
void BuildGamePlayScene(World& w) {
    MainSceneRefs r;
    r.camera = BuildCamera(w);
    BuildBackgroundHolder(w);

    // The controller object: game state, coin catalogue, level theme, effects player.
    GameObject* ctrl = w.CreateObject(object::GameManager);
    ctrl->tag = tag::GameController;
    r.controller = ctrl;
    r.gm = ctrl->AddComponent<GameManager>();
    // This must be on the controller before BuildPlayField runs. That part looks the component up
    // and, if it finds none, silently leaves the coin definitions and pictures unset.
    ctrl->AddComponent<CoinsManager>();
    ctrl->AddComponent<BackGroundManager>();
    // Effects get their own audio source on the controller, while the looping music below plays
    // from a separate object, so the two have separate clips and volumes.
    r.gm->Sounds = ctrl->AddComponent<AudioSource>();

    GameObject* music = w.CreateObject("Music");
    music->tag = tag::Music;
    auto* track = music->AddComponent<AudioSource>();
    track->clip = "music.ogg";
    track->loop = true;
    track->volume = 0.8f;
    music->AddComponent<MusicManager>();

    r.canvas = ui::MakeCanvas(w, "MainCanvas", 0);
    r.topper = ui::Picture(w, r.canvas, "Topper", ui::At(540, 130, 1080, 260), "topper/plains.svg");
    r.gm->CoinText = ui::Text(w, r.canvas, "CoinText", ui::At(540, 110, 420, 130), "0", {.fontSize = 110});
    r.gm->CPSText = ui::Text(w, r.canvas, "CPSText", ui::At(540, 330, 700, 80), "CPS: 0", {.fontSize = 54});

    // A local copy lets the callbacks below capture the pointer by value. Capturing r by reference
    // would leave them pointing at a dead local after the build.
    GameManager* gm = r.gm;
    // The four buttons must exist before BuildPlayField, which hands them to the tap block and
    // adds ButtonsMove to each. It skips a null button, so a wrong order would show no error, only
    // buttons that stay put.
    r.buttonShop = MenuButton(w, object::GotoShop, -2.1f, "buttons/plains/shop.svg", [gm] { gm->GotoShop(); });
    r.buttonIdle = MenuButton(w, "GotoIdle", -0.7f, "buttons/plains/idle.svg", [gm] { gm->GotoIdle(); });
    r.buttonBoost =
        MenuButton(w, "SetBoosterMenu.true", 0.7f, "buttons/plains/booster.svg", [gm] { gm->SetBoosterMenu(true); });
    r.buttonSettings =
        MenuButton(w, "SetSettingsMenu.true", 2.1f, "buttons/plains/settings.svg", [gm] { gm->SetSettingsMenu(true); });

    // Before the menus, so the cues stay beneath an open menu.
    BuildMainScreenCues(w, r);
    // Must precede BuildDeviceMenu, which returns without building anything while settingsPanel is
    // null.
    BuildSettingsMenu(w, r);
    BuildBoosterMenu(w, r);

    // Needs the controller, GameManager and the four buttons from above. It also builds the tap
    // block and the main tube.
    BuildPlayField(w, r);
    WireTheme(w, r);
    // The object made here carries the idle tag. The idle scene searches for that tag and builds
    // its own production object only when none is found.
    BuildIdleManager(w);
    BuildBoosterPanel(w, r);
    BuildSettingsLinks(w, r);
    BuildDeviceMenu(w, r);
    BuildStatisticsMenu(w, r);
    BuildSaveTransfer(w, r);
    BuildResetDialog(w, r);
    BuildRatingPrompt(w, r);
    BuildOfflineManager(w);
    BuildReminders(w);
    BuildPlatformOverlays(w);
    BuildScenery(w, r);
}

void RegisterScenes(World& w) {
    // The subsystems' state tables and seams are in place before any scene is built.
    InstallGameSubsystems();
    // Each entry joins a scene's id and name to the function that fills its world, so a new scene
    // needs all three here.
    w.RegisterScene({scene::GamePlay, scene::GamePlayName, BuildGamePlayScene});
    w.RegisterScene({scene::Shop, scene::ShopName, BuildShopScene});
    w.RegisterScene({scene::Idle, scene::IdleName, BuildIdleScene});
    w.RegisterScene({scene::IdleShop, scene::IdleShopName, BuildIdleShopScene});
    w.RegisterScene({scene::TubeShop, scene::TubeShopName, BuildTubeShopScene});
}
