#pragma once
// `tapvault sim`: a scripted player plays the real game on the headless driver's fixed
// frames and clock, as fast as the machine allows. It taps the block, catches winged
// coins, buys by a named strategy through the same buttons a player presses, prestiges
// as soon as it may, and goes away for stretches of the plan through the game's own
// background and return (so time away is paid by the offline earnings). It writes a
// CSV of the run and prints its milestones.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "services/Result.h"

namespace sim {

enum class Strategy { Cheapest, Value, Idle };

struct Phase {
    bool away = false;
    double seconds = 0;
};

struct Options {
    Strategy strategy = Strategy::Value;
    bool ads = false;  // watch every booster ad as soon as it is offered
    double tapsPerSecond = 5;
    bool catchWings = true;
    std::vector<Phase> plan;      // played once; empty: active play for `hours`
    std::optional<double> hours;  // with a plan: the plan repeats until this much time passed
    uint64_t seed = 1;
    float dt = 1.0f / 60;
    std::string csv;        // empty: no CSV
    std::string assetsDir;  // empty: found as the game finds it
    bool progress = true;   // a line on stderr now and then on long runs
    // Nobody sees the picture, so the game may leave out what changes only how things
    // look, or where (coins in flight). False plays every frame in full, as for a window;
    // the run comes out the same.
    bool unwatched = true;
};

/// Parses the words after `sim`.
Result<Options> ParseOptions(const std::vector<std::string>& args);
/// "active:60m,away:2h" (units s, m, h; a bare number is seconds).
Result<std::vector<Phase>> ParsePlan(const std::string& text);
const char* UsageText();

struct Milestones {
    std::optional<double> firstPurchase;  // game seconds
    double longestWait = 0;               // active seconds between useful purchases
    double longestWaitFirst30Min = 0;
    std::vector<double> longestWaitOnLevel;  // per level reached
    /// Per level: the longest time, at the income of the moment, that the cheapest useful
    /// purchase was out of reach (sampled every second of active play in the main scene).
    std::vector<double> longestReachOnLevel;
    std::optional<double> firstMiniGame;
    std::optional<double> firstOfflinePayout;
    std::string firstOfflinePayoutAmount;
    std::vector<double> prestiges;  // game seconds of each
    int purchases = 0;
    int level = 0;
    std::string balance, totalEarned;
    double gameSeconds = 0;
};

/// Plays the run; the CSV goes to options.csv. Returns the milestones, or an error.
Result<Milestones> Run(const Options& options, std::ostream& progress);
void PrintMilestones(const Milestones& m, std::ostream& out);

/// The command: parses, runs, prints. Returns the exit status.
int Main(const std::vector<std::string>& args);

}  // namespace sim
