#pragma once
// The main scene controller and the game's whole running state.
//
// The class-level fields are the process-wide game state record: every subsystem reads
// and writes them directly by name (GameManager::Coins). The instance fields are the
// main scene's references (labels, menus, templates, sounds), wired by the scene builder.
// The controller object ("GameManager", tag "GameController") survives scene changes, so
// Update runs in every scene; a reload of the main scene keeps the newest controller.
//
// The operations live in core; what a subsystem does for them comes through the seams
// the subsystems register at start-up (GameManagerSeams below, game/Subsystems.cpp):
//   core/GameManager.cpp          start-up, per-frame routine, back key, menus, scenes
//   core/GameManagerState.cpp     the state table; ResetClassState
//   core/GameManagerSettings.cpp  GetAllVars / SaveAllVars
//   core/GameManagerSound.cpp     switches and sound effects
//   core/NumberFormat.cpp         MakeCommaStellen
//   core/GameManagerRating.cpp    rating prompt, links, toast
//   core/GameManagerUsage.cpp     usage reports
//   core/DetectOldGameData.cpp    old-save migration
//   core/ResetAllGameData.cpp     full reset
//   core/GameManagerAwards.cpp    coin burst, winged coins, ad requests and awards,
//                                 doubled offline payout (through the seams)
// The seams are implemented by coins/CoinsSeams.cpp, boosters/Awards.cpp and
// offline/OfflineSeams.cpp.
#include <chrono>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "services/BigInt.h"
#include "services/Clock.h"
#include "services/SaveCommit.h"

class Label;
class Image;
class AudioSource;
class GameManager;
class CoinKindRef;  // game/coins/CoinKindRef.h

/// The work the coins, boosters and offline subsystems do for the controller. Set once
/// at start-up by the subsystems (game/Subsystems.cpp); an unset seam does nothing.
struct GameManagerSeams {
    // coins
    bool (*catalogueReady)() = nullptr;                 // the coin catalogue is built
    void (*buildCatalogue)(GameManager& gm) = nullptr;  // from the coin file or the definitions
    bool (*moveOldSave)(GameManager& gm) = nullptr;     // true once the coin file holds it
    void (*deleteCoinFile)() = nullptr;
    void (*rebuildCatalogue)() = nullptr;  // on the newest controller (after an import)
    void (*coinExplosion)(GameManager& gm, int32_t ammount) = nullptr;
    void (*spawnWingCoin)(GameManager& gm) = nullptr;
    BigInteger (*instantCash)() = nullptr;  // the instant-cash award's amount
    void (*holdBestCoin)() = nullptr;       // BestCoin = the best unlocked kind
    // boosters
    void (*showAd)(const std::string& placement) = nullptr;
    void (*resolveAward)(const std::string& placement) = nullptr;
    // offline
    void (*giveDoubleMoney)() = nullptr;
    /// After a save made while the game is on screen: records in the store that the game
    /// was seen now, should it stop without going to the background (offline earnings).
    void (*markSeen)(GameManager& gm) = nullptr;
};

class GameManager : public Component {
public:
    // ---- balance, tapping and winged coins ----
    static inline BigInteger Coins = 0;
    static inline BigInteger CPS = 0;
    static inline BigInteger CoinsPerClick = 0;
    static inline BigInteger UpgradeCPCPrice = 0;
    static inline BigInteger WingCoinChance = 0;
    static inline BigInteger UpgradeWingCoinChance = 0;
    static inline BigInteger CoinsAmmount = 0;
    static inline float timeLeft = 1;

    // ---- timed boosters driven by the controller ----
    static inline float WCMayhemTime = 0;
    static inline float TimeLeftOnWCMayhem = 0;
    static inline float TimeLeftOnBC = 0;
    // The entry is kept alive, so a prestige that rebuilds the catalogue leaves it valid.
    // Defined with the coins (coins/CoinsState.cpp); include game/coins/CoinKindRef.h to use it.
    static CoinKindRef BestCoin;
    static inline bool isBestCoin = false;

    // ---- offline earnings ----
    static inline int32_t HoursForCollection = 0;
    static inline DateTime NewDate{};
    static inline DateTime OldDate{};
    static inline bool WasOffline = false;
    static inline bool WasOfflineWithAd = false;
    static inline BigInteger MoneytoAdd = 0;

