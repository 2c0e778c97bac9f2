#pragma once
// Idle production: turns the owned mini games into coins without tapping. Once a second
// the roster's production joins a queue capped by the tube's capacity; in between the
// queue is released into the tube in bursts whose size and spacing follow how full it
// is. One instance lives across scenes (tag "Idle", object "IdleManager"); it produces in
// the idle scene, the main scene and the coin shop, and pauses in the two idle shops.
// It also owns the roster of mini games and loads and saves the game state for the idle
// screens through the main controller.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/World.h"
#include "services/BigInt.h"

class IdleManager : public Component {
public:
    /// Released while the idle scene is active: follows the winding track to the bottom.
    Template PipeCoinIdle;
    /// Released in the main scene and the coin shop: leaves the tube and falls.
    Template PipeCoinMain;
    /// Countdown to the next queue fill (seconds).
    float SecondTimer = 0;
    /// Countdown to the next release burst (seconds).
    float TimerForQ = 0;
    /// The owned mini games, in purchase order ("MiniGame1" .. "MiniGame6").
    std::vector<std::string> MiniGame;

    void Awake() override;
    void Start() override;
    void Update(float dt) override;

    void LoadIdleVars();
    void SaveIdleVars();
    void LoadMiniGames();
    void SaveMiniGames();

    void IdleScreen();
    void MainScreen();
    void ShopScreen();
    /// Burst size and pause from the current queue length.
    static void CalculateQNext();
    void OnLevelFinishedLoading(const std::string& scene, int mode);

    /// Coins per second of one mini game kind; 0 for a name outside the six kinds.
    static int ProductionOf(const std::string& kind);
    /// The instance found by the tag "Idle" (nullptr when none exists).
    static IdleManager* Find();

private:
    void ProductionStep(const Template& coin, float dt);
    void ReleaseCoin(const Template& coin);
};
