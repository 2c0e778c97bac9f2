#include "engine/World.h"

#include <algorithm>
#include <cassert>

#include "engine/DrawListBuilder.h"
#include "engine/Tween.h"
#include "engine/UILayout.h"
#include "services/Ads.h"
#include "services/Log.h"
#include "services/SaveCommit.h"
#include "services/SettingsStore.h"

namespace {
World* g_current = nullptr;
// A removal hook may create objects, and removing those may create more: bounded rounds.
constexpr int kShutdownRounds = 4;
constexpr int kDestroyRounds = 16;
}  // namespace

World::World(Platform platform) : platform_(std::move(platform)), tweens_(std::make_unique<Tweens>()) {
    g_current = this;
    if (!platform_.saves) {
        // Before anything reads a save: an interrupted save is finished or discarded.
        ownSaves_ = std::make_unique<SaveCommit>(platform_.dataDir, platform_.settings);
        ownSaves_->Recover();
        platform_.saves = ownSaves_.get();
    }
    RelayAdsCover();
}

void World::RelayAdsCover() {
    // An ad covers the app like a phone's: the app goes to the background until it closes.
    // The ads service only reports it; the world relays it. Checked every frame, as the
    // platform's service may be swapped (tests).
    if (platform_.ads == relayedAds_) return;
    if (relayedAds_) relayedAds_->SetCoverRelay({});
    relayedAds_ = platform_.ads;
    if (relayedAds_) relayedAds_->SetCoverRelay([this](bool covered) { SendApplicationPause(covered); });
}

World::~World() {
    shuttingDown_ = true;
    routines_.DestroyAll();
    RemoveAllAtShutdown();
    objects_.Clear();
    if (relayedAds_) relayedAds_->SetCoverRelay({});
    if (g_current == this) g_current = nullptr;
}

void World::RemoveAllAtShutdown() {
    // The end of the app removes every object; removal hooks run (coins credit). The newest
    // go first, so what the scene holds is credited before the long-lived objects (the
    // controller, which saves at this point) are removed. By index: a removal hook may
    // still create objects, which the next round removes.
    const auto& all = objects_.All();
    for (int round = 0; round < kShutdownRounds; ++round) {
        bool any = false;
        for (size_t i = all.size(); i-- > 0;)
            if (i < all.size() && !all[i]->Destroyed()) {
                any = true;
                RemoveObjectNow(all[i].get());
            }
        if (!any) break;
    }
}

World& World::Current() {
    assert(g_current);
    return *g_current;
}
bool World::HasCurrent() { return g_current != nullptr; }

// ---------------------------------------------------------------- objects

GameObject* World::CreateObject(const std::string& name, GameObject* parent) {
    GameObject* obj = objects_.Create(*this, name);
    if (parent) obj->SetParent(parent, false);
    return obj;
}

GameObject* World::CreateUIObject(const std::string& name, GameObject* parent, UIRect rect) {
    GameObject* o = CreateObject(name, parent);
    o->isUI = true;
    o->rect = rect;
    return o;
}

void World::BeginBatch() { ++batchDepth_; }

void World::EndBatch() {
    if (--batchDepth_ == 0) RunPendingAwakes();
}

void World::RunPendingAwakes() {
    // Creation hooks run in creation order once the batch is wired up. Only objects that
    // got components during the batch can hold sleeping ones.
    std::vector<Ref<GameObject>> noted = std::move(batchTouched_);
    batchTouched_.clear();
    std::vector<GameObject*> fresh;
    for (auto& ref : noted)
        if (GameObject* o = ref.get(); o && o->ActiveInHierarchy()) fresh.push_back(o);
    std::sort(fresh.begin(), fresh.end(), [](auto* a, auto* b) { return a->Serial() < b->Serial(); });
    fresh.erase(std::unique(fresh.begin(), fresh.end()), fresh.end());
    for (GameObject* o : fresh)
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (!c->awoken_ && !c->removed_ && !o->destroyed_ && o->ActiveInHierarchy()) RunAwake(c);
        }
}

void World::RunAwake(Component* c) {
    if (c->awoken_) return;
    c->awoken_ = true;
    lists_.QueueStart(c);
    c->Awake();
}

GameObject* World::Instantiate(const Template& t) {
    BeginBatch();
    GameObject* o = t(*this);
    EndBatch();
    return o;
}

GameObject* World::Instantiate(const Template& t, Vec3 position, float rotation) {
    BeginBatch();
    GameObject* o = t(*this);
    if (o) {
        o->SetPosition(position);
        o->localRotation = rotation;
    }
    EndBatch();
    return o;
}

GameObject* World::Instantiate(const Template& t, GameObject* parent) {
    BeginBatch();
    GameObject* o = t(*this);
    if (o) o->SetParent(parent, false);
    EndBatch();
    return o;
}

