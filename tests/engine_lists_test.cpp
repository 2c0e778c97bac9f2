// The world's bookkeeping of components by kind: what a frame updates, starts, moves, draws
// and hits stays in creation order through removals in the middle of the lists, and a Ref
// tells that what it names is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "engine/UI.h"

namespace {

struct Logger : Component {
    std::vector<std::string>* log = nullptr;
    std::string id;
    void Start() override { log->push_back(id + ".Start"); }
    void Update(float) override { log->push_back(id + ".Update"); }
};

/// Starts a Logger on another object from its own Start.
struct Spawner : Component {
    std::vector<std::string>* log = nullptr;
    GameObject* target = nullptr;
    void Start() override {
        log->push_back("spawner.Start");
        auto* l = target->AddComponent<Logger>();
        l->log = log;
        l->id = target->name;
    }
};

GameObject* Picture(World& w, const std::string& sprite, int order, Vec3 at = {0, 0, 0}) {
    GameObject* o = w.CreateObject(sprite);
    o->localPosition = at;
    auto* sr = o->AddComponent<SpriteRenderer>();
    sr->sprite = sprite;
    sr->sortingOrder = order;
    return o;
}

std::vector<std::string> DrawnSprites(World& w) {
    DrawList list;
    w.BuildDrawList(list);
    std::vector<std::string> out;
    for (const auto& c : list.commands)
        if (c.kind == DrawCommand::Kind::Sprite) out.push_back(c.sprite.str());
    return out;
}

}  // namespace

TEST(EngineLists, UpdatesRunInCreationOrderAlsoForComponentsAddedLater) {
    std::vector<std::string> log;
    TestWorld tw(false);
    World& w = tw.world();
    std::vector<GameObject*> objs;
    for (const char* name : {"a", "b", "c"}) {
        GameObject* o = w.CreateObject(name);
        auto* l = o->AddComponent<Logger>();
        l->log = &log;
        l->id = name;
        objs.push_back(o);
    }
    tw.Frames(1);
    // A component attached to the oldest object updates before the newer objects' ones.
    auto* late = objs[0]->AddComponent<Logger>();
    late->log = &log;
    late->id = "a2";
    w.Destroy(objs[1]);
    tw.Frames(1);
    log.clear();
    tw.Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a.Update", "a2.Update", "c.Update"}));
}

TEST(EngineLists, StartsWaitForTheirObjectAndComponentAndRunInCreationOrder) {
    std::vector<std::string> log;
    TestWorld tw(false);
    World& w = tw.world();
    GameObject* hidden = w.CreateObject("hidden");
    hidden->SetActive(false);
    GameObject* target = w.CreateObject("target");
    GameObject* spawnerObj = w.CreateObject("spawner");
    auto* spawner = spawnerObj->AddComponent<Spawner>();
    spawner->log = &log;
    spawner->target = target;
    GameObject* disabledObj = w.CreateObject("disabled");
    auto* disabled = disabledObj->AddComponent<Logger>();
    disabled->log = &log;
    disabled->id = "disabled";
    disabled->enabled = false;
    auto* waiting = hidden->AddComponent<Logger>();
    waiting->log = &log;
    waiting->id = "hidden";

    tw.Frames(1);
    // The component the spawner added to an older object starts in the same frame (a
    // later round), before the first updates; disabled and hidden ones wait.
    EXPECT_EQ(log, (std::vector<std::string>{"spawner.Start", "target.Start", "target.Update"}));
    log.clear();
    disabled->enabled = true;
    hidden->SetActive(true);
    tw.Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"hidden.Start", "disabled.Start", "hidden.Update", "target.Update",
                                             "disabled.Update"}));
}

TEST(EngineLists, ComponentsAddedToOlderObjectsDuringStartsStartNextRoundInCreationOrder) {
    std::vector<std::string> log;
    TestWorld tw(false);
    World& w = tw.world();
    GameObject* a = w.CreateObject("a");
    GameObject* b = w.CreateObject("b");
    auto* first = w.CreateObject("s1")->AddComponent<Spawner>();
    first->log = &log;
    first->target = b;
    auto* second = w.CreateObject("s2")->AddComponent<Spawner>();
    second->log = &log;
    second->target = a;
    tw.Frames(1);
    // Both newcomers sit before the spawners: they start in the next round, a before b.
    EXPECT_EQ(log, (std::vector<std::string>{"spawner.Start", "spawner.Start", "a.Start", "b.Start", "a.Update",
                                             "b.Update"}));
}

