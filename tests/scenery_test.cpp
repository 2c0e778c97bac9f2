// Clouds, the glow, the canvas that follows each scene's camera and the other scenes'
// camera colour.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestWorld.h"
#include "engine/UI.h"
#include "game/core/GameManager.h"
#include "game/scenery/CamareDetector.h"
#include "game/scenery/CameraColorDetector.h"
#include "game/scenery/CloudGenerator.h"
#include "game/scenery/Clouds.h"
#include "game/scenery/Glowrotor.h"
#include "game/shop/BackGroundManager.h"
#include "game/shop/PrestigeManager.h"

namespace {

// A cloud generator whose copies are counted, each spawn with the world time it came at.
struct CountingGenerator {
    std::vector<double> spawnTimes;
    CloudGenerator* gen = nullptr;
};

// Bare cloud with no sprite. It serves both as the generator's cloud function and as the prefab
// given to Instantiate, and the tests find the copies by the CLOUD tag.
GameObject* PlainCloud(World& w) {
    GameObject* c = w.CreateObject("Cloud");
    c->tag = "CLOUD";
    c->AddComponent<Clouds>();
    return c;
}

// The lambda keeps the pointer, not a copy, so the vector must stay alive while frames run. A null
// pointer makes clouds without recording their times.
CloudGenerator* AddGenerator(World& w, std::vector<double>* spawnTimes) {
    GameObject* o = w.CreateObject("CloudGenerator");
    o->tag = "CloudGen";
    auto* gen = o->AddComponent<CloudGenerator>();
    gen->cloud = [spawnTimes](World& world) {
        if (spawnTimes) spawnTimes->push_back(world.Time());
        return PlainCloud(world);
    };
    return gen;
}

}  // namespace

TEST(SceneryClouds, FirstCloudAfterASecondThenEveryOneToThreeSeconds) {
    TestWorld tw(false);
    std::vector<double> spawns;
    AddGenerator(tw.world(), &spawns);
    const float dt = 1.0f / 60;
    // Stops just short of the first second; the next 0.1 s carries the clock to about 1.05, so the
    // first cloud must fall between the two.
    tw.Run(0.95f, dt);
    EXPECT_TRUE(spawns.empty());
    tw.Run(0.1f, dt);
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_NEAR(spawns[0], 1.0, 2 * dt);

    // The newest cloud starts at x = -5, somewhere in the upper half, unturned.
    auto clouds = tw.world().FindGameObjectsWithTag("CLOUD");
    ASSERT_EQ(clouds.size(), 1u);
    Vec3 p = clouds[0]->Position();
    EXPECT_GE(p.y, 0.0f);
    EXPECT_LE(p.y, 5.0f);
    EXPECT_FLOAT_EQ(clouds[0]->Rotation(), 0.0f);
    // Not compared with -5 exactly, because the cloud may already have drifted for a few frames at
    // up to 0.025 a frame.
    EXPECT_LT(p.x, -4.9f);

    tw.Run(120, dt);
    ASSERT_GE(spawns.size(), 40u);   // at most 3 s apart
    ASSERT_LE(spawns.size(), 122u);  // at least 1 s apart
    // Starting values outside the expected range of 1 to 3, so the first gap replaces both.
    double shortest = 10, longest = 0;
    for (size_t i = 1; i < spawns.size(); ++i) {
        shortest = std::min(shortest, spawns[i] - spawns[i - 1]);
        longest = std::max(longest, spawns[i] - spawns[i - 1]);
    }
    EXPECT_GE(shortest, 1.0 - 1e-6);
    // Only the upper limit gets a margin of whole frames: a spawn has to wait for a frame, which
    // can lengthen a gap but must not shorten it below a second.
    EXPECT_LE(longest, 3.0 + 2 * dt);
    EXPECT_GT(longest - shortest, 0.5);  // drawn, not fixed
}

TEST(SceneryClouds, ASecondGeneratorLeavesOneAndItIsTheNewer) {
    TestWorld tw(false);
    std::vector<double> first, second;
    CloudGenerator* old = AddGenerator(tw.world(), &first);
    // Gives the first generator a frame of its own, so it is already running when the second
    // appears.
    tw.Frames(1);
    CloudGenerator* newer = AddGenerator(tw.world(), &second);
    // The Refs turn false once their component is destroyed, so the check below never touches a
    // dangling raw pointer.
    Ref<CloudGenerator> oldRef(old), newRef(newer);
    tw.Frames(2);
    EXPECT_EQ(tw.world().FindGameObjectsWithTag("CloudGen").size(), 1u);
    EXPECT_FALSE(oldRef);
    EXPECT_TRUE(newRef);
    tw.Run(30);
    // The older generator went within its first frames, well before its one-second wait was over,
    // so it never made a cloud. The newer one makes 10 to 30 in 30 s, at gaps of 3 s down to 1 s.
    EXPECT_TRUE(first.empty());
    EXPECT_GE(second.size(), 10u);
    EXPECT_LE(second.size(), 30u);
}