    // ---- sound and rating ----
    static inline bool MusicOn = false;
    static inline bool SoundOn = false;
    static inline int32_t StartsRequiered = 0;

    // ---- idle mode ----
    static inline BigInteger CoinsPerSecond = 0;
    static inline BigInteger CoinsInQ = 0;
    static inline BigInteger CoinsMaxPerQ = 0;
    static inline BigInteger CoinsPerCycle = 10;
    static inline float QTime = 0;
    static inline BigInteger CoinSpeedInPipe = 0;
    static inline BigInteger MaxMiniGames = 0;
    static inline int32_t Röhrentype = 0;
    static inline BigInteger MiniGameOnePrice = 0;
    static inline BigInteger MiniGameTwoPrice = 0;
    static inline BigInteger MiniGameThreePrice = 0;
    static inline BigInteger MiniGameFourPrice = 0;
    static inline BigInteger MiniGameFivePrice = 0;
    static inline BigInteger MiniGameSixPrice = 0;
    static inline BigInteger TubeOnePrice = 0;
    static inline BigInteger TubeTwoPrice = 0;
    static inline BigInteger TubeThreePrice = 0;
    static inline BigInteger TubeFourPrice = 0;
    static inline BigInteger TubeFivePrice = 0;
    static inline BigInteger TubeSixPrice = 0;
    static inline BigInteger TubeSevenPrice = 0;
    static inline BigInteger UpgradeMiniGameOne = BigInteger(12500000);
    static inline BigInteger UpgradeMiniGameTwo = BigInteger(175000000);
    static inline BigInteger UpgradeMiniGameThree = BigInteger(7500000000LL);
    static inline BigInteger UpgradeMiniGameFour = BigInteger(950000000000LL);
    static inline BigInteger UpgradeMiniGameFive = BigInteger(75000000000000LL);

    /// Puts every class-level field back to its class-initialisation value (tests, and
    /// the headless driver between runs in one process): the controller's state table
    /// and every table the subsystems registered (core/StateTable.h).
    static void ResetClassState();
    /// Registers the controller's state table (core/GameManagerState.cpp); first of all.
    static void RegisterStateTable();
    /// The two one-shot marks of the next scene load, cleared (part of the reset).
    static void ResetLoadFlags() { keepStoreAtNextLoad_ = saveAtNextLoad_ = false; }
    /// The timed save starts counting again (part of the reset).
    static void ResetTimedSave() { lastTimedSave_ = lastSeenMarked_ = WallTime{}; }

    // ---- the work the subsystems do for the controller ----
    static inline GameManagerSeams seams;

    // ---- scene references (per instance, set by the main scene builder) ----
    Ref<Label> CoinText;
    Ref<Label> CPSText;
    Template Coin;
    Template WingCoin;
    Ref<GameObject> BoosterMenu;
    Ref<GameObject> SettingsMenu;
    Ref<GameObject> CreditsMenu;
    Ref<Image> MusicButton;
    Ref<Image> FXButton;
    std::string ONSwitch = "ui/switch_on.svg";
    std::string OFFSwitch = "ui/switch_off.svg";
    std::string AdShown;
    std::string BuySound = "buy.wav";
    std::string Tapvault = "tap.wav";
    std::string Rise = "rise.wav";
    std::string navigateButton = "back.wav";
    std::string CantBuy = "cantbuy.wav";
    Ref<AudioSource> Sounds;
    Ref<GameObject> RatingUI;

    // ---- lifecycle ----
    void Awake() override;  // the start-up sequence
    void Update(float dt) override;
    void OnDestroy() override;

    // ---- main scene controller ----
    void ESCPressed();
    void SetBoosterMenu(bool yesno);
    void SetSettingsMenu(bool yesno);
    void SetCreditsMenu(bool yesno);
    void GotoShop();
    void GotoGame();
    void GotoIdle();
    void GoToIdleShop();
    void GoToIdleTubeShop();

    // ---- number display ----
    static std::string MakeCommaStellen(const std::string& number);

    // ---- saved settings ----
    void GetAllVars();
    /// Writes the state to the store (committed at the end of the frame) and, while the
    /// game is on screen, the moment as the last one it was seen (markSeen).
    void SaveAllVars();

