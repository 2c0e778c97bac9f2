#pragma once
// The pieces each subsystem adds to the scenes. The main scene builder creates the
// skeleton (camera, controller, canvas, menus) and hands it to every part in turn;
// each part lives beside the other scene data of its subsystem.
#include "engine/GameObject.h"
#include "engine/UI.h"
#include "engine/World.h"

class GameManager;

struct MainSceneRefs {
    GameObject* camera = nullptr;
    GameObject* controller = nullptr;  // "GameManager", tag "GameController"
    GameManager* gm = nullptr;
    GameObject* canvas = nullptr;         // main canvas (labels, menus)
    GameObject* settingsPanel = nullptr;  // the settings menu's window
    GameObject* boosterWindow = nullptr;  // the booster menu's window
    // World-space menu buttons: shop, idle, booster, settings.
    GameObject* buttonShop = nullptr;
    GameObject* buttonIdle = nullptr;
    GameObject* buttonBoost = nullptr;
    GameObject* buttonSettings = nullptr;
    Image* topper = nullptr;
};

// Coins and the play field: the block, the coin templates, the catalogue's pictures
// and asset, the main tube.
void BuildPlayField(World& w, MainSceneRefs& refs);
/// The tube with its path (object tagged "Finish"), as in the main scene; the coin
/// shop shows it too, since tube coins run there.
void BuildMainTube(World& w);

// Level themes: the background holder (tag "BGS") and the theme manager's wiring.
void BuildBackgroundHolder(World& w);
void WireTheme(World& w, MainSceneRefs& refs);

// Idle mode: the idle production object (tag "Idle").
void BuildIdleManager(World& w);

// Boosters, ads, offline earnings, rating prompt, links, reminders.
void BuildBoosterPanel(World& w, MainSceneRefs& refs);
void BuildRatingPrompt(World& w, MainSceneRefs& refs);
void BuildSettingsLinks(World& w, MainSceneRefs& refs);
/// This machine's settings (usage reports, volumes, save folder, quit), opened from the
/// settings menu.
void BuildDeviceMenu(World& w, MainSceneRefs& refs);
/// The statistics screen, opened from the Options menu (built after it).
void BuildStatisticsMenu(World& w, MainSceneRefs& refs);
void BuildSaveTransfer(World& w, MainSceneRefs& refs);
void BuildOfflineManager(World& w);
void BuildReminders(World& w);
/// Overlays of the desktop stand-ins (ad video, toast); they survive scene loads.
void BuildPlatformOverlays(World& w);
/// The main screen's cues (affordable dots, booster chips, the first tap hint) and the
/// floating amounts layer (built once; it survives scene loads).
void BuildMainScreenCues(World& w, MainSceneRefs& refs);

// Scenery and camera: clouds, glow, canvas binding; the reset dialog.
void BuildScenery(World& w, MainSceneRefs& refs);
void BuildResetDialog(World& w, MainSceneRefs& refs);
/// Camera colour and canvas binding for the other scenes.
void BuildSceneExtras(World& w, GameObject* camera, GameObject* canvas);
