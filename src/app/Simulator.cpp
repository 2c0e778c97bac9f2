#include "app/Simulator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/AppOptions.h"
#include "app/GameHost.h"
#include "app/HeadlessDriver.h"
#include "app/SimEconomy.h"
#include "engine/GameObject.h"
#include "game/Subsystems.h"
#include "game/coins/CoinsManager.h"
#include "game/core/GameManager.h"
#include "game/core/Names.h"
#include "game/idle/IdleManager.h"
#include "game/shop/PrestigeManager.h"
#include "game/shop/ShopManager.h"
#include "services/Ads.h"
#include "services/Log.h"

namespace fs = std::filesystem;

namespace sim {
namespace {

// Seconds of a duration "90", "90s", "60m", "2h" or "1.5h".
Result<double> ParseDuration(const std::string& text) {
    if (text.empty()) return MakeError("a duration is empty");
    double scale = 1;
    std::string digits = text;
    switch (text.back()) {
        case 's':
            digits.pop_back();
            break;
        case 'm':
            scale = 60, digits.pop_back();
            break;
        case 'h':
            scale = 3600, digits.pop_back();
            break;
        default:
            break;
    }
    double v = 0;
    if (!ParseFiniteNumber(digits, v) || v < 0 || v > 1e7)
        return MakeError("\"" + text + "\" is not a duration (a number with s, m or h)");
    return v * scale;
}

}  // namespace

Result<std::vector<Phase>> ParsePlan(const std::string& text) {
    std::vector<Phase> plan;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ',')) {
        const size_t colon = item.find(':');
        if (colon == std::string::npos) return MakeError("plan item \"" + item + "\" is not active:TIME or away:TIME");
        const std::string what = item.substr(0, colon);
        if (what != "active" && what != "away")
            return MakeError("plan item \"" + item + "\" is not active:TIME or away:TIME");
        Result<double> seconds = ParseDuration(item.substr(colon + 1));
        if (!seconds) return seconds.error();
        plan.push_back({what == "away", *seconds});
    }
    if (plan.empty()) return MakeError("the plan is empty");
    return plan;
}

const char* UsageText() {
    return "usage: tapvault sim [--strategy cheapest|value|idle] [--ads] [--taps-per-second N]\n"
           "                    [--no-wings] [--plan active:60m,away:2h,...] [--hours H] [--seed N]\n"
           "                    [--dt SECONDS] [--csv FILE] [--assets DIR] [--quiet] [--watched]\n";
}

namespace {

// One flag being read: its name, and its value from "--flag=value" or the next argument.
struct FlagReader {
    const std::vector<std::string>& args;
    size_t& i;
    std::string flag, value;
    bool inlineValue = false;