TEST(EngineLists, BodiesRemovedInTheMiddleStopWhileTheOthersMove) {
    TestWorld tw(false);
    World& w = tw.world();
    std::vector<GameObject*> objs;
    for (int i = 0; i < 6; ++i) {
        GameObject* o = w.CreateObject("body" + std::to_string(i));
        o->AddComponent<Rigidbody2D>();
        objs.push_back(o);
    }
    // Removals from the middle, in two frames, and a body added after the first ones.
    w.Destroy(objs[1]->GetComponent<Rigidbody2D>());
    w.Destroy(objs[4]);
    tw.Frames(1);
    GameObject* late = w.CreateObject("late");
    late->AddComponent<Rigidbody2D>();
    w.Destroy(objs[2]->GetComponent<Rigidbody2D>());
    tw.Frames(1);
    const float y1 = objs[1]->Position().y, y2 = objs[2]->Position().y;
    tw.Frames(10);
    EXPECT_EQ(objs[1]->Position().y, y1);
    EXPECT_EQ(objs[2]->Position().y, y2);
    for (GameObject* o : {objs[0], objs[3], objs[5], late}) {
        SCOPED_TRACE(o->name);
        EXPECT_LT(o->Position().y, -0.1f);
        EXPECT_LT(o->GetComponent<Rigidbody2D>()->velocity.y, -1.0f);
    }
}

TEST(EngineLists, PicturesDrawBySortingOrderThenCreationOrder) {
    TestWorld tw(false);
    World& w = tw.world();
    GameObject* a = Picture(w, "a", 1);
    Picture(w, "b", 0);
    GameObject* c = Picture(w, "c", 1);
    GameObject* d = Picture(w, "d", 0);
    EXPECT_EQ(DrawnSprites(w), (std::vector<std::string>{"b", "d", "a", "c"}));
    // A second picture on the oldest object sits with it; removals and a changed order
    // move the rest.
    auto* a2 = a->AddComponent<SpriteRenderer>();
    a2->sprite = "a2";
    a2->sortingOrder = 1;
    w.Destroy(d);
    c->GetComponent<SpriteRenderer>()->sortingOrder = -1;
    tw.Frames(1);
    GameObject* e = Picture(w, "e", 0);
    EXPECT_EQ(DrawnSprites(w), (std::vector<std::string>{"c", "b", "e", "a", "a2"}));
    e->SetActive(false);
    a2->enabled = false;
    EXPECT_EQ(DrawnSprites(w), (std::vector<std::string>{"c", "b", "a"}));
}

TEST(EngineLists, APressGoesToTheTopmostHitAreaAndTheNewerOfEqualOnes) {
    TestWorld tw(false);
    World& w = tw.world();
    auto hitArea = [&](const std::string& name, int order) {
        GameObject* o = Picture(w, name, order);
        o->AddComponent<Collider2D>()->size = {2, 2};
        return o;
    };
    GameObject* top = hitArea("top", 5);
    hitArea("low", 1);
    GameObject* equal = hitArea("equal", 5);
    const Vec2 centre = WorldToCanvas({0, 0});
    auto pressed = [&]() -> std::string {
        struct Seen : Component {
            std::string* out;
            explicit Seen(std::string* o) : out(o) {}
            void OnPointerDown() override { *out = gameObject()->name; }
        };
        std::string name;
        std::vector<Seen*> added;
        for (auto& o : w.Objects()) added.push_back(o->AddComponent<Seen>(&name));
        w.QueueInput({InputEvent::Kind::PointerDown, centre, 0});
        w.QueueInput({InputEvent::Kind::PointerUp, centre, 0});
        tw.Frames(1);
        for (auto* s : added) w.Destroy(s);
        tw.Frames(1);
        return name;
    };
    EXPECT_EQ(pressed(), "equal");
    w.Destroy(equal);
    tw.Frames(1);
    EXPECT_EQ(pressed(), "top");
    w.Destroy(top->GetComponent<Collider2D>());
    tw.Frames(1);
    EXPECT_EQ(pressed(), "low");
}

