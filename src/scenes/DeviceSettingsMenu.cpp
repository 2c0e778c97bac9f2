// The menu of this machine's settings, opened from the settings menu: usage reports,
// the three volume sliders, the save folder and (on the desktop) a quit button.
#include "game/core/DeviceSettings.h"
#include "game/core/GameManager.h"
#include "scenes/SceneParts.h"
#include "scenes/Theme.h"
#include "scenes/UiKit.h"

namespace {

// A slider named after the operation it calls: a dark track and a bar filled to the value.
Slider* VolumeSlider(World& w, GameObject* parent, const std::string& name, float y, void (DeviceSettings::*set)(float),
                     DeviceSettings* ds) {
    // The radius of 32 is half the track's height of 64, which gives it fully rounded ends. The
    // Slider component goes on the track, and the bar inside it is only its fill picture.
    GameObject* track = ui::Panel(w, parent, name, ui::At(620, y, 440, 64), Color(0, 0, 0, 0.45f), {.radius = 32});
    Image* fill = ui::Picture(w, track, "Fill", ui::Fill(), "ui/bar.svg", false);
    fill->color = CurrentTheme().accent;
    auto* slider = track->AddComponent<Slider>();
    slider->fill = Ref<Image>(fill);
    // The callback runs long after this function has returned, so it holds copies of the object
    // pointer and of the member pointer. Calling through the member pointer lets one helper serve
    // all three volume setters.
    slider->onValueChanged = [ds, set](float v) { (ds->*set)(v); };
    return slider;
}

}  // namespace

void BuildDeviceMenu(World& w, MainSceneRefs& r) {
    GameObject* settingsWindow = r.settingsPanel;
    // BuildSettingsMenu has to run first, because it sets settingsPanel. Without that window or
    // the controller, nothing is built and no DeviceSettings component is added.
    if (!settingsWindow || !r.controller) return;
    const ThemeColors& t = CurrentTheme();
    auto* ds = r.controller->AddComponent<DeviceSettings>();
    // settingsPanel is the window inside the settings dialog, so its parent is taken as the menu
    // itself. If there is no parent, the window stands in for it. The new dialog is created under
    // this object.
    GameObject* settingsMenu = settingsWindow->Parent() ? settingsWindow->Parent() : settingsWindow;
    ds->SettingsMenu = Ref<GameObject>(settingsMenu);

    ui::MakeButton(w, settingsWindow, "SetDeviceMenu.true", ui::At(450, 990, 520, 120), "ui/btn_grey.svg",
                   [ds] { ds->SetDeviceMenu(true); }, {.caption = "Options", .fontSize = 52});

    GameObject* window = nullptr;
    GameObject* menu = ui::Dialog(w, settingsMenu, "DeviceMenu", {900, 1650}, t.panel, &window);
    ui::Text(w, window, "Title", ui::At(450, 100, 700, 120), "Options", {.fontSize = 88, .color = t.accent});
    ui::MakeButton(w, window, "SetDeviceMenu.false", ui::At(810, 90, 130, 130), "ui/close.svg",
                   [ds] { ds->SetDeviceMenu(false); });

    ui::Text(w, window, "UsageLabel", ui::At(300, 260, 480, 110), "Usage reports",
             {.fontSize = 56, .color = t.text, .align = TextAlign::Left});
    // The ON picture is only the starting look. The button's image is handed to DeviceSettings
    // below, so the component can reach the switch it toggles.
    auto* usage = ui::MakeButton(w, window, "ToggleUsageReports", ui::At(680, 260, 240, 120), ds->ONSwitch,
                                 [ds] { ds->ToggleUsageReports(); });
    ds->UsageReportsSwitch = Ref<Image>(usage->GetComponent<Image>());

    // Each row ties a setter to the field that keeps its slider, so the two must name the same
    // volume. The name serves twice: "SetMusicVolume" names the slider's track, and
    // "SetMusicVolumeLabel" its caption.
    const struct {
        const char* label;
        const char* name;
        float y;
        void (DeviceSettings::*set)(float);
        Ref<Slider> DeviceSettings::*field;
    } rows[] = {
        {"Volume", "SetMasterVolume", 420, &DeviceSettings::SetMasterVolume, &DeviceSettings::MasterSlider},
        {"Music", "SetMusicVolume", 560, &DeviceSettings::SetMusicVolume, &DeviceSettings::MusicSlider},
        {"Effects", "SetEffectsVolume", 700, &DeviceSettings::SetEffectsVolume, &DeviceSettings::EffectsSlider},
    };
    for (const auto& row : rows) {
        ui::Text(w, window, std::string(row.name) + "Label", ui::At(210, row.y, 300, 100), row.label,
                 {.fontSize = 52, .color = t.text, .align = TextAlign::Left});
        // The member access binds before the pointer-to-member operator, so this reads as
        // ds->*(row.field) and fills MasterSlider, MusicSlider and EffectsSlider in turn.
        ds->*row.field = Ref<Slider>(VolumeSlider(w, window, row.name, row.y, row.set, ds));
    }

    ui::Text(w, window, "SaveFolderLabel", ui::At(450, 860, 800, 90), "Save folder", {.fontSize = 52, .color = t.text});
    ds->SaveFolderText =
        Ref<Label>(ui::Text(w, window, "SaveFolder", ui::At(450, 950, 820, 70), "", {.fontSize = 34, .color = t.text}));
    ui::MakeButton(w, window, "OpenSaveFolder", ui::At(235, 1080, 390, 130), "ui/btn_blue.svg",
                   [ds] { ds->OpenSaveFolder(); }, {.caption = "Open folder", .fontSize = 48});
    ui::Text(w, window, "NotationLabel", ui::At(300, 1240, 480, 110), "Numbers",
             {.fontSize = 56, .color = t.text, .align = TextAlign::Left});
    Button* notation = ui::MakeButton(w, window, "ToggleNotation", ui::At(680, 1240, 300, 120), "ui/btn_grey.svg",
                                      [ds] { ds->ToggleNotation(); }, {.caption = "1.23M", .fontSize = 48});
    // The caption inside the button is kept, not the button, so "1.23M" is just the text it starts
    // with.
    ds->NotationText = Ref<Label>(ui::Caption(notation));
    // The button exists only where the platform has a desktop window; elsewhere the space at the
    // bottom stays empty.
    if (w.platform().desktopWindow)
        ui::MakeButton(w, window, "QuitGame", ui::At(450, 1460, 520, 150), "ui/btn_red.svg", [ds] { ds->QuitGame(); },
                       {.caption = "Quit game"});

    // The menu starts closed and is opened through SetDeviceMenu, whose buttons are wired above.
    menu->SetActive(false);
    ds->DeviceMenu = Ref<GameObject>(menu);
}
