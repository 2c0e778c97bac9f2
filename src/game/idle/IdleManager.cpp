#include "game/idle/IdleManager.h"

#include "game/coins/CoinBehaviour.h"
#include "game/coins/CoinsManager.h"
#include "game/core/GameManager.h"
#include "game/core/Names.h"
#include "game/idle/SavingMiniGames.h"
#include "services/Log.h"

namespace {
struct KindProduction {
    const char* name;
    int perSecond;
};
constexpr KindProduction kKinds[] = {{"MiniGame1", 2},  {"MiniGame2", 5},  {"MiniGame3", 15},
                                     {"MiniGame4", 50}, {"MiniGame5", 75}, {"MiniGame6", 100}};
}  // namespace

int IdleManager::ProductionOf(const std::string& kind) {
    for (const auto& k : kKinds)
        if (kind == k.name) return k.perSecond;
    return 0;
}

IdleManager* IdleManager::Find() {
    if (!World::HasCurrent()) return nullptr;
    GameObject* o = World::Current().FindWithTag(tag::Idle);
    return o ? o->GetComponent<IdleManager>() : nullptr;
}

void IdleManager::Awake() {
    LoadMiniGames();
    LoadIdleVars();
}

void IdleManager::Start() {
    World& w = world();
    w.OnSceneLoaded(this, [this](const std::string& scene) { OnLevelFinishedLoading(scene, 0); });
    // A scene that brings its own instance creates a duplicate; the older one goes. The
    // newcomer carries on with its timers, so production follows game time only: a scene
    // change must not start a fresh second (a free fill at every entry of the main scene).
    auto all = w.FindGameObjectsWithTag(tag::Idle);
    if (all.size() >= 2) {
        if (auto* older = all.front()->GetComponent<IdleManager>(); older && older != this) {
            SecondTimer = older->SecondTimer;
            TimerForQ = older->TimerForQ;
            older->enabled = false;  // it produces nothing more before it is removed
        }
        w.Destroy(all.front());
    }
    w.DontDestroyOnLoad(gameObject());
    GameManager::QTime = 1;
}

void IdleManager::Update(float) {
    const std::string& scene = world().ActiveSceneName();
    if (scene == "Idle")
        IdleScreen();
    else if (scene == "GamePlay")
        MainScreen();
    else if (scene == "Shop")
        ShopScreen();
}

void IdleManager::LoadIdleVars() {
    if (GameObject* o = world().Find(object::GameManager))
        if (auto* gm = o->GetComponent<GameManager>()) {
            gm->GetAllVars();
            return;
        }
    Log::Warning("IdleManager: no GameManager to load the game state from");
}

void IdleManager::SaveIdleVars() {
    if (GameObject* o = world().Find(object::GameManager))
        if (auto* gm = o->GetComponent<GameManager>()) {
            gm->SaveAllVars();
            return;
        }
    Log::Warning("IdleManager: no GameManager to save the game state with");
}

void IdleManager::LoadMiniGames() {
    GameManager::CoinsPerSecond = 0;
    MiniGame = {};
    if (auto saved = SavingMiniGames::LoadMiniGames(); saved && !saved->MiniGameName.empty())
        MiniGame = std::vector<std::string>(saved->MiniGameName.begin(), saved->MiniGameName.end());
    for (const std::string& kind : MiniGame) GameManager::CoinsPerSecond += ProductionOf(kind);
}

void IdleManager::SaveMiniGames() { SavingMiniGames::SavedMiniGames(MiniGame); }

void IdleManager::IdleScreen() { ProductionStep(PipeCoinIdle, world().DeltaTime()); }
void IdleManager::MainScreen() { ProductionStep(PipeCoinMain, world().DeltaTime()); }
void IdleManager::ShopScreen() { ProductionStep(PipeCoinMain, world().DeltaTime()); }

void IdleManager::ProductionStep(const Template& coin, float dt) {
    using G = GameManager;
    // Fill: reset to 1 rather than adding 1, so fills drift by the rest of a frame.
    SecondTimer -= dt;
    if (SecondTimer < 0) {
        SecondTimer = 1;
        if (G::CoinsPerSecond + G::CoinsInQ > G::CoinsMaxPerQ)
            G::CoinsInQ = G::CoinsMaxPerQ;
        else
            G::CoinsInQ += G::CoinsPerSecond;
    }
    // Release: the burst size is read again after every coin, so a burst shrinks as the
    // queue empties and never takes the queue below 0.
    TimerForQ -= dt;
    if (TimerForQ < 0 && G::CoinsInQ > 0) {
        for (int32_t released = 0; G::CoinsPerCycle > released; ++released) {
            G::CoinsInQ -= 1;
            ReleaseCoin(coin);
            CalculateQNext();
            TimerForQ = G::QTime;
        }
    }
}

void IdleManager::ReleaseCoin(const Template& coin) {
    if (!coin) return;
    GameObject* o = world().Instantiate(coin);
    if (!o) return;
    if (auto* cb = o->GetComponent<CoinBehaviour>()) cb->MyCoinBase = CoinsManager::KindForNewCoin();
}

void IdleManager::CalculateQNext() {
    using G = GameManager;
    struct Step {
        int above;
        float qTime;
        int perCycle;
    };
    static constexpr Step kSteps[] = {{500, 0.005f, 50}, {90, 0.01f, 10}, {80, 0.02f, 8}, {70, 0.05f, 6},
                                      {60, 0.07f, 4},    {50, 0.09f, 2},  {40, 0.1f, 1}};
    for (const Step& s : kSteps)
        if (G::CoinsInQ > s.above) {
            G::QTime = s.qTime;
            G::CoinsPerCycle = s.perCycle;
            return;
        }
    G::QTime = 0.5f;
    G::CoinsPerCycle = 1;
}

void IdleManager::OnLevelFinishedLoading(const std::string& scene, int /*mode*/) {
    if (scene == "Idle") LoadMiniGames();
}
