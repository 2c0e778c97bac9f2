// The statistics screen, opened from the Options menu: the lasting figures of the
// player's game, each number in the chosen notation.
#include "game/core/DeviceSettings.h"
#include "game/core/GameManager.h"
#include "game/core/Statistics.h"
#include "scenes/SceneParts.h"
#include "scenes/Theme.h"
#include "scenes/UiKit.h"

// Adds the statistics window and the button that opens it, and collects the window's labels in a
// Statistics component on the controller. The options menu must be built first: the first child of
// DeviceMenu receives the button, and without it nothing is made, not even the component. The
// figure labels start empty and are stored in display order, so their position in the lists is
// what ties them to a caption.
void BuildStatisticsMenu(World& w, MainSceneRefs& r) {
    auto* ds = r.controller ? r.controller->GetComponent<DeviceSettings>() : nullptr;
    GameObject* options = ds ? ds->DeviceMenu.get() : nullptr;
    GameObject* optionsWindow = options ? options->Child(0) : nullptr;
    if (!optionsWindow) return;
    const ThemeColors& t = CurrentTheme();
    auto* stats = r.controller->AddComponent<Statistics>();
    stats->SettingsMenu = ds->SettingsMenu;

    // The listener keeps a plain pointer to the component, which therefore has to live as long as
    // the button.
    ui::MakeButton(w, optionsWindow, "SetStatisticsMenu.true", ui::At(665, 1080, 390, 130), "ui/btn_grey.svg",
                   [stats] { stats->SetStatisticsMenu(true); }, {.caption = "Statistics", .fontSize = 48});

    GameObject* window = nullptr;
    GameObject* menu = ui::Dialog(w, ds->SettingsMenu.get(), "StatisticsMenu", {900, 1650}, t.panel, &window);
    ui::Text(w, window, "Title", ui::At(450, 100, 700, 120), "Statistics", {.fontSize = 88, .color = t.accent});
    ui::MakeButton(w, window, "SetStatisticsMenu.false", ui::At(810, 90, 130, 130), "ui/close.svg",
                   [stats] { stats->SetStatisticsMenu(false); });

    // A row per figure: the caption on the left, the figure on the right.
    const char* captions[] = {"Total earned",          "Taps",     "Winged coins caught", "Time played",
                              "Best coins per second", "Prestiges"};
    float y = 250;
    for (const char* caption : captions) {
        ui::Text(w, window, "Caption", ui::At(270, y, 460, 70), caption,
                 {.fontSize = 44, .color = t.text, .align = TextAlign::Left});
        // Entry i belongs to captions[i]; reordering the captions alone would put figures beside
        // the wrong text.
        stats->ValueTexts.emplace_back(ui::Text(w, window, "Value", ui::At(660, y, 340, 70), "",
                                                {.fontSize = 44, .color = t.accent, .align = TextAlign::Right}));
        // Six rows end with a centre at 250 + 5 * 80 = 650, clear of the heading at 800.
        y += 80;
    }
    ui::Text(w, window, "KindsTitle", ui::At(450, 800, 800, 90), "Coins credited of each kind",
             {.fontSize = 48, .color = t.text});
    // Every kind of the three levels fits: two columns of thirteen lines.
    constexpr int kLines = 13;
    for (int i = 0; i < 2 * kLines; ++i) {
        const float x = i < kLines ? 245 : 655, line = float(i % kLines);
        stats->KindTexts.emplace_back(ui::Text(w, window, "Kind", ui::At(x, 880 + 52 * line, 390, 52), "",
                                               {.fontSize = 34, .color = t.text, .align = TextAlign::Left}));
    }

    // Switching off the backdrop hides the window with it, so the screen starts closed.
    menu->SetActive(false);
    stats->StatisticsMenu = Ref<GameObject>(menu);
}
