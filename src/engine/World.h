#pragma once
// The world: one per process in the game, one per test. It ties its parts together:
// the object store (ObjectStore), the scene table (SceneTable), the frame loop (Step, in
// FrameLoop.cpp), the routine scheduler (RoutineScheduler), pointer input and hit-testing
// (PointerInput, HitTesting), UI layout (UILayout) and the draw list (DrawListBuilder),
// with the components sorted by kind (ComponentLists), tweens and bodies.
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

#include "engine/ComponentLists.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/ObjectStore.h"
#include "engine/Platform.h"
#include "engine/PointerInput.h"
#include "engine/Render.h"
#include "engine/Routine.h"
#include "engine/RoutineScheduler.h"
#include "engine/SceneTable.h"

class Tweens;
class Body;

/// Builds an object (with children and components) without running creation hooks;
/// Instantiate runs them once the whole copy is built.
using Template = std::function<GameObject*(World&)>;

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
    std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const { return objects_.WithTag(tag); }
    GameObject* FindWithTag(const std::string& tag) const { return objects_.FirstWithTag(tag); }
    /// The oldest active object of that name.
    GameObject* Find(const std::string& name) const { return objects_.Named(name); }
    /// Any object (also hidden ones) of that name; the headless driver uses it.
    GameObject* FindIncludingInactive(const std::string& name) const { return objects_.NamedIncludingInactive(name); }
    const std::vector<std::unique_ptr<GameObject>>& Objects() const { return objects_.All(); }
    size_t ObjectCount() const { return objects_.Count(); }

    // --- scenes ---
    void RegisterScene(SceneDef def) { scenes_.Register(std::move(def)); }
    /// Requests a scene load; it takes effect at the end of the current frame.
    void LoadScene(int buildIndex) { scenes_.Request(buildIndex); }
    /// Loads at once (start-up and tests).
    void LoadSceneNow(int buildIndex);
    const std::string& ActiveSceneName() const { return scenes_.ActiveName(); }
    int ActiveSceneIndex() const { return scenes_.ActiveIndex(); }
    bool SceneLoadPending() const { return scenes_.Pending(); }
    /// Handlers called after every completed scene load, with the scene's name.
    /// They are dropped when their owner component is removed.
    void OnSceneLoaded(Component* owner, std::function<void(const std::string&)> handler) {
        scenes_.OnLoaded(owner, std::move(handler));
    }
    /// Handlers called during a scene load: with `unloaded` false just before the old
    /// scene's objects are removed, with true right after (their removal hooks have run),
    /// before the new scene is built.
    void OnSceneUnload(Component* owner, std::function<void(bool unloaded)> handler) {
        scenes_.OnUnload(owner, std::move(handler));
    }

    // --- frame ---
    void Step(float dt);
    float DeltaTime() const { return dt_; }
    double Time() const { return time_; }
    uint64_t FrameCount() const { return frame_; }
    void QueueInput(const InputEvent& e) { input_.Queue(e); }
    /// Back key held down during this frame.
    bool BackKeyHeld() const { return input_.BackKeyHeld(); }
    /// Holds the back key down for exactly the next frame.
    void PressBackForOneFrame() { input_.PressBackForOneFrame(); }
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
    void PressObject(GameObject* obj) { input_.Press(obj); }
    void ReleaseObject(GameObject* obj, bool click) { input_.Release(obj, click); }
    /// Where the pointer was last seen (canvas units).
    Vec2 PointerPosition() const { return input_.Position(); }

    // --- drawing ---
    void BuildDrawList(DrawList& out);
    /// The on-canvas rectangle of a UI object (centre x, y, width, height).
    void UIRectOf(const GameObject* obj, float& cx, float& cy, float& w, float& h) const;

    Tweens& tweens() { return *tweens_; }

    // Internal hooks for components, bodies and the world's parts.
    void RegisterBody(Body* b) { lists_.AddBody(b); }
    void UnregisterBody(Body* b) { lists_.RemoveBody(b); }
    void AddRoutine(Component* owner, Routine::Handle h);
    void RemoveRoutines(Component* owner);
    void RunAwake(Component* c);
    void NoteAttached(Component* c) { lists_.Attached(c); }
    bool InBatch() const { return batchDepth_ > 0; }
    void NoteDeferredAwake(GameObject* o) {
        if (batchTouched_.empty() || batchTouched_.back().get() != o) batchTouched_.emplace_back(o);
    }
    const ComponentLists& lists() const { return lists_; }
    ComponentLists& lists() { return lists_; }

private:
    void BeginBatch();
    void EndBatch();
    void RunPendingAwakes();
    void RunStarts();
    /// One pass over the start queue; true if any component started.
    bool StartRound();
    void StepSuspended(float dt);
    void UpdateComponents(float dt, bool suspendedOnly);
    void StepBodies(float dt);
    void ProcessDestroys();
    /// Marks the subtrees of objects waiting for removal; the objects to remove, oldest first.
    std::vector<GameObject*> CollectDoomed();
    void RunComponentRemovals();
    void DoSceneLoad(int index);
    void RemoveObjectNow(GameObject* obj);
    void RemoveAllAtShutdown();

    std::unique_ptr<SaveCommit> ownSaves_;
    void RelayAdsCover();
    IAdsService* relayedAds_ = nullptr;  // the service whose cover reports reach this world
    Platform platform_;
    ObjectStore objects_;
    ComponentLists lists_;
    SceneTable scenes_;
    RoutineScheduler routines_;
    PointerInput input_{*this};
    std::unique_ptr<Tweens> tweens_;
    std::vector<Component*> pendingComponentRemovals_;
    std::vector<GameObject*> destroyQueue_;  // objects waiting for removal, each once
    int batchDepth_ = 0;
    std::vector<Ref<GameObject>> batchTouched_;
    bool paused_ = false;
    bool suspended_ = false;
    bool shuttingDown_ = false;
    float dt_ = 0;
    double time_ = 0;
    uint64_t frame_ = 0;
    bool anyDestroyPending_ = false;
};
