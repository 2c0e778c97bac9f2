/*
 * Redraws the idle scene's balance, bars and counters each frame and runs the upgrade dialog. A
 * tile leaves its code and itself in the static fields, OpenMiniGameUpgrader turns the code into
 * pictures and a price, Update keeps the buy button in step with the balance, and BuyUpgrade swaps
 * the roster entry, saves and reloads the scene. The price is worked out only when the dialog
 * opens, so BuyUpgrade charges what the last opening left there. Leaving and the two shops go
 * through GameManager.
 */
#include "game/idle/IdleSceneManager.h"

#include "services/Log.h"

#include "game/core/GainFloats.h"
#include "game/core/GameManager.h"
#include "game/core/Names.h"
#include "game/idle/IdleManager.h"
#include "game/idle/MiniGameUpgrader.h"
#include "game/idle/SavingMiniGames.h"
#include "game/idle/ScrollViewHandler.h"
#include "game/shop/PrestigeManager.h"
#include "services/SaveCommit.h"

namespace {
// The width is the fraction of MaxWidth: 5 of 20 mini games give 0.25 and a bar 138.25 wide. The
// fraction is not clamped here, and the bar or its image may be missing on its own.
void SetBar(GameObject* bar, Image* image, const Gradient& g, float fraction) {
    if (bar) bar->rect.size = Vec2(fraction * float(IdleSceneManager::MaxWidth), IdleSceneManager::kBarHeight);
    if (image) image->color = g.Evaluate(fraction);
}
}  // namespace

void IdleSceneManager::Start() {
    if (GameObject* o = world().Find(object::IdleManager)) Idlemgr = o->GetComponent<IdleManager>();
}

void IdleSceneManager::Update(float) {
    using G = GameManager;
    if (Label* l = MoneyText.get()) l->text = G::MakeCommaStellen(bigint::ToText(G::Coins));

    // Without an IdleManager the roster counts as empty, and an empty roster gives a bar of 0
    // without dividing by the limit.
    const size_t n = Idlemgr ? Idlemgr->MiniGame.size() : 0;
    const float f1 = n > 0 ? float(n) / bigint::ToFloat(G::MaxMiniGames) : 0.0f;
    const float f2 = bigint::ToFloat(G::CoinsInQ) / bigint::ToFloat(G::CoinsMaxPerQ);
    SetBar(ProgressbarMiniGames.get(), pbarMiniGames.get(), ColorGradient, f1);
    SetBar(ProgressbarCoinsinQ.get(), pbarCoins.get(), ColorGradient, f2);
    if (Label* l = MiniGamesText.get()) l->text = std::to_string(n) + " / " + bigint::ToText(G::MaxMiniGames);
    if (Label* l = CoinsText.get()) l->text = bigint::ToText(G::CoinsInQ) + " / " + bigint::ToText(G::CoinsMaxPerQ);

    GameObject* menu = UpgradeMenu.get();
    if (menu && menu->ActiveSelf())
        if (Button* b = UpgraderBuyButton.get()) {
            // Tested again each frame, because the balance can change while the dialog is open. An
            // exact match is enough to buy.
            b->interactable = G::Coins >= UpgradeMiniGamePrice;
            if (auto* im = b->GetComponent<Image>()) im->sprite = b->interactable ? BuyUsableSprite : BuyUnusableSprite;
        }
    if (world().BackKeyHeld()) LeaveIdle();
}

void IdleSceneManager::OpenMiniGameUpgrader() {
    using G = GameManager;
    // One row per upgrade: its code, the lowest prestige level that may open it, the pictures
    // before and after, and the two parts of the price. The prices are pointers to GameManager's
    // fields, so a row gives their value at the moment the dialog opens.
    struct Row {
        const char* code;
        int minLevel;
        const std::string* from;
        const std::string* to;
        const BigInteger* base;
        const BigInteger* targetShopPrice;
    };
    const Row rows[] = {
        {"MG1", 0, &MG1Prev, &MG2Prev, &G::UpgradeMiniGameOne, &G::MiniGameTwoPrice},
        {"MG2", 0, &MG2Prev, &MG3Prev, &G::UpgradeMiniGameTwo, &G::MiniGameThreePrice},
        {"MG3", 0, &MG3Prev, &MG4Prev, &G::UpgradeMiniGameThree, &G::MiniGameFourPrice},
        {"MG4", 1, &MG4Prev, &MG5Prev, &G::UpgradeMiniGameFour, &G::MiniGameFivePrice},
        {"MG5", 2, &MG5Prev, &MG6Prev, &G::UpgradeMiniGameFive, &G::MiniGameSixPrice},
    };
    for (const Row& r : rows) {
        if (MiniGameToUpgrade != r.code) continue;
        // MG4 needs prestige level 1 and MG5 level 2. Below that the dialog is not opened and the
        // price keeps its former value.
        if (PrestigeManager::CurrentLevel < r.minLevel) return;
        if (Image* im = FromMiniGame.get()) im->sprite = *r.from;
        if (Image* im = ToMiniGame.get()) im->sprite = *r.to;
        // The target kind's shop price counts twice, and it rises with each shop purchase of that
        // kind. With a base of 100 and a shop price of 300 the upgrade costs 700.
        UpgradeMiniGamePrice = *r.base + 2 * *r.targetShopPrice;
        if (Label* l = PriceText.get()) l->text = G::MakeCommaStellen(bigint::ToText(UpgradeMiniGamePrice));
        if (GameObject* m = UpgradeMenu.get()) m->SetActive(true);
        return;
    }
}

