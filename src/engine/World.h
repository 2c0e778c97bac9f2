#pragma once
// The world: owns every live object, the scene table, the frame loop, routines,
// tweens, bodies and input. One world per process in the game, one per test.
//
// Frame order (Step): Start of new components; queued input and app-state events;
// Update of every live component in creation order; routines; tweens; bodies; deferred
// destroys; a pending scene load; the settings store commit. While the app is in the
// background a frame only takes app-state events (and runs what runs under an ad), and a
// frame in which the app goes away stops right there: the rest waits for the return.
// Drawing (BuildDrawList) is separate and never changes state.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Platform.h"
#include "engine/Render.h"
#include "engine/Routine.h"

class Tweens;
class Body;

/// Builds an object (with children and components) without running creation hooks;
/// Instantiate runs them once the whole copy is built.
using Template = std::function<GameObject*(World&)>;

struct SceneDef {
    int buildIndex;
    std::string name;
    std::function<void(World&)> build;
};

struct InputEvent {
    enum class Kind { PointerDown, PointerMove, PointerUp, Wheel, BackDown, BackUp, Pause, Resume };
    Kind kind;
    Vec2 pos;  // canvas units
    float wheel = 0;
};

struct DrawContext {
    DrawList& list;
    World& world;
    // Set while drawing a UI object: its rectangle on the canvas and the clip in force.
    float cx = 0, cy = 0, w = 0, h = 0;
    ClipRect clip;
    float alpha = 1;
};

class World {
public:
    explicit World(Platform platform);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// The world of this process (set by the constructor); static operations of the
    /// game reach their platform through it.
    static World& Current();
    static bool HasCurrent();

    Platform& platform() { return platform_; }

    // --- objects ---
    /// Creates an empty object. Inside a scene build or a template copy its components'
    /// Awake waits until the batch is complete; otherwise it runs at AddComponent.
    GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr);
    /// A UI object under `parent` placed by `rect`.
    GameObject* CreateUIObject(const std::string& name, GameObject* parent, UIRect rect);
    GameObject* Instantiate(const Template& t);
    GameObject* Instantiate(const Template& t, Vec3 position, float rotation);
    GameObject* Instantiate(const Template& t, GameObject* parent);
    /// Removes the object and its children at the end of the frame.
    void Destroy(GameObject* obj);
    /// Removes one component at the end of the frame.
    void Destroy(Component* c);
    void DontDestroyOnLoad(GameObject* obj);

    /// Active objects with the tag, oldest first.
    std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;
    GameObject* FindWithTag(const std::string& tag) const;
    /// The oldest active object of that name.
    GameObject* Find(const std::string& name) const;
    /// Any object (also hidden ones) of that name; the headless driver uses it.
    GameObject* FindIncludingInactive(const std::string& name) const;
    const std::vector<std::shared_ptr<GameObject>>& Objects() const { return objects_; }
    size_t ObjectCount() const { return objects_.size(); }

    // --- scenes ---
    void RegisterScene(SceneDef def);
    /// Requests a scene load; it takes effect at the end of the current frame.
    void LoadScene(int buildIndex);
    /// Loads at once (start-up and tests).
    void LoadSceneNow(int buildIndex);
    const std::string& ActiveSceneName() const { return activeSceneName_; }
    int ActiveSceneIndex() const { return activeSceneIndex_; }
    bool SceneLoadPending() const { return pendingScene_ >= 0; }
    /// Handlers called after every completed scene load, with the scene's name.
    /// They are dropped when their owner component is removed.
    void OnSceneLoaded(Component* owner, std::function<void(const std::string&)> handler);
    /// Handlers called during a scene load: with `unloaded` false just before the old
    /// scene's objects are removed, with true right after (their removal hooks have run),
    /// before the new scene is built.
    void OnSceneUnload(Component* owner, std::function<void(bool unloaded)> handler);

    // --- frame ---
    void Step(float dt);
    float DeltaTime() const { return dt_; }
    double Time() const { return time_; }
    uint64_t FrameCount() const { return frame_; }
    void QueueInput(const InputEvent& e) { input_.push_back(e); }
    /// Back key held down during this frame.
    bool BackKeyHeld() const;
    /// Holds the back key down for exactly the next frame.
    void PressBackForOneFrame() { backOneFrame_ = true; }
    /// App background / foreground now (calls every component's OnApplicationPause).
    void SendApplicationPause(bool paused);
    bool Paused() const { return paused_; }
    /// True while the world is being torn down (the app ends).
    bool ShuttingDown() const { return shuttingDown_; }
    /// While suspended (an ad covers the game) a frame runs input and only the components
    /// that ask for it: no game time passes, nothing moves, nothing is credited.
    void SetSuspended(bool on) { suspended_ = on; }
    bool Suspended() const { return suspended_; }

    // Direct pointer delivery to one object (the headless driver's press/release/click).
    void PressObject(GameObject* obj);
    void ReleaseObject(GameObject* obj, bool click);
    /// Where the pointer was last seen (canvas units).
    Vec2 PointerPosition() const { return lastPos_; }

    // --- drawing ---
    void BuildDrawList(DrawList& out);
    /// The on-canvas rectangle of a UI object (centre x, y, width, height).
    void UIRectOf(const GameObject* obj, float& cx, float& cy, float& w, float& h) const;

    Tweens& tweens() { return *tweens_; }

    // Internal hooks for components and bodies.
    void RegisterBody(Body* b);
    void UnregisterBody(Body* b);
    void AddRoutine(Component* owner, Routine::Handle h);
    void RemoveRoutines(Component* owner);
    void RunAwake(Component* c);
    bool InBatch() const { return batchDepth_ > 0; }
    void NoteDeferredAwake(GameObject* o) { batchTouched_.push_back(o->weak_from_this()); }

