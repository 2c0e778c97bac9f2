#include "engine/World.h"

#include <algorithm>
#include <cassert>

#include "engine/Physics.h"
#include "engine/Tween.h"
#include "engine/UI.h"
#include "services/Ads.h"
#include "services/AudioDevice.h"
#include "services/Http.h"
#include "services/Log.h"
#include "services/SaveCommit.h"
#include "services/SettingsStore.h"

namespace {
World* g_current = nullptr;
constexpr float kDragThreshold = 24.0f;  // canvas units before a press becomes a scroll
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
    // The end of the app removes every object; removal hooks run (coins credit). The newest
    // go first, so what the scene holds is credited before the long-lived objects (the
    // controller, which saves at this point) are removed.
    shuttingDown_ = true;
    // Routines removed earlier leave empty entries until the next routine pass.
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    // By index: a removal hook may still create objects, which the next round removes.
    for (int round = 0; round < 4; ++round) {
        bool any = false;
        for (size_t i = objects_.size(); i-- > 0;)
            if (i < objects_.size() && !objects_[i]->destroyed_) {
                any = true;
                RemoveObjectNow(objects_[i].get());
            }
        if (!any) break;
    }
    objects_.clear();
    if (relayedAds_) relayedAds_->SetCoverRelay({});
    if (g_current == this) g_current = nullptr;
}

World& World::Current() {
    assert(g_current);
    return *g_current;
}
bool World::HasCurrent() { return g_current != nullptr; }

// ---------------------------------------------------------------- objects

GameObject* World::CreateObject(const std::string& name, GameObject* parent) {
    auto obj = std::make_shared<GameObject>(*this, name, nextSerial_++);
    objects_.push_back(obj);
    if (parent) obj->SetParent(parent, false);
    return obj.get();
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
    std::vector<std::weak_ptr<GameObject>> noted = std::move(batchTouched_);
    batchTouched_.clear();
    std::vector<std::shared_ptr<GameObject>> fresh;
    for (auto& wp : noted)
        if (auto o = wp.lock())
            if (!o->destroyed_ && o->ActiveInHierarchy()) fresh.push_back(std::move(o));
    std::sort(fresh.begin(), fresh.end(), [](auto& a, auto& b) { return a->Serial() < b->Serial(); });
    fresh.erase(std::unique(fresh.begin(), fresh.end()), fresh.end());
    for (auto& o : fresh)
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (!c->awoken_ && !c->removed_ && !o->destroyed_ && o->ActiveInHierarchy()) RunAwake(c);
        }
}

void World::RunAwake(Component* c) {
    if (c->awoken_) return;
    c->awoken_ = true;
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

void World::Destroy(GameObject* obj) {
    if (!obj || obj->destroyed_) return;
    obj->destroyPending_ = true;
    anyDestroyPending_ = true;
}

void World::Destroy(Component* c) {
    if (!c || c->removed_) return;
    c->removed_ = true;  // stops its hooks at once; its OnDestroy runs at the frame's end
    anyDestroyPending_ = true;
    pendingComponentRemovals_.push_back(c);
}

void World::DontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    GameObject* root = obj;
    while (root->Parent()) root = root->Parent();
    root->dontDestroyOnLoad_ = true;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->destroyed_ && o->tag == tag && o->ActiveInHierarchy()) out.push_back(o.get());
    return out;
}

GameObject* World::FindWithTag(const std::string& tag) const {
    for (auto& o : objects_)
        if (!o->destroyed_ && o->tag == tag && o->ActiveInHierarchy()) return o.get();
    return nullptr;
}

GameObject* World::Find(const std::string& name) const {
    for (auto& o : objects_)
        if (!o->destroyed_ && o->name == name && o->ActiveInHierarchy()) return o.get();
    return nullptr;
}

GameObject* World::FindIncludingInactive(const std::string& name) const {
    for (auto& o : objects_)
        if (!o->destroyed_ && !o->destroyPending_ && o->name == name) return o.get();
    return nullptr;
}

// ---------------------------------------------------------------- scenes

void World::RegisterScene(SceneDef def) { scenes_.push_back(std::move(def)); }

void World::LoadScene(int buildIndex) { pendingScene_ = buildIndex; }

