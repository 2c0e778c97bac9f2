// The settings menu's "Export save" and "Import save" buttons, and the dialog that asks
// before an imported save replaces the player's own.
#include "engine/UI.h"
#include "game/core/SaveTransfer.h"
#include "scenes/SceneParts.h"
#include "scenes/Theme.h"
#include "scenes/UiKit.h"

// Adds a SaveTransfer component to the controller, two buttons to the settings window that start
// an export or import, and a hidden confirmation dialog on the main canvas. The component receives
// the dialog and its details label, and the dialog's buttons report the player's answer back to
// it.
void BuildSaveTransfer(World& w, MainSceneRefs& r) {
    GameObject* settingsWindow = r.settingsPanel;
    // If any of the three is null, nothing is built, so there is never a button without its
    // component.
    if (!settingsWindow || !r.controller || !r.canvas) return;
    const ThemeColors& t = CurrentTheme();
    auto* st = r.controller->AddComponent<SaveTransfer>();
    ui::MakeButton(w, settingsWindow, "ExportSave", ui::At(235, 815, 390, 120), "ui/btn_grey.svg",
                   [st] { st->ExportSave(); }, {.caption = "Export save", .fontSize = 46});
    ui::MakeButton(w, settingsWindow, "ImportSave", ui::At(665, 815, 390, 120), "ui/btn_grey.svg",
                   [st] { st->ImportSave(); }, {.caption = "Import save", .fontSize = 46});

    GameObject* window = nullptr;
    GameObject* menu = ui::Dialog(w, r.canvas, "ImportMenu", {900, 700}, t.panel, &window);
    ui::Text(w, window, "Title", ui::At(450, 100, 800, 120), "Import save", {.fontSize = 80, .color = t.accent});
    st->ConfirmText = Ref<Label>(
        ui::Text(w, window, "ImportDetails", ui::At(450, 300, 820, 220), "", {.fontSize = 46, .color = t.text}));
    // Both answers go through the same method: true for taking the imported save, false for
    // keeping the present one.
    ui::MakeButton(w, window, "ConfirmImport.true", ui::At(235, 560, 390, 140), "ui/btn_green.svg",
                   [st] { st->ConfirmImport(true); }, {.caption = "Import", .fontSize = 52});
    ui::MakeButton(w, window, "ConfirmImport.false", ui::At(665, 560, 390, 140), "ui/btn_red.svg",
                   [st] { st->ConfirmImport(false); }, {.caption = "Keep mine", .fontSize = 52});
    menu->SetActive(false);
    st->ConfirmMenu = Ref<GameObject>(menu);
}
