// The economy simulator: the draw odds it plans with, its plans, the bookkeeping of a
// run, and the early pacing of the shipped coin definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestWorld.h"
#include "app/SimEconomy.h"
#include "app/Simulator.h"
#include "game/coins/CoinBaseRuntime.h"

namespace fs = std::filesystem;

TEST(SimEconomy, DrawOddsWalkFromTheRarestKindAndFallBackToTheLast) {
    CoinBaseRuntime galaxy, silver, bronze;
    galaxy.Chance = 2, galaxy.Worth = 1000;
    silver.Chance = 50, silver.Worth = 10;
    bronze.Chance = 0, bronze.Worth = 1;  // the fallback takes what is left even at 0
    const std::vector<const CoinBaseRuntime*> kinds = {&galaxy, &silver, &bronze};
    const std::vector<double> p = sim::DrawProbabilities(kinds);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_DOUBLE_EQ(p[0], 0.02);
    EXPECT_DOUBLE_EQ(p[1], 0.98 * 0.5);
    EXPECT_DOUBLE_EQ(p[2], 0.98 * 0.5);
    EXPECT_DOUBLE_EQ(sim::ExpectedWorth(kinds), 0.02 * 1000 + 0.49 * 10 + 0.49 * 1);
}

TEST(SimPlan, DurationsAndBadItems) {
    auto plan = sim::ParsePlan("active:60m,away:2h,active:90,away:1.5h,active:30s");
    ASSERT_TRUE(plan) << plan.error().message;
    const std::vector<std::pair<bool, double>> want = {
        {false, 3600}, {true, 7200}, {false, 90}, {true, 5400}, {false, 30}};
    ASSERT_EQ(plan->size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ((*plan)[i].away, want[i].first) << i;
        EXPECT_DOUBLE_EQ((*plan)[i].seconds, want[i].second) << i;
    }
    for (const char* bad : {"", "active", "idle:5m", "away:", "away:5x", "away:-1m", "active:5m,,away:1h"})
        EXPECT_FALSE(sim::ParsePlan(bad)) << bad;
}

namespace {
struct Row {
    double seconds;
    std::string phase, balance, earned, event, amount;
};
std::vector<Row> ReadCsv(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // header
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, ',')) f.push_back(cell);
        if (line.back() == ',') f.emplace_back();
        if (f.size() != 9) {
            ADD_FAILURE() << "bad row: " << line;
            continue;
        }
        rows.push_back({std::stod(f[0]), f[1], f[3], f[4], f[7], f[8]});
    }
    return rows;
}
bool IsPurchase(const std::string& event) {
    return !event.empty() && event != "start" && event != "end" && event != "away" && event != "return" &&
           event != "prestige";
}
}  // namespace

// The shipped coin definitions keep their early promises for the value player at 5 taps a
// second: a purchase within 15 s, no wait over 90 s, a mini game within 10 minutes, and
// time away after it pays. The run's bookkeeping adds up: all it earned is its balance and
// what it spent.
TEST(SimRun, ShippedAssetEarlyPacingAndTheBooksOfARun) {
    TestWorld tw;  // for its temporary folder
    const std::string csv = tw.dataDir() + "/run.csv";
    sim::Options o;
    o.assetsDir = TestWorld::AssetsDir();
    o.plan = {{false, 600}, {true, 1800}, {false, 30}};
    o.csv = csv;
    o.progress = false;
    std::ostringstream progress;
    Result<sim::Milestones> m = sim::Run(o, progress);
    ASSERT_TRUE(m) << m.error().message;
    ASSERT_TRUE(m->firstPurchase);
    EXPECT_LE(*m->firstPurchase, 15);
    EXPECT_LE(m->longestWaitFirst30Min, 90);
    ASSERT_TRUE(m->firstMiniGame);
    EXPECT_LE(*m->firstMiniGame, 600);
    ASSERT_TRUE(m->firstOfflinePayout);
    EXPECT_NEAR(*m->firstOfflinePayout, 2400, 0.5);
    EXPECT_NEAR(m->gameSeconds, 2430, 0.5);

    const std::vector<Row> rows = ReadCsv(csv);
    ASSERT_GE(rows.size(), 3u);
    BigInteger spent = 0;
    int purchases = 0;
    for (const Row& r : rows)
        if (IsPurchase(r.event)) spent += *bigint::Parse(r.amount), ++purchases;
    EXPECT_EQ(purchases, m->purchases);
    const Row& last = rows.back();
    EXPECT_EQ(last.event, "end");
    EXPECT_EQ(last.balance, m->balance);
    EXPECT_EQ(*bigint::Parse(last.earned), *bigint::Parse(last.balance) + spent);
    // The payout for the time away is credited on return.
    auto ret = std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.event == "return"; });
    ASSERT_NE(ret, rows.end());
    EXPECT_EQ(ret->amount, m->firstOfflinePayoutAmount);
    EXPECT_EQ(ret->phase, "active");
}

// Two runs of the same plan and seed come out the same, time away and its pay included
// (the game's clock, not the machine's, decides how long the player was away).
TEST(SimRun, SamePlanAndSeedGiveTheSameRun) {
    TestWorld tw;
    sim::Options o;
    o.assetsDir = TestWorld::AssetsDir();
    o.plan = {{false, 420}, {true, 1800}, {false, 5}};
    o.progress = false;
    std::vector<std::string> csvs;
    std::vector<sim::Milestones> runs;
    for (int i = 0; i < 2; ++i) {
        o.csv = tw.dataDir() + "/run" + std::to_string(i) + ".csv";
        std::ostringstream progress;
        Result<sim::Milestones> m = sim::Run(o, progress);
        ASSERT_TRUE(m) << m.error().message;
        ASSERT_TRUE(m->firstOfflinePayout) << "the time away must pay for the comparison to mean something";
        runs.push_back(*m);
        std::ifstream in(o.csv);
        csvs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(runs[0].firstOfflinePayoutAmount, runs[1].firstOfflinePayoutAmount);
    EXPECT_EQ(runs[0].balance, runs[1].balance);
    EXPECT_EQ(runs[0].totalEarned, runs[1].totalEarned);
    EXPECT_EQ(runs[0].purchases, runs[1].purchases);
    EXPECT_EQ(csvs[0], csvs[1]);
}

// A run nobody watches (the simulator's) plays the same game as one drawn for a window:
// tube coins, taps, bursts of the boosters and of the time away, a prestige; the same CSV.
TEST(SimRun, UnwatchedRunIsTheWatchedRun) {
    TestWorld tw;
    sim::Options o;
    o.assetsDir = TestWorld::AssetsDir();
    o.ads = true;
    o.plan = {{false, 240}, {true, 300}, {false, 30}};
    o.progress = false;
    std::vector<std::string> csvs;
    std::vector<sim::Milestones> runs;
    for (bool unwatched : {false, true}) {
        o.unwatched = unwatched;
        o.csv = tw.dataDir() + (unwatched ? "/unwatched.csv" : "/watched.csv");
        std::ostringstream progress;
        Result<sim::Milestones> m = sim::Run(o, progress);
        ASSERT_TRUE(m) << m.error().message;
        runs.push_back(*m);
        std::ifstream in(o.csv);
        csvs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_FALSE(runs[0].prestiges.empty());
    EXPECT_TRUE(runs[0].firstMiniGame);
    EXPECT_EQ(runs[1].balance, runs[0].balance);
    EXPECT_EQ(runs[1].prestiges, runs[0].prestiges);
    EXPECT_EQ(csvs[1], csvs[0]);
}
