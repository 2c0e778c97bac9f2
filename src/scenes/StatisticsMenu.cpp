// The statistics screen, opened from the Options menu: the lasting figures of the
// player's game, each number in the chosen notation.
#include "game/core/DeviceSettings.h"
#include "game/core/GameManager.h"
#include "game/core/Statistics.h"
#include "scenes/SceneParts.h"
#include "scenes/Theme.h"
#include "scenes/UiKit.h"

void BuildStatisticsMenu(World& w, MainSceneRefs& r) {
    auto* ds = r.controller ? r.controller->GetComponent<DeviceSettings>() : nullptr;
    GameObject* options = ds ? ds->DeviceMenu.get() : nullptr;
    GameObject* optionsWindow = options ? options->Child(0) : nullptr;
    if (!optionsWindow) return;
    const ThemeColors& t = CurrentTheme();
    auto* stats = r.controller->AddComponent<Statistics>();
    stats->SettingsMenu = ds->SettingsMenu;

    ui::MakeButton(
        w, optionsWindow, "SetStatisticsMenu.true", ui::At(665, 1080, 390, 130), "ui/btn_grey.svg",
        [stats] { stats->SetStatisticsMenu(true); }, "Statistics", 48);

    GameObject* window = nullptr;
    GameObject* menu = ui::Dialog(w, ds->SettingsMenu.get(), "StatisticsMenu", {900, 1650}, t.panel, &window);
    ui::Text(w, window, "Title", ui::At(450, 100, 700, 120), "Statistics", 88, t.accent);
    ui::MakeButton(w, window, "SetStatisticsMenu.false", ui::At(810, 90, 130, 130), "ui/close.svg",
                   [stats] { stats->SetStatisticsMenu(false); });

    // Six lines of captions beside six lines of figures.
    ui::Text(w, window, "Captions", ui::At(250, 480, 420, 480),
             "Total earned\nTaps\nWinged coins caught\nTime played\nBest coins per second\nPrestiges", 42, t.text,
             TextAlign::Left);
    stats->ValuesText =
        Ref<Label>(ui::Text(w, window, "Values", ui::At(690, 480, 380, 480), "", 42, t.accent, TextAlign::Right));
    ui::Text(w, window, "KindsTitle", ui::At(450, 800, 800, 90), "Coins credited of each kind", 48, t.text);
    stats->KindsText =
        Ref<Label>(ui::Text(w, window, "Kinds", ui::At(245, 1210, 390, 720), "", 34, t.text, TextAlign::Left));
    stats->KindsTextRight =
        Ref<Label>(ui::Text(w, window, "KindsRight", ui::At(655, 1210, 390, 720), "", 34, t.text, TextAlign::Left));

    menu->SetActive(false);
    stats->StatisticsMenu = Ref<GameObject>(menu);
}