TEST(EngineLists, RefsTurnNullOnceTheirObjectOrComponentIsGone) {
    TestWorld tw(false);
    World& w = tw.world();
    GameObject* o = Picture(w, "p", 0);
    auto* body = o->AddComponent<Rigidbody2D>();
    const Ref<GameObject> obj = o;
    const Ref<SpriteRenderer> sprite = o->GetComponent<SpriteRenderer>();
    const Ref<Rigidbody2D> bodyRef = body;
    w.Destroy(body);
    EXPECT_FALSE(bodyRef);  // a removed component is gone at once
    EXPECT_TRUE(obj && sprite);
    w.Destroy(o);
    EXPECT_TRUE(obj);  // the object stays until the frame ends
    tw.Frames(1);
    EXPECT_FALSE(obj);
    EXPECT_FALSE(sprite);
    EXPECT_EQ(obj.get(), nullptr);
    EXPECT_FALSE(Ref<GameObject>());
}

TEST(EngineLists, RefsStayNullWhenTheirMemoryHoldsANewObject) {
    TestWorld tw(false);
    World& w = tw.world();
    // Freed memory is reused: remove pictures and make new ones until a new object sits
    // where a removed one was; the old Refs must still say gone, the new ones not.
    std::vector<Ref<GameObject>> oldObjects;
    std::vector<Ref<SpriteRenderer>> oldSprites;
    std::vector<const void*> oldPlaces;
    for (int i = 0; i < 64; ++i) {
        GameObject* o = Picture(w, "p", 0);
        oldObjects.emplace_back(o);
        oldSprites.emplace_back(o->GetComponent<SpriteRenderer>());
        oldPlaces.push_back(o);
        w.Destroy(o);
    }
    tw.Frames(1);
    GameObject* reused = nullptr;
    for (int i = 0; i < 1000000 && !reused; ++i) {
        GameObject* o = Picture(w, "p", 0);
        if (std::find(oldPlaces.begin(), oldPlaces.end(), o) != oldPlaces.end())
            reused = o;
        else
            w.Destroy(o);  // churn, as coins do, until the memory comes round again
        if (i % 256 == 255) tw.Frames(1);
    }
    ASSERT_NE(reused, nullptr);
    for (const auto& r : oldObjects) EXPECT_FALSE(r);
    for (const auto& r : oldSprites) EXPECT_FALSE(r);
    EXPECT_EQ(Ref<GameObject>(reused).get(), reused);
    EXPECT_TRUE(Ref<SpriteRenderer>(reused->GetComponent<SpriteRenderer>()));
}

namespace {
/// Looks at a Ref to a later component of its object while its object is removed.
struct SiblingWatcher : Component {
    Ref<SpriteRenderer> sibling;
    bool* siblingSeen = nullptr;
    void OnDestroy() override { *siblingSeen = bool(sibling); }
};
}  // namespace

TEST(EngineLists, RefsToTheComponentsOfAnObjectBeingRemovedAreNullInItsRemovalHooks) {
    TestWorld tw(false);
    World& w = tw.world();
    GameObject* o = w.CreateObject("o");
    auto* watcher = o->AddComponent<SiblingWatcher>();
    watcher->sibling = o->AddComponent<SpriteRenderer>();
    bool seen = true;
    watcher->siblingSeen = &seen;
    tw.Frames(1);
    w.Destroy(o);
    tw.Frames(1);
    EXPECT_FALSE(seen);
}

TEST(EngineLists, RefsOutliveTheirWorld) {
    Ref<GameObject> kept;
    {
        TestWorld tw(false);
        kept = tw.world().CreateObject("kept");
        EXPECT_TRUE(kept);
    }
    EXPECT_FALSE(kept);
}

