// The settings menu's links to the video channel and the players' chat group.
#include "game/core/GameManager.h"
#include "scenes/SceneParts.h"
#include "scenes/UiKit.h"

void BuildSettingsLinks(World& w, MainSceneRefs& refs) {
    GameManager* gm = refs.gm;
    GameObject* window = refs.settingsPanel;
    if (!window) return;
    ui::MakeButton(w, window, "OpenYoutube", ui::At(240, 830, 380, 130), "ui/btn_red.svg", [gm] { gm->OpenYoutube(); },
                   {.caption = "Videos", .fontSize = 48});
    ui::MakeButton(w, window, "OpenDiscord", ui::At(660, 830, 380, 130), "ui/btn_blue.svg", [gm] { gm->OpenDiscord(); },
                   {.caption = "Chat", .fontSize = 48});
}
