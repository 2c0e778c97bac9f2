// The world's frame loop: what one frame runs, in order (see World.h).
#include <algorithm>

#include "engine/Physics.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "services/AudioDevice.h"
#include "services/Http.h"
#include "services/SaveCommit.h"

namespace {
// Starts may create components that start in the same frame: bounded rounds.
constexpr int kStartRounds = 8;

/// Where the entry of that order sits in the start queue (entries keep their order).
size_t PositionOf(const std::vector<ComponentLists::Waiting>& queue, const ComponentLists::Order& order) {
    auto it =
        std::lower_bound(queue.begin(), queue.end(), order,
                         [](const ComponentLists::Waiting& w, const ComponentLists::Order& o) { return w.order < o; });
    return size_t(it - queue.begin());
}
}  // namespace

void World::Step(float dt) {
    RelayAdsCover();
    // Everything a frame saves is committed together at its end (when the batch closes).
    SaveBatch batch(platform_.saves);
    if (suspended_) {
        StepSuspended(dt);
        return;
    }
    dt_ = dt;
    ++frame_;
    RunStarts();
    input_.ClearBackKey();
    input_.Process(false);
    input_.LatchBackKey();

    // While the app is away only what runs under an ad runs, and the frame that sends it
    // away (a minimise, an ad) ends where the going-away handlers saved: anything it still
    // moved or credited would live only in memory, and the return loads the store over it.
    // Coins in flight wait for the return.
    if (paused_) {
        UpdateComponents(dt, true);
        return;  // the frame's save batch commits what the going-away handlers saved
    }
    time_ += dt;
    UpdateComponents(dt, false);
    if (paused_) return;
    routines_.Run(dt, frame_, paused_);
    if (paused_) return;
    tweens_->Step(dt);
    StepBodies(dt);
    if (platform_.audio) platform_.audio->Tick(dt);
    if (platform_.http) platform_.http->Poll();
    ProcessDestroys();
    if (scenes_.Pending()) {
        DoSceneLoad(scenes_.TakePending());
        // The new scene is drawn right after this frame: prepare it first, so its first
        // picture shows its labels filled in and its layout for the level.
        RunStarts();
    }
}

void World::StepSuspended(float dt) {
    ++frame_;
    dt_ = dt;
    input_.Process(true);
    UpdateComponents(dt, true);
    if (platform_.http) platform_.http->Poll();
    ProcessDestroys();
}

void World::UpdateComponents(float dt, bool suspendedOnly) {
    lists_.Tidy();
    ComponentLists::Pass pass(lists_);
    // Components attached during this pass get their first Update next frame, after Start.
    const auto& updaters = lists_.Updaters();
    const size_t n = updaters.size();
    for (size_t i = 0; i < n; ++i) {
        if (!suspendedOnly && paused_) return;  // went away mid-pass
        Component* c = updaters[i];
        if (!c || !c->started_ || !c->enabled || c->removed_) continue;
        if (suspendedOnly && !c->RunsWhileSuspended()) continue;
        const GameObject* o = c->gameObject();
        if (o->destroyed_ || !o->ActiveInHierarchy()) continue;
        c->Update(dt);
        if (c->keepsDefaultUpdate_) lists_.DropUpdater(c);
    }
}

void World::RunStarts() {
    for (int round = 0; round < kStartRounds; ++round)
        if (!StartRound()) break;
}

bool World::StartRound() {
    // In creation order; a component queued during the round starts in it when it comes
    // later than the one starting now, else in the next round (the queue puts it before).
    bool any = false;
    ComponentLists::StartRound round(lists_);
    const auto& queue = lists_.StartQueue();
    for (size_t i = 0; i < queue.size(); ++i) {
        Component* c = queue[i].component;
        if (!c) continue;
        if (c->started_ || c->removed_) {
            lists_.UnqueueAt(i);
            continue;
        }
        const GameObject* o = c->gameObject();
        if (o->destroyed_ || !o->ActiveInHierarchy() || !c->enabled) continue;  // waits
        lists_.UnqueueAt(i);
        c->started_ = true;
        any = true;
        const size_t before = queue.size();
        const ComponentLists::Order order = queue[i].order;
        c->Start();
        // A component queued by this Start that comes earlier went in before this entry.
        if (queue.size() != before) i = PositionOf(queue, order);
    }
    return any;
}

void World::SendApplicationPause(bool paused) {
    paused_ = paused;
    const auto& all = objects_.All();
    const size_t n = all.size();
    for (size_t i = 0; i < n && i < all.size(); ++i) {
        GameObject* o = all[i].get();
        if (o->destroyed_ || !o->ActiveInHierarchy()) continue;
        for (size_t k = 0; k < o->components_.size(); ++k) {
            Component* c = o->components_[k].get();
            if (c->Live()) c->OnApplicationPause(paused);
        }
    }
    if (paused && platform_.saves) (void)platform_.saves->Commit();
}

void World::StepBodies(float dt) {
    lists_.Tidy();
    ComponentLists::Pass pass(lists_);
    const auto& bodies = lists_.Bodies();
    for (size_t i = 0; i < bodies.size(); ++i) {
        if (Body* b = bodies[i]; b && !b->Removed() && b->enabled && b->gameObject()->ActiveInHierarchy())
            b->Integrate(dt);
    }
}