void IdleSceneManager::CloseUpgrader() {
    if (GameObject* m = UpgradeMenu.get()) m->SetActive(false);
}

// Each code leads one kind up. An empty result makes BuyUpgrade leave the roster entry alone.
std::string IdleSceneManager::UpgradeTarget(const std::string& code) {
    if (code == "MG1") return "MiniGame2";
    if (code == "MG2") return "MiniGame3";
    if (code == "MG3") return "MiniGame4";
    if (code == "MG4") return "MiniGame5";
    if (code == "MG5") return "MiniGame6";
    return {};
}

void IdleSceneManager::BuyUpgrade() {
    SaveBatch batch(world().platform().saves);
    const SaveCommit::Staged stagedBefore = GameManager::StagedBeforePurchase();
    // The position must be read while the old list is still there; after the reload
    // ScrollViewHandler::Start restores it.
    ScrollViewHandler::SaveScrollHeightForUpgrade();
    IdleManager* im = IdleManager::Find();
    // No balance test here: the button is only usable while the balance covers the price.
    GameManager::Coins -= UpgradeMiniGamePrice;
    GainFloats::NotePurchase();
    const std::string target = UpgradeTarget(MiniGameToUpgrade);
    MiniGameUpgrader* tile = currentUpgradeMiniGame.get();
    std::string before;
    // The index is checked against the present roster before it is used. The result is kept so
    // that the undo below touches only an entry that was really changed.
    const bool replaced = im && tile && !target.empty() && tile->PlaceOfMinigame >= 0 &&
                          size_t(tile->PlaceOfMinigame) < im->MiniGame.size();
    if (replaced) {
        before = im->MiniGame[size_t(tile->PlaceOfMinigame)];
        // Replaced in place, so the roster keeps its length and the other tiles' indexes stay
        // valid.
        im->MiniGame[size_t(tile->PlaceOfMinigame)] = target;
    }
    if (im) {
        // The roster and the lowered balance are saved together, at once.
        im->SaveIdleVars();
        // The roster goes first, and the commit is tried only if that write succeeded. A failure
        // of either one leads to the undo.
        if (!SavingMiniGames::SavedMiniGames(im->MiniGame) || !GameManager::CommitPurchase(stagedBefore)) {
            // The upgrade could not be kept: undo it and give the price back, rather than
            // charge for an upgrade the reload below would lose.
            if (replaced) im->MiniGame[size_t(tile->PlaceOfMinigame)] = before;
            GameManager::Coins += UpgradeMiniGamePrice;
            GameManager::PurchaseTakenBack();
        }
        // Also recounts CoinsPerSecond, which still reflects the old kind until now: going from
        // MiniGame1 to MiniGame2 lifts it by 3, from 2 to 5.
        im->LoadMiniGames();
    }
    world().LoadScene(scene::Idle);
    CloseUpgrader();
    ScrollViewHandler::SetScrollHeightForUpgrade();
}

void IdleSceneManager::LeaveIdle() {
    // The state is saved before the scene change is requested. Without a GameManager the player
    // stays in the idle scene.
    if (GameManager* gm = GameManager::ByName()) {
        gm->SaveAllVars();
        gm->GotoGame();
        gm->PlayAudioNavigaetBack();
    }
}

void IdleSceneManager::OpenIdleShop() {
    if (GameManager* gm = GameManager::ByName()) {
        gm->GoToIdleShop();
        gm->PlayAudioTapvault();
    }
}

void IdleSceneManager::OpenTubeShop() {
    if (GameManager* gm = GameManager::ByName()) {
        gm->GoToIdleTubeShop();
        gm->PlayAudioTapvault();
    }
}