void World::LoadSceneNow(int buildIndex) {
    SaveBatch batch(platform_.saves);  // what the start-up saves lands as one
    DoSceneLoad(buildIndex);
}

void World::OnSceneLoaded(Component* owner, std::function<void(const std::string&)> handler) {
    sceneHandlers_.push_back({owner, std::move(handler)});
}

void World::OnSceneUnload(Component* owner, std::function<void(bool)> handler) {
    buildHandlers_.push_back({owner, std::move(handler)});
}

void World::CallUnloadHandlers(bool unloaded) {
    auto handlers = buildHandlers_;
    for (auto& h : handlers)
        if (!h.owner->removed_ && !h.owner->gameObject()->destroyed_) h.fn(unloaded);
}

void World::DoSceneLoad(int index) {
    RelayAdsCover();
    const SceneDef* def = nullptr;
    for (auto& s : scenes_)
        if (s.buildIndex == index) def = &s;
    if (!def) {
        Log::Error("Scene with build index " + std::to_string(index) + " is not in the scene table");
        return;
    }
    // Everything not marked to survive goes, with its removal hooks.
    CallUnloadHandlers(false);
    for (auto& o : objects_)
        if (!o->Parent() && !o->dontDestroyOnLoad_) o->destroyPending_ = true;
    anyDestroyPending_ = true;
    ProcessDestroys();
    CallUnloadHandlers(true);
    activeSceneIndex_ = def->buildIndex;
    activeSceneName_ = def->name;
    BeginBatch();
    def->build(*this);
    EndBatch();
    auto handlers = sceneHandlers_;  // a handler may register more
    for (auto& h : handlers) {
        if (h.owner->removed_ || h.owner->gameObject()->destroyed_) continue;
        h.fn(activeSceneName_);
    }
}

// ---------------------------------------------------------------- frame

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
    backThisFrame_ = false;
    ProcessInput(false);
    backThisFrame_ = backHeld_ || backOneFrame_;
    backOneFrame_ = false;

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
    RunRoutines(dt);
    if (paused_) return;
    tweens_->Step(dt);
    StepBodies(dt);
    if (platform_.audio) platform_.audio->Tick(dt);
    if (platform_.http) platform_.http->Poll();
    ProcessDestroys();
    if (pendingScene_ >= 0) {
        int s = pendingScene_;
        pendingScene_ = -1;
        DoSceneLoad(s);
        // The new scene is drawn right after this frame: prepare it first, so its first
        // picture shows its labels filled in and its layout for the level.
        RunStarts();
    }
}

void World::UpdateComponents(float dt, bool suspendedOnly) {
    // Objects created during this pass get their first Update next frame, after Start.
    size_t n = objects_.size();
    for (size_t i = 0; i < n && i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        if (o->destroyed_ || !o->ActiveInHierarchy()) continue;
        for (size_t k = 0; k < o->components_.size(); ++k) {
            if (!suspendedOnly && paused_) return;  // went away mid-pass
            Component* c = o->components_[k].get();
            if (c->started_ && c->enabled && !c->removed_ && (!suspendedOnly || c->RunsWhileSuspended())) c->Update(dt);
        }
    }
}

void World::StepSuspended(float dt) {
    ++frame_;
    dt_ = dt;
    ProcessInput(true);
    UpdateComponents(dt, true);
    if (platform_.http) platform_.http->Poll();
    ProcessDestroys();
}

void World::RunStarts() {
    for (int guard = 0; guard < 8; ++guard) {
        bool any = false;
        for (size_t i = 0; i < objects_.size(); ++i) {
            GameObject* o = objects_[i].get();
            if (o->destroyed_ || !o->ActiveInHierarchy()) continue;
            for (size_t k = 0; k < o->components_.size(); ++k) {
                Component* c = o->components_[k].get();
                if (c->awoken_ && !c->started_ && c->enabled && !c->removed_) {
                    c->started_ = true;
                    any = true;
                    c->Start();
                }
            }
        }
        if (!any) break;
    }
}

bool World::BackKeyHeld() const { return backThisFrame_; }