    // ---- the timed save while playing ----
    // A game killed during play (SIGKILL, the power gone) keeps what the disk holds: the
    // controller saves every few seconds of wall-clock time when the state changed, so a
    // kill loses at most those seconds. Wall-clock, not game time: a run that plays faster
    // than real time (the simulator) writes no faster. With nothing changed, only the
    // moment the game was last seen is written again, now and then.
    using WallTime = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::seconds kSaveEvery{5};
    static constexpr std::chrono::seconds kSeenEvery{60};
    /// The wall clock of the timed save (tests put their own).
    static inline WallTime (*wallNow)() = &std::chrono::steady_clock::now;
    /// The per-frame check: saves when kSaveEvery has passed since the last check and
    /// something changed (or the last-seen moment is kSeenEvery old).
    void SaveWhilePlaying();

    // ---- sound and music ----
    void ToggleMusic();
    void ToggleSound();
    void PlayAudioTapvault(bool varyPitch = false);
    void PlayAudioBuy();
    void PlayAudioCantBuy();
    void PlayAudioNavigaetBack();
    void PlayAudioRise();
    void StopAudioCantBuy();

    // ---- rating prompt, links and toast ----
    void GetAmmountForRatingUI();
    void SaveAmmountForRatingUI();
    void OpenRating();
    void CloseRating();
    void CloaseRatingWithLater();
    void OpenPlayStorePage();
    void OpenYoutube();
    void OpenDiscord();
    // The game's own name for it, leading underscore included.
    static void _ShowAndroidToastMessage(const std::string& message);  // NOLINT(bugprone-reserved-identifier)

    // ---- usage counters ----
    void postStartCount();
    void postAdsCount();

    // ---- old saves and reset ----
    void DetectOldGameData();
    void ResetAllGameData();

    // ---- saving purchases ----
    /// The staged save files before a purchase, for taking it back.
    static SaveCommit::Staged StagedBeforePurchase();
    /// Commits at once what a purchase changed (its save file and the settings, which
    /// the caller saved first). When that fails the staged files go back to `before`
    /// and false is returned: the caller takes the purchase back and calls
    /// PurchaseTakenBack, which saves the state again and tells the player.
    static bool CommitPurchase(const SaveCommit::Staged& before);
    static void PurchaseTakenBack();

    // ---- coins ----
    void CoinExplosion(int32_t ammount);
    /// Creates one winged coin of the kind rule's kind (used by the refresh and the burst).
    void SpawnWingCoin();

    // ---- ads and awards ----
    void StartInstCashAd();
    void StartDoubleCoinAd();
    void StartEightHOfflineCashAd();
    void StartWingCoinMayhem();
    void StartBestCoin();
    static void ResolveAward(const std::string& placement);
    static void GiveInstantCash();
    static void DoubleLeMoney();
    static void setEightHOffline();
    static void StartWCMayhem();
    static void StartBC();
    static void GiveDoubleMoney();

    /// The next scene load does not save the state first (prestige and the full reset,
    /// which leave the store as they made it).
    static void KeepStoreAsIsAtNextLoad() { keepStoreAtNextLoad_ = true; }
    /// The next scene load saves the state first, whatever was credited (a return from
    /// the background outside the main scene, whose load reloads the store).
    static void SaveStateAtNextLoad() { saveAtNextLoad_ = true; }

    /// The controller found by the tag "GameController" (nullptr when none exists).
    static GameManager* Controller();
    /// The controller on the object named "GameManager".
    static GameManager* ByName();

private:
    void PlayEffect(const std::string& clip);
    // Set by DetectOldGameData once the old save reached the coin file; until then the
    // old keys (and their marker "SilverWorth") stay, so a failed start loses nothing.
    bool oldSaveMoved_ = false;
    static inline bool keepStoreAtNextLoad_ = false;
    static inline bool saveAtNextLoad_ = false;
    // The timed save: the last check (none yet: the first frame starts the count) and the
    // last time the moment of being seen was written.
    static inline WallTime lastTimedSave_{};
    static inline WallTime lastSeenMarked_{};
    void MarkSeen();
    BigInteger coinsBeforeUnload_ = 0;
    void SaveAfterSceneUnload(bool unloaded);
    // The balance label is written again only when the balance, the number notation or the
    // label's text changed since it was last written: formatting a big number every frame costs
    // more than the rest of an idle frame's game work.
    void ShowCoins(Label& label);
    BigInteger shownCoins_ = 0;
    int shownNotation_ = -1;
    std::string shownCoinText_;
};