void World::DontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    GameObject* root = obj;
    while (root->Parent()) root = root->Parent();
    root->dontDestroyOnLoad_ = true;
}

void World::AddRoutine(Component* owner, Routine::Handle h) {
    owner->ownsRoutines_ = true;
    routines_.Add(owner, h, frame_);
}

void World::RemoveRoutines(Component* owner) {
    if (owner->ownsRoutines_) routines_.RemoveOwnedBy(owner);
}

// ---------------------------------------------------------------- destroys

void World::Destroy(GameObject* obj) {
    if (!obj || obj->destroyed_) return;
    anyDestroyPending_ = true;
    if (obj->destroyPending_) return;  // already waiting, or going with its parent now
    obj->destroyPending_ = true;
    destroyQueue_.push_back(obj);
}

void World::Destroy(Component* c) {
    if (!c || c->removed_) return;
    c->removed_ = true;  // stops its hooks at once; its OnDestroy runs at the frame's end
    anyDestroyPending_ = true;
    pendingComponentRemovals_.push_back(c);
}

void World::RunComponentRemovals() {
    auto removals = std::move(pendingComponentRemovals_);
    pendingComponentRemovals_.clear();
    for (Component* c : removals) {
        if (c->awoken_) c->OnDestroy();
        RemoveRoutines(c);
        lists_.Forget(c);
    }
}

std::vector<GameObject*> World::CollectDoomed() {
    // Every object waiting for removal is in the queue (Destroy puts it there once), so this
    // costs what is removed, not what the world holds.
    std::vector<GameObject*> stack = std::move(destroyQueue_);
    destroyQueue_.clear();
    std::vector<GameObject*> doomed;
    // Children go with their parent.
    while (!stack.empty()) {
        GameObject* x = stack.back();
        stack.pop_back();
        if (x->destroyed_) continue;
        x->destroyPending_ = true;
        doomed.push_back(x);
        for (auto* ch : x->children_) stack.push_back(ch);
    }
    std::sort(doomed.begin(), doomed.end(), [](auto* a, auto* b) { return a->serial_ < b->serial_; });
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    return doomed;
}

void World::ProcessDestroys() {
    if (!anyDestroyPending_) return;
    anyDestroyPending_ = false;
    for (int round = 0; round < kDestroyRounds; ++round) {
        RunComponentRemovals();
        const std::vector<GameObject*> doomed = CollectDoomed();
        if (doomed.empty() && pendingComponentRemovals_.empty()) break;
        for (GameObject* o : doomed) RemoveObjectNow(o);
        objects_.DropRemoved(doomed);
        if (!anyDestroyPending_ && pendingComponentRemovals_.empty()) break;
        anyDestroyPending_ = false;
    }
}

void World::RemoveObjectNow(GameObject* o) {
    o->destroyed_ = true;
    for (auto& c : o->components_) {
        if (c->awoken_ && !c->removed_) c->OnDestroy();
        c->removed_ = true;
        RemoveRoutines(c.get());
        lists_.Forget(c.get());
    }
    scenes_.DropHandlersOf(o);
    if (o->parent_ && !o->parent_->destroyed_) {
        auto& sib = o->parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
    }
    o->parent_ = nullptr;
    for (auto* ch : o->children_) ch->parent_ = nullptr;
    o->children_.clear();
}

// ---------------------------------------------------------------- scenes

void World::LoadSceneNow(int buildIndex) {
    SaveBatch batch(platform_.saves);  // what the start-up saves lands as one
    DoSceneLoad(buildIndex);
}

void World::DoSceneLoad(int index) {
    RelayAdsCover();
    const SceneDef* def = scenes_.Find(index);
    if (!def) {
        Log::Error("Scene with build index " + std::to_string(index) + " is not in the scene table");
        return;
    }
    // Everything not marked to survive goes, with its removal hooks.
    scenes_.CallUnload(false);
    for (const auto& o : objects_.All())
        if (!o->Parent() && !o->dontDestroyOnLoad_) Destroy(o.get());
    anyDestroyPending_ = true;
    ProcessDestroys();
    scenes_.CallUnload(true);
    scenes_.SetActive(*def);
    BeginBatch();
    def->build(*this);
    EndBatch();
    scenes_.CallLoaded();
}

// ---------------------------------------------------------------- layout and drawing

void World::UIRectOf(const GameObject* obj, float& cx, float& cy, float& w, float& h) const {
    const UIBox b = ::UIRectOf(obj);
    cx = b.cx;
    cy = b.cy;
    w = b.w;
    h = b.h;
}

void World::BuildDrawList(DrawList& out) { ::BuildDrawList(*this, out); }
