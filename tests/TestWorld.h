#pragma once
// A headless world for tests: temporary data folder, file-backed settings store,
// manual clock, seeded random source, silent audio and no network. The game's
// process-wide state starts from its class-initialisation values.
#include <memory>
#include <string>

#include "engine/Platform.h"
#include "engine/World.h"
#include "services/AudioDevice.h"
#include "services/BigInt.h"
#include "services/Clock.h"
#include "services/Http.h"
#include "services/Random.h"
#include "services/SettingsStore.h"

class TestWorld {
public:
    /// Builds the platform; `registerScenes` adds the game's five scenes.
    explicit TestWorld(bool registerScenes = true, uint64_t seed = 12345);
    ~TestWorld();

    World& world() { return *world_; }
    SettingsStore& settings() { return *settings_; }
    /// This machine's table (`device`) in the same settings file.
    SettingsStore& device() { return *device_; }
    /// The player's statistics (`statistics`) in the same settings file.
    SettingsStore& statistics() { return *statistics_; }
    ManualClock& clock() { return clock_; }
    SeededRandom& random() { return random_; }
    SilentAudioDevice& audio() { return audio_; }
    const std::string& dataDir() const { return dataDir_; }

    /// Loads the main scene (as at app start).
    void StartGame();
    /// Runs n frames of dt seconds.
    void Frames(int n, float dt = 1.0f / 60);
    /// Runs frames for `seconds` of game time.
    void Run(float seconds, float dt = 1.0f / 60);
    /// Clicks the active object of that name (press, release, click); false if missing.
    bool Click(const std::string& name);
    /// Drops and re-creates the world on the same data folder and settings file, as a
    /// restart of the app; process-wide state is reset too.
    void Restart();
    /// As Restart, but the folder is left as a kill (SIGKILL, the power gone) leaves it:
    /// what was committed so far, without the saves that ending the run would make.
    void RestartAfterKill();

    /// Replaces the HTTP client (tests of the usage reports).
    void SetHttp(IHttpClient* http);

    static std::string AssetsDir();

private:
    void Build();
    std::string dataDir_;
    bool registerScenes_;
    ManualClock clock_;
    SeededRandom random_;
    SilentAudioDevice audio_;
    OfflineHttpClient offline_;
    IHttpClient* http_ = &offline_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<SettingsStore> device_;
    std::unique_ptr<SettingsStore> statistics_;
    std::unique_ptr<World> world_;
};

/// Resets every class-level field of the game to its class-initialisation value.
void ResetGameClassState();

/// A kind of the shipped coin definitions asset, by name; tests that need today's
/// values of the asset read them here instead of writing them down.
struct ShippedCoin {
    std::string name;  // empty when the asset has no such kind
    int chance = 0;
    BigInteger worth = 0, baseWorth = 0, upgradeWorth = 0, upgradeChance = 0;
};
ShippedCoin ShippedCoinKind(const std::string& name);
/// A price after one purchase that raises it by the factor 1.<hundredths>, as the shop does.
BigInteger RaisedPrice(const BigInteger& price, int hundredths);
