#include "game/core/GameManager.h"

#include "engine/Audio.h"
#include "engine/UI.h"
#include "game/core/MusicManager.h"
#include "game/core/Names.h"
#include "game/core/NumberFormat.h"
#include "game/core/Statistics.h"
#include "game/shop/BackGroundManager.h"
#include "game/shop/PrestigeManager.h"
#include "services/Log.h"
#include "services/Random.h"
#include "services/SettingsStore.h"

// The older layout's save moves into the coin catalogue (coins/OldSaveMigration.cpp).
// Until the coin file holds it, its keys (and their marker "SilverWorth") stay, so a
// failed start loses nothing.
void GameManager::DetectOldGameData() { oldSaveMoved_ = seams.moveOldSave && seams.moveOldSave(*this); }

GameManager* GameManager::Controller() {
    if (!World::HasCurrent()) return nullptr;
    GameObject* o = World::Current().FindWithTag(tag::GameController);
    return o ? o->GetComponent<GameManager>() : nullptr;
}

GameManager* GameManager::ByName() {
    if (!World::HasCurrent()) return nullptr;
    GameObject* o = World::Current().Find(object::GameManager);
    return o ? o->GetComponent<GameManager>() : nullptr;
}

// The start-up sequence, run when a controller is created (every load of the main scene).
void GameManager::Awake() {
    World& w = world();
    // 1. Keep one controller: the search lists the oldest first, so the one from an
    //    earlier load goes and the one belonging to this scene stays.
    auto controllers = w.FindGameObjectsWithTag(tag::GameController);
    w.DontDestroyOnLoad(gameObject());
    if (controllers.size() > 1) w.Destroy(controllers.front());
    w.OnSceneUnload(this, [this](bool unloaded) { SaveAfterSceneUnload(unloaded); });

    // 2. Frame pacing follows the display.
    Platform& p = w.platform();
    p.vSyncCount = 0;
    p.targetFrameRate = p.displayRefreshRate > 0 ? p.displayRefreshRate : 60;

    // 3. The coin catalogue, once per process.
    if (!seams.catalogueReady || !seams.catalogueReady()) {
        if (p.settings->HasKey("SilverWorth")) {
            // The migrated coin file and the end of the old layout are saved as one.
            SaveBatch batch(p.saves);
            DetectOldGameData();
            if (oldSaveMoved_) p.settings->DeleteKey("SilverWorth");
        } else if (seams.buildCatalogue) {
            seams.buildCatalogue(*this);
        }
    }
    // 4.-6. Settings, then the rating countdown.
    GetAllVars();
    GetAmmountForRatingUI();
    // The countdown stops at the lowest count rather than wrapping to the highest.
    if (StartsRequiered > INT32_MIN) StartsRequiered = StartsRequiered - 1;
    // 7. Report the start-up (runs on by itself).
    postStartCount();
    // 8. The level's look.
    if (auto* bg = gameObject()->GetComponent<BackGroundManager>()) bg->SetBackGround();
    // 9.
    SaveAmmountForRatingUI();
    // 10.-11. Switch pictures; start the music if it should play and does not.
    if (MusicOn) {
        if (auto* b = MusicButton.get()) b->sprite = ONSwitch;
        GameObject* mm = w.FindWithTag(tag::Music);
        auto* src = mm ? mm->GetComponent<AudioSource>() : nullptr;
        if (src && !src->IsPlaying()) MusicManager::PlayMusic();
    } else if (auto* b = MusicButton.get()) {
        b->sprite = OFFSwitch;
    }
    if (auto* b = FXButton.get()) b->sprite = SoundOn ? ONSwitch : OFFSwitch;
    // 12. The rating prompt when the countdown has run out.
    if (StartsRequiered < 0) {
        OpenRating();
        StartsRequiered = 400;
        SaveAmmountForRatingUI();
    }
}

