#pragma once
// The booster panel: flags and countdowns of the four timed boosters (process-wide,
// saved with the game state) and the panel widgets that show them. A running booster
// shows a shrinking, colour-graded bar and an "mm:ss" countdown in place of its button;
// the eight-hours booster shows "CURRENTLY ACTIVE" while in force.
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/UI.h"

class BoosterManager : public Component {
public:
    static inline BoosterManager* bmg = nullptr;
    static inline bool isInstCash = false;
    static inline float InstCashTimer = 0;
    static inline bool isDblCash = false;
    static inline float DblCashTimer = 0;
    static inline bool isWCCash = false;
    static inline float WCCashTimer = 0;
    static inline bool isBCash = false;
    static inline float BCashTimer = 0;

    static void ResetClassState();

    static void StartInstantCash();
    static void StartDoubleMoney();
    static void StartWingCoinMayhem();
    static void StartBestCoin();
    static void StartEightHOffline();
    static void StopInstantCash();
    static void StopDoubleMoney();
    static void StopWingCoinMayhem();
    static void StopBestCoin();
    static void LoadInstCash();
    static void LoadDblCash();
    static void LoadWingCoinMayhem();
    static void LoadBestCoin();
    static void LoadOfflineTime();

    // Widgets (set in the scene); the booster panel part fills these in.
    Ref<GameObject> InstCoinButton, InstCoinProgress, InstCoinProgressTimer, InstCoinProgressImage, InstImage;
    Ref<GameObject> DblCoinButton, DblCoinProgress, DblCoinProgressTimer, DblCoinProgressImage, DblImage;
    Ref<GameObject> WCCoinButton, WCCoinProgress, WCCoinProgressTimer, WCCoinProgressImage, WCImage;
    Ref<GameObject> BCoinButton, BCoinProgress, BCoinProgressTimer, BCCoinProgressImage, BCImage;
    Ref<GameObject> EightHOfflineAdButton, LabelForText, TextInLabel;
    Gradient Colors;
    int maxPixel = 1067;
    float maxINSTtime = 60, maxDbltime = 120, maxWCtime = 60, maxBCtime = 60;

    void Start() override;
    void Update(float dt) override;
    void OnDestroy() override;

    /// A countdown label: the seconds as a time span rounded to the millisecond, shown
    /// as two-digit minutes and seconds with the fraction dropped and no sign.
    static std::string CountdownText(float seconds);
};
