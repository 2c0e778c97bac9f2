#include "app/GameHost.h"

#include <cstdlib>
#include <filesystem>

#include "app/PlatformServices.h"
#include "app/SaveRestore.h"
#include "game/Subsystems.h"
#include "game/core/Names.h"
#include "scenes/Scenes.h"
#include "services/Ads.h"
#include "services/Log.h"
#include "services/Notifications.h"
#include "services/OsServices.h"
#include "services/SaveBackups.h"
#include "services/SaveCommit.h"
#include "services/XdgDirs.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kCannotSaveToast =
    "Progress cannot be saved right now. Play goes on; it is saved again as soon as it can be.";

// The running executable with symbolic links resolved; empty when the system will not say.
std::string RunningExecutable() {
    std::error_code ec;
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}
}  // namespace

GameHost::GameHost() = default;

GameHost::~GameHost() {
    world_.reset();  // removal hooks still reach the services (and the last commit the backups)
    if (settings_) settings_->SetSavingListener(nullptr);  // it also asked the world's saves
    settings_.reset();
    device_.reset();
    statistics_.reset();
}

std::string GameHost::DefaultDataDir() {
    std::string base = XdgDataHome();
    return base.empty() ? "./tapvault-data" : base + "/tapvault";
}

std::vector<std::string> GameHost::AssetCandidates(const std::string& exePath) {
    std::vector<std::string> out;
    if (!exePath.empty()) {
        fs::path dir = fs::path(exePath).parent_path();
        out.push_back((dir / "assets").string());                            // the build folder, or an unpacked archive
        out.push_back((dir.parent_path() / "share" / "tapvault").string());  // installed under any prefix
    }
    out.emplace_back(TAPVAULT_INSTALL_DATADIR);  // the prefix the build was configured for
    return out;
}

std::string GameHost::FindAssets(const std::string& flag) {
    if (!flag.empty()) return flag;
    auto holdsAssets = [](const fs::path& p) {
        std::error_code ec;
        return fs::exists(p / "coins.json", ec) || fs::exists(p / "art", ec);
    };
    for (const auto& dir : AssetCandidates(RunningExecutable()))
        if (holdsAssets(dir)) return dir;
    return {};
}

std::string GameHost::MissingAssetsMessage(const std::string& flag) {
    std::string tried = flag;
    if (tried.empty())
        for (const auto& dir : AssetCandidates(RunningExecutable())) tried += (tried.empty() ? "" : ", ") + dir;
    return "cannot find the game's assets (tried " + tried + "); pass --assets DIR";
}

Result<FolderLock> GameHost::LockDataFolder(const std::string& dataDir) {
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec || !fs::is_directory(dataDir))
        return MakeError("cannot create the data folder " + dataDir + ": " + (ec ? ec.message() : "not a folder"));
    auto lock = FolderLock::Take(dataDir);
    if (!lock && lock.error().kind == ErrorKind::Busy)
        return MakeError(lock.error().message + "; close it first (nothing was changed)", ErrorKind::Busy);
    return lock;
}

Status GameHost::Init(const AppOptions& o, IAudioDevice* audio) {
    dataDir_ = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
    if (!lock_.Held()) {
        auto lock = LockDataFolder(dataDir_);
        if (!lock) return lock.error();  // ErrorKind::Busy: another copy of the game uses the folder
        lock_ = std::move(*lock);
    }
    assetsDir_ = FindAssets(o.assetsDir);
    if (assetsDir_.empty() || !fs::is_directory(assetsDir_)) {
        return MakeError(MissingAssetsMessage(o.assetsDir), ErrorKind::NotFound);
    }

    // A damaged save with a good backup comes back whole instead of starting over.
    const std::optional<std::string> restored = RestoreDamagedSave(dataDir_, assetsDir_);
    settings_ = std::make_unique<SettingsStore>();
    settings_->Open(dataDir_ + "/settings.sqlite3");
    if (!device_) OpenDevice(dataDir_);
    statistics_ = std::make_unique<SettingsStore>("statistics");
    statistics_->Open(dataDir_ + "/settings.sqlite3");
    ConfigureUsageReports(o, device_.get());

    if (o.Scripted()) {
        // A scripted clock starts at the given time or the machine's local time, and
        // moves with game time.
        manualClock_ = std::make_unique<ManualClock>(o.clockStart.value_or(SystemClock().Now()));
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
    p.device = device_.get();
    p.statistics = statistics_.get();
    p.desktopWindow = !o.headless;
    p.audio = audio;
    p.dataDir = dataDir_;
    p.assetsDir = assetsDir_;
    PlatformServices services = CreatePlatformServices(o, dataDir_, p.clock);
    http_ = std::move(services.http);
    ads_ = std::move(services.ads);
    notifications_ = std::move(services.notifications);
    os_ = std::move(services.os);
    p.http = http_.get();
    p.ads = ads_.get();
    p.notifications = notifications_.get();
    p.os = os_.get();
    InstallGameSubsystems();
    world_ = std::make_unique<World>(p);
    RegisterScenes(*world_);

    WatchSaving();
    if (restored && os_) os_->ShowToast(*restored);
#ifndef __EMSCRIPTEN__
    // Automatic backups (the browser build has no threads for their writer, so none there).
    if (SaveCommit* saves = world_->platform().saves) {
        snapshots_ = std::make_unique<backups::Schedule>(dataDir_, p.clock);
        saves->SetCommittedListener([this] { snapshots_->Committed(); });
    }
#endif
    return {};
}

void GameHost::WatchSaving() {
    // A store that cannot be written, or saves that start to fail during play (a disk
    // that fills up), do not stop play, but the player is told that progress is not kept
    // until it can be saved again, and told again when it is. Both say it once.
    SaveCommit* saves = world_->platform().saves;
    savingShown_ = settings_->Saving();
    auto tell = [this, saves]() {
        const bool saving = settings_->Saving() && !(saves && saves->Failing());
        if (saving == savingShown_) return;
        savingShown_ = saving;
        if (os_) os_->ShowToast(saving ? "Progress is being saved again." : kCannotSaveToast);
    };
    settings_->SetSavingListener([tell](bool) { tell(); });
    if (saves) saves->SetFailureListener([tell](bool) { tell(); });
    if (!savingShown_ && os_) os_->ShowToast(kCannotSaveToast);
}

SettingsStore& GameHost::OpenDevice(const std::string& dataDir) {
    device_ = std::make_unique<SettingsStore>("device");
    device_->Open(dataDir + "/settings.sqlite3");
    return *device_;
}

void GameHost::SetUrlOpener(std::function<void(const std::string&)> opener) {
    SetPlatformUrlOpener(os_.get(), std::move(opener));
}

void GameHost::Start() { world_->LoadSceneNow(scene::GamePlay); }

void GameHost::Step(float dt) {
    world_->SetSuspended(ads_ && ads_->Showing());
    world_->Step(dt);
    if (ads_) ads_->Tick(dt);
    if (notifications_) notifications_->Tick();
}
