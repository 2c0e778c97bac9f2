#pragma once
// This machine's choices, kept in the settings file's `device` table (a reset or a
// prestige clears the game's keys, never these): whether usage reports are sent, the
// master, music and effects volumes, and on the desktop the save folder and a quit
// button. Shown in a menu opened from the settings menu; lives on the controller.
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "services/AudioDevice.h"
#include "services/SettingsStore.h"

class Image;
class Label;
class Slider;

class DeviceSettings : public Component {
public:
    static constexpr const char* kMasterVolumeKey = "masterVolume";
    static constexpr const char* kMusicVolumeKey = "musicVolume";
    static constexpr const char* kEffectsVolumeKey = "effectsVolume";
    static constexpr const char* kNotationKey = "notation";  // 0 suffixes, 1 scientific

    Ref<GameObject> DeviceMenu;
    Ref<GameObject> SettingsMenu;  // closing it closes this menu too
    Ref<Image> UsageReportsSwitch;
    Ref<Label> SaveFolderText;
    Ref<Label> NotationText;  // the notation button's caption: an example amount
    Ref<Slider> MasterSlider, MusicSlider, EffectsSlider;
    std::string ONSwitch = "ui/switch_on.svg";
    std::string OFFSwitch = "ui/switch_off.svg";

    void Awake() override;
    void Update(float dt) override;
    void OnApplicationPause(bool paused) override;

    void SetDeviceMenu(bool open);
    void ToggleUsageReports();
    /// Switches amounts between the game's suffixes and scientific notation.
    void ToggleNotation();
    void SetMasterVolume(float v);
    void SetMusicVolume(float v);
    void SetEffectsVolume(float v);
    /// Opens the data folder in the desktop's file manager.
    void OpenSaveFolder();
    /// Ends the run the way closing the window does (the game saves first).
    void QuitGame();

    /// A file:// address for a folder, with everything but plain path characters escaped.
    static std::string FileUrl(const std::string& path);
    /// The volumes stored for this machine (1 when never set).
    static IAudioDevice::Mix StoredMix(const SettingsStore* device);

private:
    SettingsStore& Store();
    void ApplyMix();
    void ShowUsageSwitch();
    void ShowNotation();
    void SetVolume(const char* key, float v);
    SettingsStore memoryOnly_{"device"};  // runs without a device table (tests)
};