private:
    struct RoutineEntry {
        Component* owner;
        std::weak_ptr<GameObject> ownerObj;
        Routine::Handle handle;
        uint64_t suspendedFrame;
        float left;
    };
    void BeginBatch();
    void EndBatch();
    void RunPendingAwakes();
    void RunStarts();
    void StepSuspended(float dt);
    void UpdateComponents(float dt, bool suspendedOnly);
    /// Suspended frames (an ad over the game) take presses for their own controls.
    void ProcessInput(bool suspendedFrame);
    void RunRoutines(float dt);
    void StepBodies(float dt);
    void ProcessDestroys();
    void DoSceneLoad(int index);
    void RemoveObjectNow(GameObject* obj);
    void DrawUI(GameObject* obj, DrawContext& ctx, float alpha);
    GameObject* HitTest(Vec2 p) const;
    GameObject* HitTestUI(GameObject* obj, Vec2 p, const ClipRect& clip) const;
    void ScrollBy(GameObject* target, float dy);
    bool PressKeptWhileMoving() const;

    std::unique_ptr<SaveCommit> ownSaves_;
    void RelayAdsCover();
    IAdsService* relayedAds_ = nullptr;  // the service whose cover reports reach this world
    Platform platform_;
    std::vector<std::shared_ptr<GameObject>> objects_;
    uint64_t nextSerial_ = 1;
    std::vector<SceneDef> scenes_;
    int pendingScene_ = -1;
    int activeSceneIndex_ = -1;
    std::string activeSceneName_;
    struct SceneHandler {
        Component* owner;
        std::function<void(const std::string&)> fn;
    };
    std::vector<SceneHandler> sceneHandlers_;
    struct BuildHandler {
        Component* owner;
        std::function<void(bool)> fn;
    };
    std::vector<BuildHandler> buildHandlers_;
    void CallUnloadHandlers(bool unloaded);
    std::vector<RoutineEntry> routines_;
    std::vector<Body*> bodies_;
    std::unique_ptr<Tweens> tweens_;
    std::vector<Component*> pendingComponentRemovals_;
    int batchDepth_ = 0;
    std::vector<std::weak_ptr<GameObject>> batchTouched_;
    std::vector<InputEvent> input_;
    bool backHeld_ = false, backOneFrame_ = false, backThisFrame_ = false;
    bool paused_ = false;
    bool suspended_ = false;
    bool shuttingDown_ = false;
    float dt_ = 0;
    double time_ = 0;
    uint64_t frame_ = 0;
    bool anyDestroyPending_ = false;
    // Pointer state
    std::weak_ptr<GameObject> pressed_;
    std::weak_ptr<GameObject> dragScroll_;
    Vec2 pressPos_, lastPos_;
    bool dragging_ = false;
};