void World::SendApplicationPause(bool paused) {
    paused_ = paused;
    size_t n = objects_.size();
    for (size_t i = 0; i < n && i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        if (o->destroyed_ || !o->ActiveInHierarchy()) continue;
        for (size_t k = 0; k < o->components_.size(); ++k) {
            Component* c = o->components_[k].get();
            if (c->awoken_ && c->enabled && !c->removed_) c->OnApplicationPause(paused);
        }
    }
    if (paused && platform_.saves) (void)platform_.saves->Commit();
}

// ---------------------------------------------------------------- routines

void World::AddRoutine(Component* owner, Routine::Handle h) {
    routines_.push_back({owner, owner->gameObject()->weak_from_this(), h, frame_, h.promise().seconds});
}

void World::RemoveRoutines(Component* owner) {
    for (auto& r : routines_)
        if (r.owner == owner && r.handle) {
            r.handle.destroy();
            r.handle = {};
        }
}

void World::RunRoutines(float dt) {
    using Wait = Routine::promise_type::Wait;
    size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        if (paused_) break;  // went away: the rest wait for the return
        RoutineEntry& r = routines_[i];
        if (!r.handle) continue;
        auto obj = r.ownerObj.lock();
        if (!obj || obj->destroyed_ || r.owner->removed_) {
            r.handle.destroy();
            r.handle = {};
            continue;
        }
        if (!obj->ActiveInHierarchy() || !r.owner->enabled) continue;
        if (r.suspendedFrame == frame_) continue;  // the frame that suspended it does not count
        auto& p = r.handle.promise();
        bool resume = false;
        switch (p.wait) {
            case Wait::Seconds:
                r.left -= dt;
                resume = r.left <= 0;
                break;
            case Wait::Frame:
            case Wait::None:
                resume = true;
                break;
            case Wait::Until:
                resume = !p.until || p.until();
                break;
        }
        if (!resume) continue;
        Routine::Handle h = r.handle;
        p.wait = Wait::None;
        h.resume();
        // The vector may have grown during resume: re-find by index.
        RoutineEntry& again = routines_[i];
        if (h.done()) {
            h.destroy();
            again.handle = {};
        } else {
            again.suspendedFrame = frame_;
            again.left = h.promise().seconds;
        }
    }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& r) { return !r.handle; }),
                    routines_.end());
}

// ---------------------------------------------------------------- bodies

void World::RegisterBody(Body* b) { bodies_.push_back(b); }
void World::UnregisterBody(Body* b) { bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), b), bodies_.end()); }

void World::StepBodies(float dt) {
    for (Body* b : bodies_)
        if (!b->Removed() && b->enabled && b->gameObject()->ActiveInHierarchy()) b->Integrate(dt);
}

// ---------------------------------------------------------------- destroys

void World::ProcessDestroys() {
    if (!anyDestroyPending_) return;
    anyDestroyPending_ = false;
    for (int guard = 0; guard < 16; ++guard) {
        // Components removed on their own.
        auto removals = std::move(pendingComponentRemovals_);
        pendingComponentRemovals_.clear();
        for (Component* c : removals) {
            if (c->awoken_) c->OnDestroy();
            RemoveRoutines(c);
        }
        std::vector<GameObject*> doomed;
        for (auto& o : objects_)
            if (o->destroyPending_ && !o->destroyed_) {
                // Mark the whole subtree.
                std::vector<GameObject*> stack{o.get()};
                while (!stack.empty()) {
                    GameObject* x = stack.back();
                    stack.pop_back();
                    x->destroyPending_ = true;
                    for (auto* ch : x->children_) stack.push_back(ch);
                }
            }
        for (auto& o : objects_)
            if (o->destroyPending_ && !o->destroyed_) doomed.push_back(o.get());
        if (doomed.empty() && pendingComponentRemovals_.empty()) break;
        for (GameObject* o : doomed) RemoveObjectNow(o);
        objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                      [](const std::shared_ptr<GameObject>& o) { return o->destroyed_; }),
                       objects_.end());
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
    }
    sceneHandlers_.erase(std::remove_if(sceneHandlers_.begin(), sceneHandlers_.end(),
                                        [o](const SceneHandler& h) { return h.owner->gameObject() == o; }),
                         sceneHandlers_.end());
    buildHandlers_.erase(std::remove_if(buildHandlers_.begin(), buildHandlers_.end(),
                                        [o](const BuildHandler& h) { return h.owner->gameObject() == o; }),
                         buildHandlers_.end());
    if (o->parent_ && !o->parent_->destroyed_) {
        auto& sib = o->parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
    }
    o->parent_ = nullptr;
    for (auto* ch : o->children_) ch->parent_ = nullptr;
    o->children_.clear();
}