TEST(SceneryClouds, SetUpOnceAndMoveAFixedStepPerFrame) {
    TestWorld tw(false);
    GameObject* cloud = tw.world().Instantiate(PlainCloud, Vec3{-5, 2, 0}, 0);
    auto* c = cloud->GetComponent<Clouds>();
    // The step and scale are drawn during this first frame, so they can be read only after it.
    tw.Frames(1);
    EXPECT_TRUE(cloud->SurvivesSceneLoad());
    EXPECT_GE(c->randomForce, 0.015f);
    EXPECT_LE(c->randomForce, 0.025f);
    EXPECT_GE(c->randomScale, 0.3f);
    EXPECT_LE(c->randomScale, 0.6f);
    EXPECT_EQ(cloud->localScale, Vec3(c->randomScale, c->randomScale, 0));

    // Ten frames move it ten steps, however long the frames are; y stays.
    for (float dt : {1.0f / 144, 1.0f / 30, 0.5f}) {
        Vec3 before = cloud->Position();
        tw.Frames(10, dt);
        Vec3 after = cloud->Position();
        // Ten frames of 0.5 s last 5 s and ten of 1/144 s about 0.07 s, yet both must cover the
        // same 0.15 to 0.25 units. A step scaled by the frame time would fail here.
        EXPECT_NEAR(after.x - before.x, 10 * c->randomForce, 1e-4) << dt;
        EXPECT_FLOAT_EQ(after.y, 2.0f);
    }
}

TEST(SceneryClouds, GoesOnlyOnceBeyondXSix) {
    TestWorld tw(false);
    GameObject* cloud = tw.world().Instantiate(PlainCloud, Vec3{0, 1, 0}, 0);
    Ref<GameObject> ref(cloud);
    tw.Frames(1);  // set-up draws its step; then hold it still at exactly 6
    ASSERT_TRUE(ref);
    auto* c = cloud->GetComponent<Clouds>();
    // Has to come after the first frame, or the set-up would overwrite it with a drawn step.
    c->randomForce = 0;
    cloud->SetPosition({6, 1, 0});
    // Resting at exactly 6 for several frames must not remove the cloud: the limit itself is still
    // inside.
    tw.Frames(5);
    ASSERT_TRUE(ref);

    c->randomForce = 0.25f;  // 5.75 + 0.25 lands on 6 exactly
    cloud->SetPosition({5.75f, 1, 0});
    tw.Frames(1);
    ASSERT_TRUE(ref);
    EXPECT_EQ(cloud->Position().x, 6.0f);
    // This frame takes the cloud from 6 to 6.25, past the limit. From here only the Ref may be
    // used, since the raw pointers are dead.
    tw.Frames(1);
    EXPECT_FALSE(ref);
}

TEST(SceneryClouds, OutliveSceneChangesAndTheMainSceneHasOneGenerator) {
    TestWorld tw;
    tw.StartGame();
    ASSERT_EQ(tw.world().FindGameObjectsWithTag("CloudGen").size(), 1u);
    // Long enough for the first cloud, which comes after one second.
    tw.Run(4);
    auto clouds = tw.world().FindGameObjectsWithTag("CLOUD");
    ASSERT_FALSE(clouds.empty());
    Ref<GameObject> cloud(clouds.front());
    tw.world().LoadScene(1);
    tw.Frames(2);
    EXPECT_EQ(tw.world().ActiveSceneName(), "Shop");
    EXPECT_TRUE(cloud);
    tw.world().LoadScene(0);
    tw.Frames(2);
    // Coming back to scene 0 must not leave a second generator beside the first, or clouds would
    // come twice as often.
    EXPECT_EQ(tw.world().FindGameObjectsWithTag("CloudGen").size(), 1u);
}

TEST(SceneryGlow, QuarterTurnPerSecondAtAnyFrameRate) {
    for (float dt : {1.0f / 30, 1.0f / 60, 1.0f / 144, 0.25f}) {
        TestWorld tw(false);
        GameObject* glow = tw.world().CreateObject("Glow");
        auto* rotor = glow->AddComponent<Glowrotor>();
        rotor->rotspeed = 90;
        tw.Frames(1, dt);
        const float before = rotor->z;
        // The first frame already turns it: at 1/30 s that is 3 degrees. The full second is
        // therefore measured from this angle, for example 30 frames of 3 degrees.
        EXPECT_NEAR(before, 90.0f * dt, 1e-4f) << dt;
        tw.Run(1, dt);
        EXPECT_NEAR(rotor->z - before, 90.0f, 0.01f) << dt;
        EXPECT_NEAR(glow->Rotation(), rotor->z, 1e-4f) << dt;
    }
}

TEST(SceneryGlow, TurnsOnScreenAlsoUnderATurnedParent) {
    TestWorld tw(false);
    GameObject* parent = tw.world().CreateObject("Holder");
    parent->localRotation = 30;
    GameObject* glow = tw.world().CreateObject("Glow", parent);
    glow->AddComponent<Glowrotor>()->rotspeed = 90;
    tw.Frames(1, 0.5f);
    // Half a second at 90 degrees gives 45 on screen, so the local angle must be 45 - 30 = 15.
    // Writing the angle as a local one would show 75.
    EXPECT_NEAR(glow->Rotation(), 45.0f, 0.01f);
    EXPECT_NEAR(glow->localRotation, 15.0f, 0.01f);
}

