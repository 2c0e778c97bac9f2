#pragma once
// Everything the game reaches outside itself, gathered in one place and passed to the
// world: clock, random source, settings store, files, audio, network and the phone's
// services. Tests and the headless driver fill it with fakes.
#include <string>

class IClock;
class IRandom;
class SettingsStore;
class SaveCommit;
class IAudioDevice;
class IHttpClient;
class IAdsService;
class INotificationsService;
class IOsServices;

struct Platform {
    IClock* clock = nullptr;
    IRandom* random = nullptr;
    SettingsStore* settings = nullptr;
    // This machine's choices (window, volumes, usage reports): a table of its own that a
    // reset or prestige never clears. Null in runs that have none (some tests).
    SettingsStore* device = nullptr;
    // The player's statistics: another table of the same file that a reset or prestige
    // never clears. Null in runs that have none.
    SettingsStore* statistics = nullptr;
    SaveCommit* saves = nullptr;  // the world makes one for dataDir and settings when none is given
    IAudioDevice* audio = nullptr;
    IHttpClient* http = nullptr;
    IAdsService* ads = nullptr;
    INotificationsService* notifications = nullptr;
    IOsServices* os = nullptr;
    std::string dataDir;    // persistent data folder (no trailing slash)
    std::string assetsDir;  // folder holding coins.json, art/ and sounds/

    // Display and app settings: the game writes the first three, the backend reads them.
    int targetFrameRate = -1;
    int vSyncCount = 1;
    bool runInBackground = true;
    int displayRefreshRate = 60;  // reported by the backend (0 when unknown)
    // Set by the game (the settings menu's quit button); the window loop ends the run
    // as if the window was closed.
    bool quitRequested = false;
    // The desktop window: the settings menu shows a quit button only there.
    bool desktopWindow = false;
    // Set by a run whose picture nobody sees (the economy simulator): components may leave
    // out work that changes only how things look. Game state stays the same either way.
    bool unwatched = false;
};
