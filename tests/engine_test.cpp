// The engine semantics the game relies on: creation hooks, deferred destroy, removal
// hooks on scene loads, survivors, find order, routines and tweens.
#include <gtest/gtest.h>

#include <functional>

#include "TestWorld.h"
#include "engine/Physics.h"
#include "engine/Tween.h"
#include "engine/UI.h"

namespace {
struct Probe : Component {
    std::vector<std::string>* log;
    std::string id;
    explicit Probe(std::vector<std::string>* l = nullptr, std::string i = "") : log(l), id(std::move(i)) {}
    void Awake() override {
        if (log) log->push_back(id + ".Awake");
    }
    void Start() override {
        if (log) log->push_back(id + ".Start");
    }
    void Update(float) override {
        if (log) log->push_back(id + ".Update");
    }
    void OnDestroy() override {
        if (log) log->push_back(id + ".OnDestroy");
    }
};

struct Ticker : Component {
    int passes = 0;
    Routine Loop() {
        for (;;) {
            ++passes;
            co_await WaitForSeconds{0.1f};
        }
    }
    void Start() override { StartCoroutine(Loop()); }
};
}  // namespace

TEST(Engine, HooksRunInOrderAndDestroyIsDeferred) {
    std::vector<std::string> log;  // outlives the world, whose end runs removal hooks
    TestWorld tw(false);
    World& w = tw.world();
    GameObject* a = w.Instantiate([&](World& wd) {
        GameObject* o = wd.CreateObject("A");
        o->AddComponent<Probe>(&log, "a");
        return o;
    });
    EXPECT_EQ(log, (std::vector<std::string>{"a.Awake"}));  // creation hooks run at once
    tw.Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a.Awake", "a.Start", "a.Update"}));
    w.Destroy(a);
    EXPECT_NE(w.Find("A"), nullptr);  // still there until the frame ends
    log.clear();
    tw.Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a.Update", "a.OnDestroy"}));
    EXPECT_EQ(w.Find("A"), nullptr);
}

TEST(Engine, SceneLoadRemovesAllButSurvivorsAndFindsOldestFirst) {
    std::vector<std::string> log;  // outlives the world, whose end runs removal hooks
    TestWorld tw(false);
    World& w = tw.world();
    w.RegisterScene({0, "One", [&](World& wd) {
                         GameObject* o = wd.CreateObject("Tagged");
                         o->tag = "T";
                         o->AddComponent<Probe>(&log, "one");
                     }});
    w.RegisterScene({1, "Two", [&](World& wd) {
                         GameObject* o = wd.CreateObject("Tagged2");
                         o->tag = "T";
                     }});
    w.LoadSceneNow(0);
    GameObject* keep = w.FindWithTag("T");
    w.DontDestroyOnLoad(keep);
    w.LoadScene(1);
    EXPECT_EQ(w.ActiveSceneName(), "One");  // the load waits for the frame's end
    tw.Frames(1);
    EXPECT_EQ(w.ActiveSceneName(), "Two");
    auto tagged = w.FindGameObjectsWithTag("T");
    ASSERT_EQ(tagged.size(), 2u);
    EXPECT_EQ(tagged[0]->name, "Tagged");  // the survivor is older
    w.LoadScene(0);
    tw.Frames(1);
    EXPECT_EQ(w.Find("Tagged2"), nullptr);  // the scene's own object went, with its hooks
    EXPECT_EQ(std::count(log.begin(), log.end(), "one.OnDestroy"), 0);
}

TEST(Engine, RoutinesRunFirstPassAtOnceThenTenTimesASecondAndEndWithOwner) {
    TestWorld tw(false);
    World& w = tw.world();
    GameObject* o = w.CreateObject("R");
    auto* t = o->AddComponent<Ticker>();
    tw.Frames(1, 0.01f);
    EXPECT_EQ(t->passes, 1);
    tw.Frames(100, 0.01f);  // one more second
    EXPECT_NEAR(t->passes, 11, 1);
    w.Destroy(o);
    tw.Frames(5, 0.01f);  // the routine is gone with its owner: no crash, no pass
}