TEST(SceneryGlow, MainSceneHasATurningGlow) {
    TestWorld tw;
    tw.StartGame();
    GameObject* glow = tw.world().Find("Glow");
    ASSERT_NE(glow, nullptr);
    auto* sr = glow->GetComponent<SpriteRenderer>();
    ASSERT_NE(sr, nullptr);
    EXPECT_EQ(sr->sprite, "fx/glow.svg");
    tw.Frames(1);
    float before = glow->Rotation();
    tw.Run(1);
    // Asks only for a visible turn, so the scene's own speed can be changed without breaking this
    // test.
    EXPECT_GT(glow->Rotation(), before + 1.0f);
}

TEST(SceneryCamera, CanvasFollowsEveryScenesMainCamera) {
    TestWorld tw;
    tw.StartGame();
    tw.Frames(1);
    // Returns the camera the canvas is bound to and the one tagged MainCamera. Either can be null,
    // so callers check for null before comparing; two nulls would otherwise count as a match.
    auto bound = [&]() -> std::pair<GameObject*, GameObject*> {
        GameObject* holder = tw.world().Find("PersistentCanvas");
        if (!holder) return {nullptr, nullptr};
        auto* d = holder->GetComponent<CamareDetector>();
        Canvas* c = d ? d->Canv.get() : nullptr;
        return {c ? c->worldCamera.get() : nullptr, tw.world().FindWithTag("MainCamera")};
    };
    auto [first, mainCam] = bound();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, mainCam);
    // Remembered by serial number, because the camera dies with its scene and a new one could be
    // given the same address.
    uint64_t previous = first->Serial();
    // No scene follows itself, and scene 0 is entered twice more, which would expose a canvas
    // holder added at each visit.
    for (int scene : {1, 2, 0, 3, 4, 0}) {
        tw.world().LoadScene(scene);
        tw.Frames(1);
        auto [now, cam] = bound();
        ASSERT_NE(cam, nullptr) << scene;
        EXPECT_EQ(now, cam) << scene;
        EXPECT_NE(cam->Serial(), previous) << scene;  // each scene brings its own camera
        previous = cam->Serial();
    }
    int detectors = 0;
    for (auto& o : tw.world().Objects())
        if (!o->Destroyed() && o->GetComponent<CamareDetector>()) ++detectors;
    EXPECT_EQ(detectors, 1);
}

TEST(SceneryCamera, ColourByLevelAndUnchangedOutsideZeroToTwo) {
    const Color themes[3] = {Color(0.1f, 0.2f, 0.3f), Color(0.4f, 0.5f, 0.6f), Color(0.7f, 0.8f, 0.9f)};
    const Color sceneColour(0.25f, 0.25f, 0.25f);
    struct Case {
        int level;
        Color expected;
    } cases[] = {{0, themes[0]}, {1, themes[1]}, {2, themes[2]}, {3, sceneColour}, {-1, sceneColour}};
    for (const Case& c : cases) {
        TestWorld tw(false);
        // The level is static and must be set before the frame in which the detector picks the
        // colour.
        PrestigeManager::CurrentLevel = c.level;
        GameObject* ctrl = tw.world().CreateObject("Themes");
        ctrl->tag = "GameController";
        auto* bg = ctrl->AddComponent<BackGroundManager>();
        bg->BackgroundColors.assign(std::begin(themes), std::end(themes));
        bg->BackgroundColors.emplace_back(1, 0, 1);  // a spare colour must not reach level 3
        GameObject* camObj = tw.world().CreateObject("Other Camera");
        auto* cam = camObj->AddComponent<Camera>();
        cam->backgroundColor = sceneColour;
        // Linked by hand, as this camera is built in the test and not by a scene.
        camObj->AddComponent<CameraColorDetector>()->Me = cam;
        tw.Frames(1);
        EXPECT_EQ(cam->backgroundColor, c.expected) << "level " << c.level;
    }
}

TEST(SceneryCamera, OtherScenesCamerasTakeTheLevelColour) {
    TestWorld tw;
    tw.StartGame();
    auto* bg = GameManager::Controller()->GetComponent<BackGroundManager>();
    ASSERT_NE(bg, nullptr);
    // Three distinct colours, so that the third one showing up proves that level 2 chose it.
    bg->BackgroundColors = {Color(0.1f, 0.2f, 0.3f), Color(0.4f, 0.5f, 0.6f), Color(0.7f, 0.8f, 0.9f)};
    PrestigeManager::CurrentLevel = 2;
    for (int scene : {1, 2, 3, 4}) {
        tw.world().LoadScene(scene);
        tw.Frames(2);
        GameObject* camObj = tw.world().FindWithTag("MainCamera");
        ASSERT_NE(camObj, nullptr) << scene;
        EXPECT_NE(camObj->GetComponent<CameraColorDetector>(), nullptr) << scene;
        EXPECT_EQ(camObj->GetComponent<Camera>()->backgroundColor, Color(0.7f, 0.8f, 0.9f)) << scene;
    }
}
