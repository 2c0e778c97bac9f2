// The controller's coin burst and its winged-coin spawns, and the coins the awards need:
// the coins' seams of the controller.
#include "engine/Physics.h"
#include "game/Subsystems.h"
#include "game/coins/CoinBehaviour.h"
#include "game/coins/CoinsManager.h"
#include "game/coins/SavingCoinsData.h"
#include "game/coins/WingCoin.h"
#include "game/core/GameManager.h"
#include "services/Random.h"

namespace {
// Flings a number of coins out of the world origin, each with its own random velocity scaled by
// the controller's size. With a scale of 0.5, a = 20 and r = -4 give a speed of 10 along the
// coin's up axis and -2 along its right axis; a negative a sends the coin down.
void CoinExplosion(GameManager& gm, int32_t ammount) {
    if (ammount <= 0 || !gm.Coin) return;
    World& w = gm.world();
    IRandom* random = w.platform().random;
    const Vec3 scale = gm.gameObject()->localScale;
    for (int32_t i = 0; i < ammount; ++i) {
        // Without a random source both parts are 0, so the coins are made but get no push.
        const int a = random ? random->Range(-25, 25) : 0;
        const float r = random ? random->RangeFloat(-10, 10) : 0;
        GameObject* c = w.Instantiate(gm.Coin, {0, 0, 0}, 0);
        if (!c) return;
        const Vec3 v = c->Up() * (scale.y * float(a)) + c->Right() * (r * scale.x);
        if (auto* body = c->GetComponent<Rigidbody2D>()) body->velocity = {v.x, v.y};
        // The kind is asked for once per coin, so one burst can mix kinds.
        if (auto* coin = c->GetComponent<CoinBehaviour>()) coin->MyCoinBase = CoinsManager::KindForNewCoin();
    }
}

void SpawnWingCoin(GameManager& gm) {
    // Asked for before the template is checked, so KindForNewCoin runs even when no coin is
    // spawned.
    CoinBaseRuntime* kind = CoinsManager::KindForNewCoin();
    if (!gm.WingCoin) return;
    // The copy keeps the template's own position; the coin places itself on its first frame.
    GameObject* o = gm.world().Instantiate(gm.WingCoin);
    if (!o) return;
    if (auto* wing = o->GetComponent<::WingCoin>()) wing->MyCoinBase = kind;
}
}  // namespace

// Plugs the coin code into the controller's static hooks. They are plain assignments, so a second
// call just sets the same functions again.
void subsystems::InstallCoinsSeams() {
    GameManager::seams.catalogueReady = [] { return CoinsManager::AllCoins.has_value(); };
    GameManager::seams.buildCatalogue = [](GameManager& gm) {
        if (auto* cm = gm.gameObject()->GetComponent<CoinsManager>()) cm->InitializeCoins();
    };
    GameManager::seams.moveOldSave = &subsystems::MoveOldSave;
    GameManager::seams.deleteCoinFile = [] { SavingCoinsData::DeleteObject(); };
    // Takes no controller and finds the catalogue through OnController, while buildCatalogue looks
    // on the controller it is given; both do nothing when there is none.
    GameManager::seams.rebuildCatalogue = [] {
        if (CoinsManager* catalogue = CoinsManager::OnController()) catalogue->InitializeCoins();
    };
    GameManager::seams.coinExplosion = &CoinExplosion;
    GameManager::seams.spawnWingCoin = &SpawnWingCoin;
    GameManager::seams.instantCash = [] { return CoinsManager::CreateOfflineCash(); };
    GameManager::seams.holdBestCoin = [] { GameManager::BestCoin = CoinsManager::GetBestUnlockedCoin(); };
}
