// The rating prompt of the main scene: rate (store page), later, close.
#include "game/core/GameManager.h"
#include "scenes/SceneParts.h"
#include "scenes/Theme.h"
#include "scenes/UiKit.h"

// Builds a hidden dialog on the main canvas whose three buttons each call a different GameManager
// method. The dialog is then stored in the manager's RatingUI field, which gives the manager its
// handle for showing or hiding it.
void BuildRatingPrompt(World& w, MainSceneRefs& refs) {
    const ThemeColors& t = CurrentTheme();
    // Must already be set: the field assignment at the end dereferences it, and the button lambdas
    // keep this raw pointer, so the manager has to live as long as they do.
    GameManager* gm = refs.gm;
    GameObject* window = nullptr;
    GameObject* prompt = ui::Dialog(w, refs.canvas, "RatingPrompt", {880, 860}, t.panel, &window);
    ui::Text(w, window, "Title", ui::At(420, 150, 640, 100), "Enjoying Tapvault?", {.fontSize = 68, .color = t.accent});
    ui::Text(w, window, "Line1", ui::At(440, 300, 760, 80), "A rating in the store helps",
             {.fontSize = 46, .color = t.text});
    ui::Text(w, window, "Line2", ui::At(440, 370, 760, 80), "other players find the game.",
             {.fontSize = 46, .color = t.text});
    ui::MakeButton(w, window, "OpenPlayStorePage", ui::At(440, 530, 560, 150), "ui/btn_green.svg",
                   [gm] { gm->OpenPlayStorePage(); }, {.caption = "Rate now"});
    ui::MakeButton(w, window, "CloaseRatingWithLater", ui::At(440, 710, 560, 130), "ui/btn_blue.svg",
                   [gm] { gm->CloaseRatingWithLater(); }, {.caption = "Later"});
    ui::MakeButton(w, window, "CloseRating", ui::At(815, 65, 110, 110), "ui/close.svg", [gm] { gm->CloseRating(); });
    prompt->SetActive(false);
    gm->RatingUI = prompt;
}