// Coins still flying when a scene is left are credited as they are removed, after the
// last save; the next main scene would load the store over them. When that happens, the
// state is saved right after the removal, so nothing earned is lost.
void GameManager::SaveAfterSceneUnload(bool unloaded) {
    if (!unloaded) {
        coinsBeforeUnload_ = Coins;
        return;
    }
    const bool keep = keepStoreAtNextLoad_, save = saveAtNextLoad_;
    keepStoreAtNextLoad_ = false;
    saveAtNextLoad_ = false;
    if (keep || (!save && Coins == coinsBeforeUnload_) || Controller() != this) return;
    SaveAllVars();
}

// When the app ends, coins still flying have just been credited (the world removes the
// newest objects first): save, so they are not lost with the process.
void GameManager::OnDestroy() {
    if (world().ShuttingDown() && world().platform().settings) SaveAllVars();
}

void GameManager::Update(float dt) {
    World& w = world();
    const bool main = w.ActiveSceneName() == scene::GamePlayName;
    timeLeft -= dt;
    if (timeLeft < 0 && main) {
        if (auto* l = CPSText.get()) l->text = "CPS: " + MakeCommaStellen(bigint::ToText(CPS));
        Statistics::SecondMeasured(CPS);
        CPS = 0;
        timeLeft = 1;
        int r = w.platform().random->Range(0, 100);
        if (r < WingCoinChance) SpawnWingCoin();
    }
    if (main)
        if (auto* l = CoinText.get()) ShowCoins(*l);
    if (TimeLeftOnWCMayhem > 0 && main) {
        WCMayhemTime -= dt;
        TimeLeftOnWCMayhem -= dt;
        if (WCMayhemTime < 0) {
            SpawnWingCoin();
            WCMayhemTime = 0.1f;
        }
    }
    if (TimeLeftOnBC > 0)
        TimeLeftOnBC -= dt;
    else if (isBestCoin)
        isBestCoin = false;
    if (w.BackKeyHeld()) ESCPressed();
    SaveWhilePlaying();
}

void GameManager::ShowCoins(Label& label) {
    const int notation = static_cast<int>(CurrentNotation());
    if (notation == shownNotation_ && Coins == shownCoins_ && label.text == shownCoinText_) return;
    label.text = MakeCommaStellen(bigint::ToText(Coins));
    shownCoins_ = Coins;
    shownNotation_ = notation;
    shownCoinText_ = label.text;
}

void GameManager::ESCPressed() {
    GameObject* credits = CreditsMenu.get();
    if (!credits) return;  // the panel is gone with its scene
    GameObject* settings = SettingsMenu.get();
    GameObject* booster = BoosterMenu.get();
    if (credits->ActiveSelf()) {
        SetCreditsMenu(false);
    } else if (settings && settings->ActiveSelf()) {
        settings->SetActive(false);
    } else if (booster && booster->ActiveSelf()) {
        booster->SetActive(false);
    } else {
        return;
    }
    PlayAudioNavigaetBack();
}

void GameManager::SetBoosterMenu(bool yesno) {
    if (auto* m = BoosterMenu.get()) m->SetActive(yesno);
}

void GameManager::SetSettingsMenu(bool yesno) {
    if (auto* m = SettingsMenu.get()) m->SetActive(yesno);
}

void GameManager::SetCreditsMenu(bool yesno) {
    GameObject* credits = CreditsMenu.get();
    GameObject* settings = SettingsMenu.get();
    if (credits) credits->SetActive(yesno);
    if (yesno && settings && settings->ActiveSelf()) settings->SetActive(false);
    if (!yesno && settings) settings->SetActive(true);
}

void GameManager::GotoShop() {
    SaveAllVars();
    world().LoadScene(scene::Shop);
}
void GameManager::GotoGame() { world().LoadScene(scene::GamePlay); }
void GameManager::GotoIdle() { world().LoadScene(scene::Idle); }
void GameManager::GoToIdleShop() { world().LoadScene(scene::IdleShop); }
void GameManager::GoToIdleTubeShop() { world().LoadScene(scene::TubeShop); }