// ---------------------------------------------------------------- input

void World::PressObject(GameObject* obj) {
    if (!obj) return;
    pressed_ = obj->weak_from_this();
    dragging_ = false;
    for (size_t k = 0; k < obj->components_.size(); ++k) {
        Component* c = obj->components_[k].get();
        if (c->awoken_ && c->enabled && !c->removed_) c->OnPointerDown();
    }
}

void World::ReleaseObject(GameObject* obj, bool click) {
    pressed_.reset();
    if (!obj || obj->destroyed_) return;
    for (size_t k = 0; k < obj->components_.size(); ++k) {
        Component* c = obj->components_[k].get();
        if (c->awoken_ && c->enabled && !c->removed_) c->OnPointerUp();
    }
    if (!click || obj->destroyPending_ || !obj->ActiveInHierarchy()) return;
    for (size_t k = 0; k < obj->components_.size(); ++k) {
        Component* c = obj->components_[k].get();
        if (c->awoken_ && c->enabled && !c->removed_) c->OnPointerClick();
    }
}

void World::ProcessInput(bool suspendedFrame) {
    auto events = std::move(input_);
    input_.clear();
    for (auto& e : events) {
        // While the app is away the game gets no presses (under an ad only the suspended
        // frame's own controls do): a finger still down lets go without a click.
        if (paused_ && !suspendedFrame && e.kind != InputEvent::Kind::Pause && e.kind != InputEvent::Kind::Resume) {
            if (e.kind == InputEvent::Kind::PointerUp) {
                if (auto p = pressed_.lock()) ReleaseObject(p.get(), false);
                pressed_.reset();
                dragging_ = false;
                dragScroll_.reset();
            }
            continue;
        }
        switch (e.kind) {
            case InputEvent::Kind::BackDown:
                backHeld_ = true;
                backOneFrame_ = true;  // a tap shorter than a frame still counts
                break;
            case InputEvent::Kind::BackUp:
                backHeld_ = false;
                break;
            case InputEvent::Kind::Pause:
                SendApplicationPause(true);
                break;
            case InputEvent::Kind::Resume:
                SendApplicationPause(false);
                break;
            case InputEvent::Kind::PointerDown: {
                pressPos_ = lastPos_ = e.pos;
                dragScroll_.reset();
                GameObject* hit = HitTest(e.pos);
                // A press inside a scroll view may turn into a drag of the list.
                for (GameObject* p = hit; p; p = p->Parent())
                    if (p->GetComponent<ScrollView>()) {
                        dragScroll_ = p->weak_from_this();
                        break;
                    }
                if (hit) PressObject(hit);
                break;
            }
            case InputEvent::Kind::PointerMove: {
                float dy = e.pos.y - lastPos_.y;
                lastPos_ = e.pos;
                auto sv = dragScroll_.lock();
                if (!sv || sv->destroyed_) break;
                if (!dragging_ && PressKeptWhileMoving()) break;
                if (!dragging_ && std::abs(e.pos.y - pressPos_.y) > kDragThreshold) {
                    dragging_ = true;
                    dy = e.pos.y - pressPos_.y;
                    if (auto p = pressed_.lock()) {
                        // The press becomes a drag: the button under it lets go without a click.
                        ReleaseObject(p.get(), false);
                    }
                }
                if (dragging_) ScrollBy(sv.get(), dy);
                break;
            }
            case InputEvent::Kind::PointerUp: {
                auto p = pressed_.lock();
                bool wasDrag = dragging_;
                dragging_ = false;
                dragScroll_.reset();
                if (!p || wasDrag) {
                    pressed_.reset();
                    break;
                }
                GameObject* hit = HitTest(e.pos);
                ReleaseObject(p.get(), hit == p.get());
                break;
            }
            case InputEvent::Kind::Wheel: {
                GameObject* hit = HitTest(e.pos);
                for (GameObject* p = hit; p; p = p->Parent())
                    if (p->GetComponent<ScrollView>()) {
                        ScrollBy(p, e.wheel * 120.0f);  // wheel pushed away shows what lies above
                        break;
                    }
                break;
            }
        }
    }
}

