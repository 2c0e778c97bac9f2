#include "app/GameHost.h"

#include <cstdlib>
#include <filesystem>

#include "app/PlatformServices.h"
#include "platform/Ads.h"
#include "platform/Log.h"
#include "platform/Notifications.h"
#include "platform/OsServices.h"
#include "scenes/Scenes.h"

namespace fs = std::filesystem;

GameHost::GameHost() = default;

GameHost::~GameHost() {
    world_.reset();  // removal hooks still reach the services
    settings_.reset();
}

std::string GameHost::DefaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/tapvault";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/tapvault";
    return "./tapvault-data";
}

std::string GameHost::FindAssets(const std::string& flag, const char* argv0) {
    auto ok = [](const fs::path& p) { return fs::exists(p / "coins.json") || fs::exists(p / "art"); };
    if (!flag.empty()) return flag;
    if (argv0) {
        std::error_code ec;
        fs::path exe = fs::canonical("/proc/self/exe", ec);
        if (ec) exe = fs::path(argv0);
        if (ok(exe.parent_path() / "assets")) return (exe.parent_path() / "assets").string();
    }
    return TAPVAULT_SOURCE_ASSETS;
}

Status GameHost::Init(const AppOptions& o, IAudioDevice* audio) {
    dataDir_ = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
    std::error_code ec;
    fs::create_directories(dataDir_, ec);
    if (ec || !fs::is_directory(dataDir_)) {
        return MakeError("cannot create the data folder " + dataDir_ + ": " + (ec ? ec.message() : "not a folder"),
                         ErrorKind::Io);
    }
    assetsDir_ = FindAssets(o.assetsDir, "tapvault");
    if (!fs::is_directory(assetsDir_)) {
        return MakeError("cannot find the game's assets (tried " + assetsDir_ + "); pass --assets DIR",
                         ErrorKind::NotFound);
    }

    settings_ = std::make_unique<SettingsStore>();
    settings_->Open(dataDir_ + "/settings.sqlite3");

    if (o.headless) {
        // The headless clock starts at the machine's local time and moves with game time.
        manualClock_ = std::make_unique<ManualClock>(SystemClock().Now());
    } else {
        clock_ = std::make_unique<SystemClock>();
    }
    random_ = o.seed ? std::make_unique<SeededRandom>(*o.seed) : std::make_unique<SeededRandom>();
    if (!audio) {
        silentAudio_ = std::make_unique<SilentAudioDevice>(assetsDir_ + "/sounds");
        audio = silentAudio_.get();
    }

    Platform p;
    p.clock = manualClock_ ? static_cast<IClock*>(manualClock_.get()) : clock_.get();
    p.random = random_.get();
    p.settings = settings_.get();
    p.audio = audio;
    p.dataDir = dataDir_;
    p.assetsDir = assetsDir_;
    PlatformServices services = CreatePlatformServices(o, dataDir_);
    http_ = std::move(services.http);
    ads_ = std::move(services.ads);
    notifications_ = std::move(services.notifications);
    os_ = std::move(services.os);
    p.http = http_.get();
    p.ads = ads_.get();
    p.notifications = notifications_.get();
    p.os = os_.get();
    world_ = std::make_unique<World>(p);
    RegisterScenes(*world_);
    return {};
}

void GameHost::SetUrlOpener(std::function<void(const std::string&)> opener) {
    SetPlatformUrlOpener(os_.get(), std::move(opener));
}

void GameHost::Start() { world_->LoadSceneNow(0); }

void GameHost::Step(float dt) {
    world_->SetSuspended(ads_ && ads_->Showing());
    world_->Step(dt);
    if (ads_) ads_->Tick(dt);
    if (notifications_) notifications_->Tick();
}