    Result<std::string> Take() {
        if (inlineValue) return value;
        if (i + 1 >= args.size()) return MakeError(flag + " takes a value");
        return args[++i];
    }
    Result<double> Number(double lo, double hi) {
        Result<std::string> v = Take();
        if (!v) return v.error();
        double d = 0;
        if (!ParseFiniteNumber(*v, d) || d < lo || d > hi)
            return MakeError(flag + " takes a number from " + std::to_string(lo) + " to " + std::to_string(hi));
        return d;
    }
};

Status SetStrategy(FlagReader& r, Options& o) {
    Result<std::string> v = r.Take();
    if (!v) return v.error();
    static const std::pair<const char*, Strategy> kNames[] = {
        {"cheapest", Strategy::Cheapest}, {"value", Strategy::Value}, {"idle", Strategy::Idle}};
    for (const auto& [name, strategy] : kNames) {
        if (*v == name) {
            o.strategy = strategy;
            return {};
        }
    }
    return MakeError("--strategy takes cheapest, value or idle");
}

Status SetPlan(FlagReader& r, Options& o) {
    Result<std::string> v = r.Take();
    if (!v) return v.error();
    Result<std::vector<Phase>> plan = ParsePlan(*v);
    if (!plan) return plan.error();
    o.plan = std::move(*plan);
    return {};
}

// A flag that takes a text and stores it in `Field`.
template <std::string Options::*Field>
Status SetText(FlagReader& r, Options& o) {
    Result<std::string> v = r.Take();
    if (!v) return v.error();
    o.*Field = *v;
    return {};
}

Status SetAds(FlagReader&, Options& o) {
    o.ads = true;
    return {};
}
Status SetNoWings(FlagReader&, Options& o) {
    o.catchWings = false;
    return {};
}
Status SetQuiet(FlagReader&, Options& o) {
    o.progress = false;
    return {};
}
Status SetWatched(FlagReader&, Options& o) {
    o.unwatched = false;
    return {};
}

// A flag either applies itself, or takes a number in [lo, hi] that `setNumber` stores.
struct FlagRule {
    const char* name;
    bool takesValue;
    Status (*apply)(FlagReader&, Options&) = nullptr;
    double lo = 0, hi = 0;
    void (*setNumber)(Options&, double) = nullptr;
};

const FlagRule kFlags[] = {
    {.name = "--strategy", .takesValue = true, .apply = SetStrategy},
    {.name = "--ads", .takesValue = false, .apply = SetAds},
    {.name = "--no-wings", .takesValue = false, .apply = SetNoWings},
    {.name = "--quiet", .takesValue = false, .apply = SetQuiet},
    {.name = "--watched", .takesValue = false, .apply = SetWatched},
    {.name = "--taps-per-second",
     .takesValue = true,
     .lo = 0,
     .hi = 60,
     .setNumber = [](Options& o, double v) { o.tapsPerSecond = v; }},
    {.name = "--hours",
     .takesValue = true,
     .lo = 0,
     .hi = 1000,
     .setNumber = [](Options& o, double v) { o.hours = v; }},
    {.name = "--seed",
     .takesValue = true,
     .lo = 0,
     .hi = 1e15,
     .setNumber = [](Options& o, double v) { o.seed = uint64_t(v); }},
    {.name = "--dt",
     .takesValue = true,
     .lo = 0.001,
     .hi = 1,
     .setNumber = [](Options& o, double v) { o.dt = float(v); }},
    {.name = "--plan", .takesValue = true, .apply = SetPlan},
    {.name = "--csv", .takesValue = true, .apply = SetText<&Options::csv>},
    {.name = "--assets", .takesValue = true, .apply = SetText<&Options::assetsDir>},
};

Status Apply(const FlagRule& rule, FlagReader& r, Options& o) {
    if (rule.apply) return rule.apply(r, o);
    Result<double> v = r.Number(rule.lo, rule.hi);
    if (!v) return v.error();
    rule.setNumber(o, *v);
    return {};
}

}  // namespace

Result<Options> ParseOptions(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        FlagReader r{args, i, args[i], {}};
        if (auto eq = r.flag.find('='); r.flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            r.value = r.flag.substr(eq + 1);
            r.flag.erase(eq);
            r.inlineValue = true;
        }
        const FlagRule* rule = nullptr;
        for (const FlagRule& f : kFlags)
            if (r.flag == f.name && (f.takesValue || !r.inlineValue)) rule = &f;
        if (!rule) return MakeError("unknown option " + args[i]);
        if (Status applied = Apply(*rule, r, o); !applied) return applied.error();
    }
    return o;
}