bool World::PressKeptWhileMoving() const {
    auto p = pressed_.lock();
    if (!p || p->destroyed_) return false;
    for (auto& c : p->components_)
        if (!c->removed_ && c->KeepsPressWhileMoving()) return true;
    return false;
}

void World::ScrollBy(GameObject* viewport, float dy) {
    auto* sv = viewport->GetComponent<ScrollView>();
    if (!sv) return;
    float cx, cy, w, h;
    UIRectOf(viewport, cx, cy, w, h);
    // Dragging the finger up (negative dy) moves the content up.
    sv->ScrollByUnits(-dy, h);
}

// ---------------------------------------------------------------- layout and drawing

void World::UIRectOf(const GameObject* obj, float& cx, float& cy, float& w, float& h) const {
    float px = kCanvasWidth / 2, py = kCanvasHeight / 2, pw = kCanvasWidth, ph = kCanvasHeight;
    const GameObject* parent = obj->Parent();
    if (parent && parent->isUI) UIRectOf(parent, px, py, pw, ph);
    const UIRect& r = obj->rect;
    if (r.stretch) {
        w = pw + r.size.x;
        h = ph + r.size.y;
    } else {
        w = r.size.x * obj->localScale.x;
        h = r.size.y * obj->localScale.y;
    }
    float left = px - pw / 2, top = py - ph / 2;
    cx = left + r.anchor.x * pw + r.position.x + (0.5f - r.pivot.x) * w;
    cy = top + r.anchor.y * ph + r.position.y + (0.5f - r.pivot.y) * h;
    // Content of a scroll view moves with the scroll position.
    if (parent && parent->isUI) {
        if (auto* sv = parent->GetComponent<ScrollView>(); sv && sv->content.get() == obj) {
            cy -= sv->Offset(ph);
        }
    }
}

void World::BuildDrawList(DrawList& out) {
    out.Clear();
    if (GameObject* cam = FindWithTag("MainCamera"))
        if (auto* c = cam->GetComponent<Camera>()) out.clearColor = c->backgroundColor;

    std::vector<std::pair<Canvas*, GameObject*>> canvases;
    std::vector<const SpriteRenderer*> sprites;
    for (auto& o : objects_) {
        if (o->destroyed_ || !o->ActiveInHierarchy()) continue;
        if (o->isUI) {
            if (!o->Parent() || !o->Parent()->isUI)
                if (auto* cv = o->GetComponent<Canvas>()) canvases.emplace_back(cv, o.get());
            continue;
        }
        for (auto& c : o->components_)
            if (auto* sr = dynamic_cast<const SpriteRenderer*>(c.get()); sr && sr->enabled && !sr->Removed())
                sprites.push_back(sr);
    }
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](auto& a, auto& b) { return a.first->sortOrder < b.first->sortOrder; });
    std::stable_sort(sprites.begin(), sprites.end(),
                     [](auto* a, auto* b) { return a->sortingOrder < b->sortingOrder; });
    DrawContext ctx{out, *this, 0, 0, 0, 0, ClipRect{}, 1};
    size_t ci = 0;
    for (; ci < canvases.size() && canvases[ci].first->sortOrder < 0; ++ci) DrawUI(canvases[ci].second, ctx, 1);
    for (auto* s : sprites) s->Draw(ctx);
    for (; ci < canvases.size(); ++ci) DrawUI(canvases[ci].second, ctx, 1);
}

