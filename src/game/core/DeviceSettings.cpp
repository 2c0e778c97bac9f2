/*
 * Keeps the per-machine choices in a settings store and brings the game and the menu in line with
 * them. The store holds the current values: a setter writes there first, and the volumes are then
 * read back from it and sent to the audio device as one mix. Awake applies what was stored
 * earlier, while Update writes pending changes out at most once a frame.
 */
#include "game/core/DeviceSettings.h"

#include <algorithm>
#include <cctype>

#include "engine/UI.h"
#include "engine/World.h"
#include "game/core/GameManager.h"
#include "game/core/NumberFormat.h"
#include "services/Log.h"
#include "services/OsServices.h"
#include "services/UsageServer.h"

IAudioDevice::Mix DeviceSettings::StoredMix(const SettingsStore* device) {
    IAudioDevice::Mix m;
    if (!device) return m;
    // Clamped on reading as well as on writing, so a stored 1.7 plays as 1.
    auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    m.master = unit(device->GetFloat(kMasterVolumeKey, 1));
    m.music = unit(device->GetFloat(kMusicVolumeKey, 1));
    m.effects = unit(device->GetFloat(kEffectsVolumeKey, 1));
    return m;
}

SettingsStore& DeviceSettings::Store() {
    SettingsStore* d = world().platform().device;
    // Without a device table the choices go to a member store, so the other methods need no null
    // check and the choices last as long as this component.
    return d ? *d : memoryOnly_;
}

void DeviceSettings::Awake() {
    IAudioDevice::Mix m = StoredMix(&Store());
    if (auto* s = MasterSlider.get()) s->SetValue(m.master, false);
    if (auto* s = MusicSlider.get()) s->SetValue(m.music, false);
    if (auto* s = EffectsSlider.get()) s->SetValue(m.effects, false);
    ApplyMix();
    ShowUsageSwitch();
    // Any stored value other than 1 counts as suffixes. The notation has to be set before
    // ShowNotation, which formats its sample with the current one.
    SetNotation(Store().GetInt(kNotationKey, 0) == 1 ? Notation::Scientific : Notation::Suffixes);
    ShowNotation();
    if (auto* t = SaveFolderText.get()) t->text = world().platform().dataDir;
}

void DeviceSettings::ShowNotation() {
    if (auto* t = NotationText.get()) t->text = GameManager::MakeCommaStellen("1234567");
}

void DeviceSettings::ToggleNotation() {
    const bool scientific = CurrentNotation() != Notation::Scientific;
    SetNotation(scientific ? Notation::Scientific : Notation::Suffixes);
    Store().SetInt(kNotationKey, scientific ? 1 : 0);
    ShowNotation();
}

void DeviceSettings::Update(float) {
    GameObject* menu = DeviceMenu.get();
    if (menu && menu->ActiveSelf()) {
        GameObject* settings = SettingsMenu.get();
        // The settings menu's own active flag decides; if that menu no longer exists, this one is
        // left as it is.
        if (settings && !settings->ActiveSelf()) menu->SetActive(false);
    }
    // A slider drag changes the volume every frame; the store is written once a frame.
    if (Store().Dirty()) Store().Commit();
}

void DeviceSettings::OnApplicationPause(bool paused) {
    // Commits right away instead of waiting for the next Update.
    if (paused) Store().Commit();
}

void DeviceSettings::SetDeviceMenu(bool open) {
    if (auto* m = DeviceMenu.get()) m->SetActive(open);
}

void DeviceSettings::ShowUsageSwitch() {
    if (auto* b = UsageReportsSwitch.get()) b->sprite = UsageReportsChosen() ? ONSwitch : OFFSwitch;
}

void DeviceSettings::ToggleUsageReports() {
    const bool on = !UsageReportsChosen();
    SetUsageReportsChosen(on);
    Store().SetInt(kUsageReportsKey, on ? 1 : 0);
    ShowUsageSwitch();
    // The choice is stored even when reports are blocked for this run; only the log message
    // differs.
    if (on && UsageReportsBlocked())
        Log::Info("Usage reports switched on; this run still sends nothing (started with them off)");
    else
        Log::Info(on ? "Usage reports switched on" : "Usage reports switched off; nothing is sent");
}

void DeviceSettings::ApplyMix() {
    // All three volumes are read again, so moving one slider keeps the other two as stored.
    if (IAudioDevice* a = world().platform().audio) a->SetMix(StoredMix(&Store()));
}

void DeviceSettings::SetVolume(const char* key, float v) {
    Store().SetFloat(key, std::clamp(v, 0.0f, 1.0f));
    ApplyMix();
}

void DeviceSettings::SetMasterVolume(float v) { SetVolume(kMasterVolumeKey, v); }
void DeviceSettings::SetMusicVolume(float v) { SetVolume(kMusicVolumeKey, v); }
void DeviceSettings::SetEffectsVolume(float v) { SetVolume(kEffectsVolumeKey, v); }

std::string DeviceSettings::FileUrl(const std::string& path) {
    static const char* kHex = "0123456789ABCDEF";
    std::string url = "file://";
    // The bytes are taken as unsigned because isalnum must not get a negative value and the shift
    // below must give an index from 0 to 15.
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url.push_back(char(c));
        } else {
            // A space (0x20) becomes %20; a character of several UTF-8 bytes gets one escape per
            // byte.
            url.push_back('%');
            url.push_back(kHex[c >> 4]);
            url.push_back(kHex[c & 15]);
        }
    }
    return url;
}

void DeviceSettings::OpenSaveFolder() {
    if (IOsServices* os = world().platform().os) os->OpenURL(FileUrl(world().platform().dataDir));
}

void DeviceSettings::QuitGame() {
    Log::Info("Quit from the settings menu");
    // Only raises a flag, so the caller carries on normally after this returns.
    world().platform().quitRequested = true;
}