TEST(Engine, TweenOfATweensSpeedSpeedsItUp) {
    TestWorld tw(false);
    World& w = tw.world();
    GameObject* slow = w.CreateObject("Slow");
    GameObject* fast = w.CreateObject("Fast");
    w.tweens().MoveY(slow, -6, 1);
    auto t = w.tweens().MoveY(fast, -6, 1);
    w.tweens().TimeScale(t, 4, 1.5f);
    tw.Frames(20, 0.025f);  // half a second
    EXPECT_LT(fast->Position().y, slow->Position().y);
    tw.Frames(60, 0.025f);
    EXPECT_FLOAT_EQ(fast->Position().y, -6);
    EXPECT_FLOAT_EQ(slow->Position().y, -6);
}

TEST(Engine, BodiesFallUnderGravity) {
    TestWorld tw(false);
    World& w = tw.world();
    GameObject* o = w.CreateObject("Body");
    o->AddComponent<Rigidbody2D>()->velocity = {0, 9.81f};
    tw.Frames(200, 0.01f);  // two seconds: up and back down to about the start
    EXPECT_NEAR(o->Position().y, 0, 0.1);
}

TEST(Engine, HiddenObjectsWakeWhenFirstShown) {
    std::vector<std::string> log;  // outlives the world, whose end runs removal hooks
    TestWorld tw(false);
    World& w = tw.world();
    GameObject* o = w.Instantiate([&](World& wd) {
        GameObject* x = wd.CreateObject("Hidden");
        x->AddComponent<Probe>(&log, "h");
        x->SetActive(false);
        return x;
    });
    tw.Frames(2);
    EXPECT_TRUE(log.empty());
    o->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"h.Awake"}));
}

TEST(Engine, RoutinesRemovedInTheLastFrameLeaveTheEndIntact) {
    // The owner of a routine goes in the last frame the app runs (a scene change, then the
    // app ends in the background): the end still runs every removal hook.
    std::vector<std::string> log;  // outlives the world, whose end runs removal hooks
    {
        TestWorld tw(false);
        World& w = tw.world();
        GameObject* r = w.CreateObject("R");
        r->AddComponent<Ticker>();
        w.CreateObject("Keeper")->AddComponent<Probe>(&log, "k");
        tw.Frames(1);
        w.Destroy(r);
        tw.Frames(1);
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"k.OnDestroy"}));
}

namespace {
// Sends the app away from its own per-frame routine, as an ad started mid-frame would.
struct GoesAway : Component {
    bool armed = false;
    void Update(float) override {
        if (armed) world().SendApplicationPause(true);
        armed = false;
    }
};
}  // namespace

TEST(Engine, TheFrameThatGoesAwayRunsNothingAfterIt) {
    std::vector<std::string> log;  // outlives the world, whose end runs removal hooks
    TestWorld tw(false);
    World& w = tw.world();
    auto* away = w.CreateObject("Away")->AddComponent<GoesAway>();
    w.CreateObject("P")->AddComponent<Probe>(&log, "p");
    auto* t = w.CreateObject("R")->AddComponent<Ticker>();
    GameObject* body = w.CreateObject("Body");
    body->AddComponent<Rigidbody2D>()->velocity = {0, 5};
    tw.Frames(1);
    struct Case {
        const char* how;
        std::function<void()> leave;
    } cases[] = {{"a minimise",
                  [&] {
                      w.QueueInput({InputEvent::Kind::Pause, {}});
                  }},
                 {"from a per-frame routine", [&] { away->armed = true; }}};
    for (auto& c : cases) {
        const int passes = t->passes;
        const float y = body->Position().y;
        c.leave();
        log.clear();
        tw.Frames(5, 1.0f);  // this frame went away; the next ones find the app away
        EXPECT_TRUE(w.Paused()) << c.how;
        EXPECT_TRUE(log.empty()) << c.how;
        EXPECT_EQ(t->passes, passes) << c.how;
        EXPECT_EQ(body->Position().y, y) << c.how;
        w.QueueInput({InputEvent::Kind::Resume, {}});
        tw.Frames(1);
        EXPECT_EQ(log, (std::vector<std::string>{"p.Update"})) << c.how;
        EXPECT_FALSE(w.Paused());
    }
}