void World::DrawUI(GameObject* obj, DrawContext& ctx, float alpha) {
    if (!obj->ActiveInHierarchy() || obj->destroyed_) return;
    UIRectOf(obj, ctx.cx, ctx.cy, ctx.w, ctx.h);
    // A pressed button sinks a little; one that cannot be used now is drawn faded.
    if (auto* b = obj->GetComponent<Button>()) {
        if (b->Pressed()) {
            ctx.w *= 0.94f;
            ctx.h *= 0.94f;
        }
        if (!b->interactable) alpha *= 0.5f;
    }
    ctx.alpha = alpha;
    for (auto& c : obj->components_)
        if (c->enabled && !c->Removed()) c->Draw(ctx);
    ClipRect saved = ctx.clip;
    if (obj->GetComponent<ScrollView>()) {
        ClipRect c{true, ctx.cx - ctx.w / 2, ctx.cy - ctx.h / 2, ctx.w, ctx.h};
        if (saved.enabled) {  // intersect
            float x0 = std::max(c.x, saved.x), y0 = std::max(c.y, saved.y);
            float x1 = std::min(c.x + c.w, saved.x + saved.w), y1 = std::min(c.y + c.h, saved.y + saved.h);
            c = {true, x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
        }
        ctx.clip = c;
    }
    for (auto* ch : obj->children_) DrawUI(ch, ctx, alpha);
    ctx.clip = saved;
}

GameObject* World::HitTestUI(GameObject* obj, Vec2 p, const ClipRect& clip) const {
    if (!obj->ActiveInHierarchy() || obj->destroyed_) return nullptr;
    float cx, cy, w, h;
    UIRectOf(obj, cx, cy, w, h);
    ClipRect inner = clip;
    if (obj->GetComponent<ScrollView>()) inner = {true, cx - w / 2, cy - h / 2, w, h};
    // Children are drawn above their parent: test them first, last child on top.
    for (auto it = obj->children_.rbegin(); it != obj->children_.rend(); ++it)
        if (GameObject* hit = HitTestUI(*it, p, inner)) return hit;
    bool inside = p.x >= cx - w / 2 && p.x <= cx + w / 2 && p.y >= cy - h / 2 && p.y <= cy + h / 2;
    if (clip.enabled)
        inside = inside && p.x >= clip.x && p.x <= clip.x + clip.w && p.y >= clip.y && p.y <= clip.y + clip.h;
    if (!inside) return nullptr;
    bool blocks = false;
    for (auto& c : obj->components_) {
        if (c->Removed()) continue;
        if (c->HandlesPointer()) blocks = true;
        if (auto* im = dynamic_cast<Image*>(c.get()); im && im->raycastTarget) blocks = true;
    }
    return blocks ? obj : nullptr;
}

GameObject* World::HitTest(Vec2 p) const {
    std::vector<std::pair<Canvas*, GameObject*>> canvases;
    for (auto& o : objects_)
        if (!o->destroyed_ && o->isUI && (!o->Parent() || !o->Parent()->isUI) && o->ActiveInHierarchy())
            if (auto* cv = o->GetComponent<Canvas>()) canvases.emplace_back(cv, o.get());
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](auto& a, auto& b) { return a.first->sortOrder > b.first->sortOrder; });
    for (auto& [cv, root] : canvases) {
        if (cv->sortOrder < 0) continue;
        if (GameObject* hit = HitTestUI(root, p, ClipRect{})) {
            // Deliver to the nearest object that takes presses (a button around a picture).
            for (GameObject* x = hit; x && x->isUI; x = x->Parent())
                for (auto& c : x->components_)
                    if (!c->Removed() && c->HandlesPointer()) return x;
            return hit;
        }
    }
    // World objects with a hit area, the one drawn on top first.
    Vec2 wp = CanvasToWorld(p);
    GameObject* best = nullptr;
    int bestOrder = -1000000;
    for (auto& o : objects_) {
        if (o->destroyed_ || o->isUI || !o->ActiveInHierarchy()) continue;
        auto* col = o->GetComponent<Collider2D>();
        if (!col) continue;
        Vec3 pos = o->Position();
        Vec3 sc = o->LossyScale();
        float hw = col->size.x * std::abs(sc.x) / 2, hh = col->size.y * std::abs(sc.y) / 2;
        if (wp.x < pos.x - hw || wp.x > pos.x + hw || wp.y < pos.y - hh || wp.y > pos.y + hh) continue;
        int order = 0;
        if (auto* sr = o->GetComponent<SpriteRenderer>()) order = sr->sortingOrder;
        if (order >= bestOrder) {
            best = o.get();
            bestOrder = order;
        }
    }
    return best;
}