namespace {

// The headless driver with its input made available to the player below.
class Driver : public HeadlessDriver {
public:
    using HeadlessDriver::HeadlessDriver;
    using HeadlessDriver::Press;
    using HeadlessDriver::Release;
    using HeadlessDriver::SetAway;
};

// A folder of the run's own, removed afterwards.
class Scratch {
public:
    Status Create() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/tapvault-sim-XXXXXX";
        if (!mkdtemp(pattern.data())) return MakeError("cannot create a temporary data folder " + pattern);
        path_ = pattern;
        return {};
    }
    ~Scratch() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string Clock(double seconds) {
    const long s = long(seconds);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

// The scene being played, by build index: 0 the main scene, 1 the shop, 2 the mini games,
// 3 their shop, 4 the tube shop; -1 any other.
int SceneIndex(const World& w) {
    const int index = w.ActiveSceneIndex();
    return index >= scene::GamePlay && index <= scene::TubeShop ? index : -1;
}

// An object the player looks for at nearly every frame, found by name once and then
// held: the world's lookup by name walks every object, hundreds of coins in flight
// among them. Like World::Find it answers only while the object is shown; it looks
// again once the object is gone (its scene unloaded).
class HeldObject {
public:
    explicit HeldObject(const char* name) : name_(name) {}
    GameObject* Get(World& w) {
        GameObject* o = held_.get();
        if (!o || o->DestroyPending()) {
            o = w.FindIncludingInactive(name_);
            held_ = o;
        }
        return o && o->ActiveInHierarchy() ? o : nullptr;
    }

private:
    const char* name_;
    Ref<GameObject> held_;
};

// The button that takes the player one scene nearer to `target`.
const char* NextStep(int current, int target) {
    switch (current) {
        case 0:
            return target == 1 ? "GotoShop" : "GotoIdle";
        case 1:
            return "LeaveShop";
        case 2:
            return target == 3 ? "OpenIdleShop" : target == 4 ? "OpenTubeShop" : "LeaveIdle";
        case 3:
            return "LeaveShopIdle";
        case 4:
            return "LeaveTubeShop";
        default:
            return "";
    }
}

const char* kBoosterButtons[] = {"StartInstCashAd", "StartDoubleCoinAd", "StartWingCoinMayhem", "StartBestCoin",
                                 "StartEightHOfflineCashAd"};

class Player {
public:
    Player(const Options& o, GameHost& host, std::ostream& progress)
        : o_(o), host_(host), driver_(host, o.dt, nullptr), progress_(progress) {
        style_.tapsPerSecond = o.tapsPerSecond;
        style_.catchWings = o.catchWings;
    }

    Status OpenCsv() {
        if (o_.csv.empty()) return {};
        csv_.open(o_.csv, std::ios::trunc);
        if (!csv_) return MakeError("cannot write " + o_.csv);
        csv_ << "seconds,phase,level,balance,total_earned,tapped_per_s,idle_per_s,event,amount\n";
        return {};
    }

    Milestones Play(const std::vector<Phase>& plan, double total) {
        wallStart_ = std::chrono::steady_clock::now();
        total_ = total;
        Row("start", "");
        for (const Phase& phase : plan) {
            if (phase.away)
                Away(phase.seconds);
            else
                Active(phase.seconds);
        }
        CloseWait();
        m_.level = PrestigeManager::CurrentLevel;
        m_.balance = bigint::ToText(GameManager::Coins);
        m_.totalEarned = bigint::ToText(earned_);
        m_.gameSeconds = t_;
        Row("end", "");
        return m_;
    }

private:
    World& world() { return host_.world(); }
    GameObject* Find(const char* name) { return world().Find(name); }

    void Row(const std::string& event, const std::string& amount) {
        if (!csv_) return;
        const Income in = CurrentIncome(style_);
        csv_ << std::fixed << std::setprecision(2) << t_ << ',' << (away_ ? "away" : "active") << ','
             << PrestigeManager::CurrentLevel << ',' << bigint::ToText(GameManager::Coins) << ','
             << bigint::ToText(earned_) << ',' << std::setprecision(6) << std::scientific << in.tapped << ',' << in.idle
             << std::defaultfloat << ',' << event << ',' << amount << '\n';
    }

    // One frame: whatever input was given, then the game's step; the balance change is
    // counted as earned, with what purchases spent added back.
    void Step(const BigInteger& spent = 0) {
        const int levelBefore = PrestigeManager::CurrentLevel;
        driver_.Frame();
        t_ += o_.dt;
        if (!away_) active_ += o_.dt;
        // Input between frames (a winged coin caught, a purchase) counts with this frame.
        if (PrestigeManager::CurrentLevel == levelBefore) {
            const BigInteger gained = GameManager::Coins - balanceMark_ + spent;
            if (gained > 0) earned_ += gained;
        }
        balanceMark_ = GameManager::Coins;
        if (t_ >= nextRow_) {
            Row("", "");
            nextRow_ = t_ + 10;
        }
        if (o_.progress && t_ >= nextProgress_) {
            nextProgress_ = t_ + 3600;
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
            progress_ << "sim: " << std::fixed << std::setprecision(1) << t_ / 3600 << " h of " << total_ / 3600
                      << " h, level " << PrestigeManager::CurrentLevel << ", " << m_.purchases << " purchases, " << wall
                      << " s" << std::defaultfloat << std::endl;
        }
    }

    void Click(GameObject* o, const BigInteger& spent = 0) {
        driver_.Press(o);
        driver_.Release(o);
        Step(spent);
    }

    void Away(double seconds) {
        // The game goes to the background for the stretch; only the clock moves.
        away_ = true;
        Row("away", "");
        driver_.SetAway(true);
        Step();
        if (ManualClock* c = host_.manualClock()) c->Advance(TimeSpan::FromSeconds(seconds));
        t_ += seconds;
        driver_.SetAway(false);
        away_ = false;
        Step();
        const bool offered = Find("GiveMoney") != nullptr;
        const BigInteger pay = offered ? GameManager::MoneytoAdd : BigInteger(0);
        Row("return", bigint::ToText(pay));
        if (pay > 0 && !m_.firstOfflinePayout) {
            m_.firstOfflinePayout = t_;
            m_.firstOfflinePayoutAmount = bigint::ToText(pay);
        }
        if (offered) {
            if (o_.ads && Find("StartOfflineCashAd")) {
                Click(Find("StartOfflineCashAd"));
                AnswerAd();
            } else if (GameObject* give = Find("GiveMoney")) {
                Click(give);
            }
        }
    }

    void AnswerAd() {
        if (IAdsService* ads = host_.ads(); ads && ads->AnswerPending(ShowResult::Finished)) Step();
    }

    void Active(double seconds) {
        const double end = t_ + seconds;
        while (t_ + o_.dt / 2 < end) Frame();
    }

    // The player aims for the next level: the prestige kind's chance is bought as soon as it can be.
    static const Purchase* GoalPurchase(const std::vector<Purchase>& offers, const BigInteger& coins) {
        const PrestigeGoal goal = GoalOfLevel(PrestigeManager::CurrentLevel);
        if (goal.kind.empty()) return nullptr;
        const CoinBaseRuntime* k = CoinsManager::Find(goal.kind);
        if (!k || k->Chance >= goal.chance) return nullptr;
        const auto& kinds = ShopManager::KindsInShopOrder();
        const size_t row = size_t(std::find(kinds.begin(), kinds.end(), goal.kind) - kinds.begin());
        const std::string button = "CallUpgrade." + std::to_string(ShopManager::ChanceCodeOf(row));
        for (const Purchase& p : offers)
            if (p.button == button && coins >= p.price) return &p;
        return nullptr;
    }

    // The cheapest useful offer; with `affordableIdle`, only mini games and tubes that can be bought now.
    static const Purchase* Cheapest(const std::vector<Purchase>& offers, const BigInteger* affordableIdle) {
        const Purchase* pick = nullptr;
        for (const Purchase& p : offers) {
            if (p.gain <= 0 || (pick && !(p.price < pick->price))) continue;
            if (affordableIdle && !(p.miniGameOrTube && *affordableIdle >= p.price)) continue;
            pick = &p;
        }
        return pick;
    }

    // The useful offer with the most expected coins a second for its price.
    static const Purchase* BestValue(const std::vector<Purchase>& offers) {
        const Purchase* pick = nullptr;
        double best = -1;
        for (const Purchase& p : offers) {
            if (p.gain <= 0) continue;
            const double ratio = p.gain / std::max(1.0, bigint::ToDouble(p.price));
            if (ratio > best) best = ratio, pick = &p;
        }
        return pick;
    }

    std::optional<Purchase> Choose() {
        IdleManager* idle = IdleManager::Find();
        const std::vector<Purchase> offers = Offers(style_, idle ? idle->MiniGame.size() : 0);
        const BigInteger& coins = GameManager::Coins;
        if (const Purchase* goal = GoalPurchase(offers, coins)) return *goal;
        const Purchase* pick = nullptr;
        switch (o_.strategy) {
            case Strategy::Cheapest:
                pick = Cheapest(offers, nullptr);
                break;
            case Strategy::Value:
                pick = BestValue(offers);
                break;
            case Strategy::Idle:
                // Mini games and tubes whenever one can be bought, else the cheapest rule.
                pick = Cheapest(offers, &coins);
                if (!pick) pick = Cheapest(offers, nullptr);
                break;
        }
        if (!pick || coins < pick->price) return std::nullopt;  // saving up
        return *pick;
    }

    // How long the cheapest useful purchase is away at the present income.
    void MeasureReach() {
        IdleManager* idle = IdleManager::Find();
        const Purchase* cheapest = nullptr;
        const std::vector<Purchase> offers = Offers(style_, idle ? idle->MiniGame.size() : 0);
        for (const Purchase& p : offers)
            if (p.gain > 0 && (!cheapest || p.price < cheapest->price)) cheapest = &p;
        const double income = CurrentIncome(style_).Total();
        if (!cheapest || income <= 0) return;
        const double missing = bigint::ToDouble(cheapest->price - GameManager::Coins);
        const double reach = missing > 0 ? missing / income : 0;
        const size_t level = size_t(PrestigeManager::CurrentLevel);
        if (m_.longestReachOnLevel.size() <= level) m_.longestReachOnLevel.resize(level + 1, 0);
        m_.longestReachOnLevel[level] = std::max(m_.longestReachOnLevel[level], reach);
    }

    bool PrestigeReady() {
        const PrestigeGoal goal = GoalOfLevel(PrestigeManager::CurrentLevel);
        if (goal.kind.empty()) return false;
        const CoinBaseRuntime* k = CoinsManager::Find(goal.kind);
        return k && k->Chance >= goal.chance;
    }

    void HoldPrestige() {
        const std::string name = "CallPrestige." + std::to_string(GoalOfLevel(PrestigeManager::CurrentLevel).panel);
        GameObject* button = world().Find(name);
        if (!button) {
            ++misses_;
            Step();
            return;
        }
        const Ref<GameObject> held = button;  // a hold may change the scene
        driver_.Press(button);
        const int level = PrestigeManager::CurrentLevel;
        for (double s = 0; s < 2.2 && PrestigeManager::CurrentLevel == level; s += o_.dt) Step();
        if (GameObject* still = held.get()) driver_.Release(still);
        Step();
        if (PrestigeManager::CurrentLevel != level) {
            m_.prestiges.push_back(t_);
            Row("prestige", std::to_string(PrestigeManager::CurrentLevel));
            CloseWait();
            waitFrom_ = active_;
        }
    }

    // The wait since the last purchase is over (a purchase, a prestige, the end of the run).
    void CloseWait() {
        const double wait = active_ - waitFrom_;
        m_.longestWait = std::max(m_.longestWait, wait);
        if (waitFrom_ < 1800)
            m_.longestWaitFirst30Min = std::max(m_.longestWaitFirst30Min, std::min(wait, 1800 - waitFrom_));
        const size_t level = size_t(PrestigeManager::CurrentLevel);
        if (m_.longestWaitOnLevel.size() <= level) m_.longestWaitOnLevel.resize(level + 1, 0);
        m_.longestWaitOnLevel[level] = std::max(m_.longestWaitOnLevel[level], wait);
    }

    void Buy(const Purchase& offer) {
        const Purchase p = offer;  // a copy: the errand it comes from is cleared here
        GameObject* button = world().Find(p.button);
        if (!button) {
            ++misses_;
            if (std::getenv("TAPVAULT_SIM_TRACE")) std::cerr << "no button " << p.button << " at " << t_ << "\n";
            errand_.reset();
            Step();
            return;
        }
        const BigInteger coinsBefore = GameManager::Coins;
        Click(button, p.price);
        // A refused purchase leaves the balance where it was (plus what was credited meanwhile).
        IdleManager* idle = IdleManager::Find();
        bool bought = false;
        for (const Purchase& now : Offers(style_, idle ? idle->MiniGame.size() : 0))
            if (now.button == p.button) bought = now.price != p.price;
        if (p.where == Where::TubeShop) bought = GameManager::Coins < coinsBefore;
        errand_.reset();
        if (!bought) {
            earned_ -= p.price;  // nothing was spent after all
            ++misses_;
            if (std::getenv("TAPVAULT_SIM_TRACE")) std::cerr << "refused " << p.button << " at " << t_ << "\n";
            return;
        }
        ++m_.purchases;
        if (!m_.firstPurchase) m_.firstPurchase = t_;
        if (p.where == Where::IdleShop && !m_.firstMiniGame) m_.firstMiniGame = t_;
        Row(p.button, bigint::ToText(p.price));
        CloseWait();
        waitFrom_ = active_;
    }

    bool BoosterAd() {
        if (!o_.ads || t_ < nextAdCheck_) return false;
        nextAdCheck_ = t_ + 1;
        if (!Find("StartInstCashAd") && !Find("StartBestCoin")) {
            if (GameObject* open = Find("SetBoosterMenu.true")) Click(open);
        }
        for (const char* name : kBoosterButtons)
            if (GameObject* b = Find(name)) {
                Click(b);
                AnswerAd();
                if (GameObject* close = Find("SetBoosterMenu.false")) Click(close);
                return true;
            }
        if (GameObject* close = Find("SetBoosterMenu.false")) Click(close);
        return false;
    }

    void Frame() {
        const int scene = SceneIndex(world());
        if (GameObject* give = giveMoney_.Get(world())) {  // a payout from time away waits on screen
            Click(give);
            return;
        }
        if (scene != 0 || errand_)
            ErrandFrame(scene);
        else
            MainFrame();
    }

    // Walking to the scene a prestige is held in, one click a frame.
    void PrestigeFrame(int scene) {
        if (scene == 1) {
            prestigeErrand_ = false;
            errand_.reset();
            HoldPrestige();
            return;
        }
        if (GameObject* step = Find(NextStep(scene, 1)))
            Click(step);
        else
            Step();
    }

    // In a shop: decide again at every frame; buy here, or walk towards the purchase or home.
    void ErrandFrame(int scene) {
        if (!errand_ && scene != 0) errand_ = Choose();
        if (prestigeErrand_) return PrestigeFrame(scene);
        const int target = errand_ ? int(errand_->where) : 0;
        if (scene == target) return Buy(*errand_);
        if (GameObject* step = Find(NextStep(scene, target))) {
            Click(step);
        } else {
            ++misses_;
            errand_.reset();
            Step();
        }
    }

    // Now and then, on the main scene: go for a prestige, a purchase or a booster ad. True when
    // the frame went to one of them.
    bool Decide() {
        if (t_ < nextDecision_) return false;
        nextDecision_ = t_ + 0.25;
        if (PrestigeReady()) {
            prestigeErrand_ = true;
            errand_ = Purchase{"", Where::Shop, 0, 0, false};
            return true;
        }
        errand_ = Choose();
        return errand_ || BoosterAd();
    }

    // The main scene: tap, catch winged coins, and now and then decide what to buy.
    void MainFrame() {
        if (t_ >= nextReach_) {
            nextReach_ = t_ + 1;
            MeasureReach();
        }
        if (Decide()) return;
        taps_ += o_.tapsPerSecond * o_.dt;
        GameObject* block = taps_ >= 1 ? block_.Get(world()) : nullptr;
        for (; block && taps_ >= 1; taps_ -= 1) {
            driver_.Press(block);
            driver_.Release(block);
        }
        if (o_.catchWings) CatchWings();
        Step();
    }

    // Presses every winged coin on screen. The world keeps its objects oldest first, so
    // the coins made since the last look are those past the newest object seen then;
    // winged coins seen earlier and not caught (hidden at the time) are kept in a list.
    void CatchWings() {
        const auto& objects = world().Objects();
        size_t from = objects.size();
        while (from > 0 && objects[from - 1]->Serial() > newestSeen_) --from;
        for (size_t i = from; i < objects.size(); ++i)
            if (objects[i]->tag == tag::WingCoin) wings_.emplace_back(objects[i].get());
        if (!objects.empty()) newestSeen_ = std::max(newestSeen_, objects.back()->Serial());
        std::erase_if(wings_, [](const Ref<GameObject>& w) { return !w.get() || w.get()->DestroyPending(); });
        for (const Ref<GameObject>& w : wings_)
            if (GameObject* wing = w.get(); wing->ActiveInHierarchy()) driver_.Press(wing);
    }

    const Options& o_;
    GameHost& host_;
    Driver driver_;
    std::ostream& progress_;
    std::ofstream csv_;
    PlayStyle style_;
    Milestones m_;
    std::optional<Purchase> errand_;
    HeldObject block_{"Block"}, giveMoney_{"GiveMoney"};
    std::vector<Ref<GameObject>> wings_;  // winged coins seen and not yet gone
    uint64_t newestSeen_ = 0;             // the serial of the newest object CatchWings saw
    bool prestigeErrand_ = false;
    bool away_ = false;
    double t_ = 0, active_ = 0, waitFrom_ = 0, total_ = 0;
    double nextRow_ = 10, nextProgress_ = 3600, nextDecision_ = 0, nextAdCheck_ = 0, nextReach_ = 0;
    double taps_ = 0;
    long misses_ = 0;
    BigInteger earned_ = 0;
    BigInteger balanceMark_ = 0;  // the balance at the end of the last frame
    std::chrono::steady_clock::time_point wallStart_;
};

}  // namespace

Result<Milestones> Run(const Options& options, std::ostream& progress) {
    std::vector<Phase> plan = options.plan;
    if (plan.empty()) plan.push_back({false, options.hours.value_or(1) * 3600});
    double total = 0;
    for (const Phase& p : plan) total += p.seconds;
    if (!options.plan.empty() && options.hours && total > 0) {
        // The plan repeats until the hours are played, the last stretch cut short.
        std::vector<Phase> repeated;
        double left = *options.hours * 3600;
        for (size_t i = 0; left > 0; i = (i + 1) % plan.size()) {
            repeated.push_back({plan[i].away, std::min(plan[i].seconds, left)});
            left -= repeated.back().seconds;
        }
        plan = std::move(repeated);
        total = *options.hours * 3600;
    }

    Scratch scratch;
    if (Status made = scratch.Create(); !made) return made.error();
    AppOptions app;
    app.headless = true;
    app.dataDir = scratch.path();
    app.assetsDir = options.assetsDir;
    app.seed = options.seed;
    app.dt = options.dt;
    // The game's clock starts on a whole second of a fixed day, not at the machine's
    // time: saved dates keep whole seconds, so a start that fell between two seconds
    // would make the time away, and its pay, differ from one run to the next.
    app.clockStart = DateTime::FromFields(2026, 1, 5, 9, 0, 0);
    app.usageServer = "off";
    app.noUsageReports = true;
    // Every run is a new game, also the second one in a process (the benchmark plays
    // several): the game's class-level state of an earlier run goes first.
    InstallGameSubsystems();
    GameManager::ResetClassState();
    CoinsManager::ResetClassState();
    GameHost host;
    if (Status started = host.Init(app, nullptr); !started) return started.error();
    host.world().platform().unwatched = options.unwatched;  // nothing is drawn, and no one looks
    host.Start();
    Player player(options, host, progress);
    if (Status csv = player.OpenCsv(); !csv) return csv.error();
    return player.Play(plan, total);
}

void PrintMilestones(const Milestones& m, std::ostream& out) {
    auto when = [](const std::optional<double>& t) { return t ? Clock(*t) : std::string("never"); };
    auto row = [&](const std::string& what, const std::string& value) {
        out << std::left << std::setw(40) << what << value << "\n";
    };
    row("first purchase", when(m.firstPurchase));
    row("longest wait between purchases", std::to_string(long(std::lround(m.longestWait))) + " s");
    row("longest wait in the first 30 minutes", std::to_string(long(std::lround(m.longestWaitFirst30Min))) + " s");
    for (size_t l = 0; l < m.longestWaitOnLevel.size(); ++l)
        row("longest wait on level " + std::to_string(l),
            std::to_string(long(std::lround(m.longestWaitOnLevel[l]))) + " s");
    for (size_t l = 0; l < m.longestReachOnLevel.size(); ++l)
        row("cheapest useful purchase, level " + std::to_string(l),
            "at most " + std::to_string(long(std::lround(m.longestReachOnLevel[l]))) + " s of income away");
    row("first mini game", when(m.firstMiniGame));
    row("first non-zero offline payout",
        m.firstOfflinePayout ? Clock(*m.firstOfflinePayout) + " (" + m.firstOfflinePayoutAmount + ")" : "never");
    for (size_t i = 0; i < 2; ++i)
        row("prestige to level " + std::to_string(i + 1), i < m.prestiges.size() ? Clock(m.prestiges[i]) : "never");
    row("purchases", std::to_string(m.purchases));
    row("game time", Clock(m.gameSeconds));
    row("level at the end", std::to_string(m.level));
    row("balance at the end", m.balance);
    row("total earned", m.totalEarned);
}

int Main(const std::vector<std::string>& args) {
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(UsageText(), stdout);
            return 0;
        }
    Result<Options> o = ParseOptions(args);
    if (!o) {
        std::fprintf(stderr, "tapvault sim: %s\n%s", o.error().message.c_str(), UsageText());
        return 2;
    }
    // The game's own log lines would drown the progress lines; warnings and errors still show.
    Log::SetThreshold(LogLevel::Warning);
    Result<Milestones> m = Run(*o, std::cerr);
    if (!m) {
        std::fprintf(stderr, "tapvault sim: %s\n", m.error().message.c_str());
        return 1;
    }
    PrintMilestones(*m, std::cout);
    return 0;
}

}  // namespace sim