TEST(EngineLists, PicturesKeepTheirOrderThroughRemovalsNewcomersAndChangedOrders) {
    TestWorld tw(false);
    World& w = tw.world();
    std::vector<GameObject*> pics(12);
    for (int i = 0; i < 12; ++i) pics[i] = Picture(w, "p" + std::to_string(i), 2 - i % 3);
    EXPECT_EQ(DrawnSprites(w),
              (std::vector<std::string>{"p2", "p5", "p8", "p11", "p1", "p4", "p7", "p10", "p0", "p3", "p6", "p9"}));
    // Two removals leave gaps in the lists; a picture removed before it was ever drawn;
    // drawn ones moved to an order no picture had and to an existing one; a picture added
    // to the oldest object; a newer picture whose order is set after it is attached.
    w.Destroy(pics[4]);
    w.Destroy(pics[9]->GetComponent<SpriteRenderer>());
    GameObject* never = Picture(w, "never", 1);
    w.Destroy(never);
    pics[7]->GetComponent<SpriteRenderer>()->sortingOrder = 5;
    pics[8]->GetComponent<SpriteRenderer>()->sortingOrder = 2;
    auto* extra = pics[0]->AddComponent<SpriteRenderer>();
    extra->sprite = "p0b";
    GameObject* late = w.CreateObject("late");
    auto* lateSprite = late->AddComponent<SpriteRenderer>();
    lateSprite->sprite = "late";
    lateSprite->sortingOrder = 1;
    tw.Frames(1);
    EXPECT_EQ(DrawnSprites(w),
              (std::vector<std::string>{"p0b", "p2", "p5", "p11", "p1", "p10", "late", "p0", "p3", "p6", "p8", "p7"}));
    // The lists stay right once the gaps are closed.
    for (int i : {1, 2, 3}) w.Destroy(pics[i]);
    tw.Frames(1);
    EXPECT_EQ(DrawnSprites(w), (std::vector<std::string>{"p0b", "p5", "p11", "p10", "late", "p0", "p6", "p8", "p7"}));
}

TEST(EngineLists, RemovalHooksThatRemoveOthersFreeEachObjectOnce) {
    struct RemovesOthers : Component {
        std::vector<GameObject*> others;
        std::vector<std::string>* log = nullptr;
        void OnDestroy() override {
            log->push_back(gameObject()->name);
            for (GameObject* o : others) world().Destroy(o);
            world().CreateObject("made-on-removal");
        }
    };
    std::vector<std::string> log;
    TestWorld tw(false);
    World& w = tw.world();
    const size_t before = w.ObjectCount();
    auto make = [&](const std::string& name, GameObject* parent = nullptr) {
        GameObject* o = w.CreateObject(name, parent);
        o->AddComponent<RemovesOthers>()->log = &log;
        return o;
    };
    GameObject* first = make("first");
    GameObject* parent = make("parent");
    GameObject* child = make("child", parent);
    GameObject* later = make("later");
    GameObject* kept = make("kept");
    // The first removal removes the parent (going already) and one not yet going.
    first->GetComponent<RemovesOthers>()->others = {parent, later, child};
    w.Destroy(child);
    w.Destroy(first);
    w.Destroy(parent);
    w.Destroy(child);
    const Ref<GameObject> refs[] = {first, parent, child, later};
    tw.Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "parent", "child", "later"}));
    for (const auto& r : refs) EXPECT_FALSE(r);
    // What is left: the kept one and one object per removal hook.
    EXPECT_EQ(w.ObjectCount(), before + 1 + 4);
    EXPECT_EQ(w.Find("kept"), kept);
    for (const auto& o : w.Objects()) EXPECT_FALSE(o->Destroyed()) << o->name;
}

TEST(EngineLists, OnlyComponentsWithTheirOwnUpdateAreUpdated) {
    struct NoUpdate : Component {
        void Start() override {}
    };
    struct OwnUpdate : Component {
        int updates = 0;
        void Update(float) override { ++updates; }
    };
    struct Inherited : OwnUpdate {};
    TestWorld tw(false);
    World& w = tw.world();
    GameObject* o = Picture(w, "p", 0);
    auto* none = o->AddComponent<NoUpdate>();
    auto* own = o->AddComponent<OwnUpdate>();
    auto* inherited = o->AddComponent<Inherited>();
    auto in = [&](const Component* c) {
        const auto& u = w.lists().Updaters();
        return std::find(u.begin(), u.end(), c) != u.end();
    };
    EXPECT_FALSE(in(none));
    EXPECT_FALSE(in(o->GetComponent<SpriteRenderer>()));
    EXPECT_TRUE(in(own));
    EXPECT_TRUE(in(inherited));
    tw.Frames(2);
    EXPECT_EQ(own->updates, 2);
    EXPECT_EQ(inherited->updates, 2);
}
