/*
 * Assembles a game world on a temporary folder and can tear it down and rebuild it on the same
 * data. Build serves the constructor and both restarts, while the clock, random source, audio
 * device and HTTP client are members that carry over. Platform fields that Build leaves alone,
 * such as ads and os, have to be set again after a restart.
 */
#include "TestWorld.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "game/Subsystems.h"
#include "game/coins/CoinsManager.h"
#include "game/core/GameManager.h"
#include "scenes/Scenes.h"
#include "services/Log.h"

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

void ResetGameClassState() {
    InstallGameSubsystems();
    GameManager::ResetClassState();
    CoinsManager::ResetClassState();
}

std::string TestWorld::AssetsDir() { return TAPVAULT_SOURCE_ASSETS; }

TestWorld::TestWorld(bool registerScenes, uint64_t seed)
    : registerScenes_(registerScenes),
      clock_(DateTime::FromCivil(2026, 12, 22, 12, 0, 0)),
      random_(seed),
      audio_(AssetsDir() + "/sounds") {
    std::random_device rd;
    dataDir_ = (fs::temp_directory_path() / ("tapvault-test-" + std::to_string(rd()) + std::to_string(rd()))).string();
    fs::create_directories(dataDir_);
    Log::SetStderrEnabled(false);
    ResetGameClassState();
    Build();
}

TestWorld::~TestWorld() {
    // The world goes first because its platform holds raw pointers to the stores.
    world_.reset();
    settings_.reset();
    device_.reset();
    statistics_.reset();
    std::error_code ec;
    fs::remove_all(dataDir_, ec);
    ResetGameClassState();
}

void TestWorld::Build() {
    settings_ = std::make_unique<SettingsStore>();
    settings_->Open(dataDir_ + "/settings.sqlite3");
    device_ = std::make_unique<SettingsStore>("device");
    device_->Open(dataDir_ + "/settings.sqlite3");
    statistics_ = std::make_unique<SettingsStore>("statistics");
    statistics_->Open(dataDir_ + "/settings.sqlite3");
    Platform p;
    p.clock = &clock_;
    p.random = &random_;
    p.settings = settings_.get();
    p.device = device_.get();
    p.statistics = statistics_.get();
    p.audio = &audio_;
    p.http = http_;
    p.dataDir = dataDir_;
    p.assetsDir = AssetsDir();
    world_ = std::make_unique<World>(p);
    if (registerScenes_) RegisterScenes(*world_);
}

// Also kept in http_, so that Build passes the same client on after a restart. The caller keeps
// ownership.
void TestWorld::SetHttp(IHttpClient* http) {
    http_ = http;
    world_->platform().http = http;
}

void TestWorld::StartGame() { world_->LoadSceneNow(0); }

void TestWorld::Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) world_->Step(dt);
}

void TestWorld::Run(float seconds, float dt) {
    // Rounding gives whole frames even when the float division lands slightly off: 1 s at 1/60 is
    // 60 frames.
    const int n = int(std::lround(seconds / dt));
    Frames(n, dt);
}

// True means the object was found, not that a button reacted; a disabled one ignores the click.
bool TestWorld::Click(const std::string& name) {
    GameObject* o = world_->Find(name);
    if (!o) return false;
    world_->PressObject(o);
    world_->ReleaseObject(o, true);
    return true;
}

void TestWorld::Restart() {
    world_.reset();
    settings_.reset();
    device_.reset();
    statistics_.reset();
    ResetGameClassState();
    Build();
}

void TestWorld::RestartAfterKill() {
    // Every commit is on disk when it returns: the folder now is what a kill leaves. The
    // database's shared-memory index is not copied; the next opening rebuilds it.
    const std::string kept = dataDir_ + ".killed";
    // A leftover copy must go first, as fs::copy fails on files that already exist. The copy is
    // taken while the stores are still open, so anything written as they close lands in the old
    // folder, which is deleted below.
    fs::remove_all(kept);
    fs::copy(dataDir_, kept, fs::copy_options::recursive);
    fs::remove(kept + "/settings.sqlite3-shm");
    world_.reset();
    settings_.reset();
    device_.reset();
    statistics_.reset();
    fs::remove_all(dataDir_);
    fs::rename(kept, dataDir_);
    ResetGameClassState();
    Build();
}

ShippedCoin ShippedCoinKind(const std::string& name) {
    std::ifstream in(TestWorld::AssetsDir() + "/coins.json");
    // With exceptions off, a missing or malformed file gives a discarded value and the caller gets
    // an empty ShippedCoin.
    const nlohmann::json root = nlohmann::json::parse(in, nullptr, false);
    ShippedCoin out;
    if (root.is_discarded() || !root.contains("Coin")) return out;
    for (const auto& k : root["Coin"]) {
        if (k.value("Name", "") != name) continue;
        // An amount that is missing or does not parse becomes -1, which keeps it apart from a real
        // 0.
        auto amount = [&](const char* field) { return bigint::Parse(k.value(field, "")).value_or(BigInteger(-1)); };
        out.name = name;
        out.chance = k.value("Chance", 0);
        out.worth = amount("Worth");
        out.baseWorth = amount("BaseWorth");
        out.upgradeWorth = amount("UpgradeWorth");
        out.upgradeChance = amount("UpgradeChance");
        break;
    }
    return out;
}

// Multiplies before dividing, in whole numbers: 250 raised by 15 gives 250 + 3750 / 100 = 287,
// with the fraction dropped.
BigInteger RaisedPrice(const BigInteger& price, int hundredths) { return price + price * hundredths / 100; }
