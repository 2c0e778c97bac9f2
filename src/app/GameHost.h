#pragma once
// Puts the game together for one run: resolves the data and asset folders, opens the
// settings store, creates the platform services and the world with its five scenes.
// The windowed game and the headless driver both run on it.
#include <memory>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "engine/World.h"
#include "services/AudioDevice.h"
#include "services/Clock.h"
#include "services/FolderLock.h"
#include "services/Http.h"
#include "services/Random.h"
#include "services/Result.h"
#include "services/SettingsStore.h"

class IAdsService;
class INotificationsService;
class IOsServices;
namespace backups {
class Schedule;
}

class GameHost {
public:
    GameHost();
    ~GameHost();

    /// Prepares folders and services. Returns an error (a message for stderr) when the
    /// data folder cannot be created, another copy of the game uses it (ErrorKind::Busy)
    /// or the assets cannot be found.
    Status Init(const AppOptions& o, IAudioDevice* audio);
    /// Creates the data folder and takes its lock; nothing else is created or opened.
    /// Init does it unless a lock was handed over with AdoptLock.
    static Result<FolderLock> LockDataFolder(const std::string& dataDir);
    void AdoptLock(FolderLock lock) { lock_ = std::move(lock); }
    /// Loads the main scene (the game starts).
    void Start();
    /// One frame of the game and of the services that count time (ad stand-in,
    /// notifications). While an ad covers the game, the world is suspended, like on a phone.
    void Step(float dt);
    World& world() { return *world_; }
    ManualClock* manualClock() { return manualClock_.get(); }
    SettingsStore& settings() { return *settings_; }
    /// This machine's choices in the data folder's settings file (table `device`).
    /// The windowed game opens it before its window; Init opens it otherwise.
    SettingsStore& OpenDevice(const std::string& dataDir);
    SettingsStore* device() { return device_.get(); }
    const std::string& dataDir() const { return dataDir_; }
    const std::string& assetsDir() const { return assetsDir_; }
    IAdsService* ads() { return ads_.get(); }
    IOsServices* os() { return os_.get(); }
    INotificationsService* notifications() { return notifications_.get(); }
    /// Lets the windowed game open links through the window system.
    void SetUrlOpener(std::function<void(const std::string&)> opener);

    static std::string DefaultDataDir();
    /// The assets folder: `flag` when given, else the first of AssetCandidates that holds
    /// the game's assets; empty when none does.
    static std::string FindAssets(const std::string& flag);
    /// Where an executable at `exePath` looks for its assets, in order: `assets` beside
    /// it, `../share/tapvault` from its folder, then the install folder the build was
    /// configured for.
    static std::vector<std::string> AssetCandidates(const std::string& exePath);
    /// The error for assets not found, naming the places tried.
    static std::string MissingAssetsMessage(const std::string& flag);

private:
    /// The player is told when progress stops being saved and when it is saved again.
    void WatchSaving();
    std::string dataDir_, assetsDir_;
    FolderLock lock_;  // released last: after the final save
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<SettingsStore> device_;
    std::unique_ptr<SettingsStore> statistics_;
    std::unique_ptr<IClock> clock_;
    std::unique_ptr<ManualClock> manualClock_;
    std::unique_ptr<SeededRandom> random_;
    std::unique_ptr<IHttpClient> http_;
    std::unique_ptr<IAdsService> ads_;
    std::unique_ptr<INotificationsService> notifications_;
    std::unique_ptr<IOsServices> os_;
    std::unique_ptr<IAudioDevice> silentAudio_;
    std::unique_ptr<backups::Schedule> snapshots_;  // outlives the world: its last commit may snapshot
    std::unique_ptr<World> world_;
    bool savingShown_ = true;  // what the player was last told about saving
};
