#include "game/coins/CoinFlights.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/Physics.h"
#include "engine/World.h"
#include "game/coins/CoinBehaviour.h"
#include "game/coins/FollowPath.h"
#include "game/core/GameManager.h"
#include "services/Log.h"

namespace {

// The web build's standard library has no std::bit_cast yet.
uint32_t Bits(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Runs the body's own frame steps ahead on its object until the out-of-field check
// (made before the step of each frame) is met, then puts object and body back.
template <class B>
int RunAhead(B& body, GameObject& o, float dt) {
    const Vec3 at = o.localPosition;
    const auto velocity = body.velocity;
    int m = 0;
    for (; !(o.Position().y < CoinBehaviour::kOutOfFieldBelow); ++m) {
        if (m == CoinFlights::kLongestFlight) {
            m = -1;
            break;
        }
        body.Integrate(dt);
    }
    o.localPosition = at;
    body.velocity = velocity;
    return m;
}

void StopUpdates(World& w, Component& c) { w.lists().DropUpdater(&c); }

}  // namespace

CoinFlights* CoinFlights::For(World& w) {
    static Ref<CoinFlights> held;
    if (CoinFlights* f = held.get(); f && &f->world() == &w && !f->gameObject()->DestroyPending()) return f;
    GameObject* o = w.CreateObject("CoinFlights");
    CoinFlights* f = o->AddComponent<CoinFlights>();
    held = f;
    return f;
}

void CoinFlights::Awake() {
    wheel_.resize(kLongestFlight + 2);
    probe_ = gameObject()->AddComponent<Rigidbody>();
    world().UnregisterBody(probe_);
}

bool CoinFlights::Take(CoinBehaviour& coin) {
    World& w = coin.world();
    GameObject* o = coin.gameObject();
    if (!w.platform().unwatched || coin.DDOL || o->Parent() || w.DeltaTime() <= 0) return false;
    CoinFlights* f = For(w);
    // Flights are foretold for one frame time; a run that changes it flies coins itself.
    if (f->dt_ != w.DeltaTime()) {
        if (f->Waiting() > 0) return false;
        f->dt_ = w.DeltaTime();
    }
    if (FollowPath* path = coin.GetComponent<FollowPath>()) {
        // The path moves the coin before the coin looks at its height, in the same frame.
        if (!coin.MAINPCOIN || coin.rigisthere || !path->Started() || !path->enabled ||
            ComponentLists::OrderOf(path) > ComponentLists::OrderOf(&coin))
            return false;
        return f->TakeTube(coin, *path);
    }
    if (coin.MAINPCOIN && !coin.rigisthere) {
        f->TakeTubeWithoutPath(coin);
        return true;
    }
    return f->TakeFalling(coin, f->ticks_ + 1, nullptr);
}

bool CoinFlights::TakeFalling(CoinBehaviour& coin, uint64_t firstTick, const Vec3* velocity) {
    World& w = world();
    GameObject& o = *coin.gameObject();
    const int m = FallTicks(o, velocity);
    if (m == -2) return false;
    StopUpdates(w, coin);
    if (m < 0) {
        if (velocity) o.AddComponent<Rigidbody>()->velocity = *velocity;  // falls on its own body
        watched_.emplace_back(&coin);
        return true;
    }
    if (!velocity) {
        if (auto* b = o.GetComponent<Rigidbody2D>()) w.UnregisterBody(b);
        if (auto* b = o.GetComponent<Rigidbody>()) w.UnregisterBody(b);
    }
    Push(firstTick + uint64_t(m), {o.Serial(), -1, &coin});
    return true;
}

int CoinFlights::FallTicks(GameObject& o, const Vec3* velocity) {
    auto remembered = [&](const FallKey& key, auto run) {
        auto it = falls_.find(key);
        if (it == falls_.end()) it = falls_.emplace(key, run()).first;
        return it->second;
    };
    const float y = o.Position().y;
    if (velocity) {
        // A coin thrown out of the tube falls like a new default body.
        return remembered({Bits(y), Bits(velocity->y), 1u, Bits(dt_), 3}, [&] {
            GameObject& p = *probe_->gameObject();
            p.localPosition = o.Position();
            probe_->velocity = *velocity;
            probe_->useGravity = Rigidbody().useGravity;
            return RunAhead(*probe_, p, dt_);
        });
    }
    if (auto* b = o.GetComponent<Rigidbody2D>(); b && b->enabled && !b->Removed())
        return remembered({Bits(y), Bits(b->velocity.y), Bits(b->gravityScale), Bits(dt_), 2},
                          [&] { return RunAhead(*b, o, dt_); });
    if (auto* b = o.GetComponent<Rigidbody>(); b && b->enabled && !b->Removed())
        return remembered({Bits(y), Bits(b->velocity.y), b->useGravity ? 1u : 0u, Bits(dt_), 3},
                          [&] { return RunAhead(*b, o, dt_); });
    return -2;
}

bool CoinFlights::TakeTube(CoinBehaviour& coin, FollowPath& path) {
    if (!path.pointInPath || !path.pointInPath->Current()) return false;
    const TubeStart start{path.MyPath.get(), path.movingTo, path.Speed, path.MaxDistanceToGoal,
                          path.Type != MovementType::MoveTowards};
    if (!WaitForTube(coin, start)) return false;
    StopUpdates(world(), path);
    return true;
}

void CoinFlights::TakeTubeWithoutPath(CoinBehaviour& coin) {
    // What the path's own start does (FollowPath::Start, just before the coin's start):
    // the tube's speed now, the scene's tube, and onto the first point.
    static const FollowPath kNewPath;
    World& w = world();
    GameObject& o = *coin.gameObject();
    const MovementPath* tube = FollowPath::TubePath(w);
    const auto first = size_t(kNewPath.movingTo);
    const GameObject* point = tube && first < tube->PathSequence.size() ? tube->PathSequence[first].get() : nullptr;
    if (point) {
        o.SetPosition(point->Position());
        const TubeStart start{tube, kNewPath.movingTo, bigint::ToFloat(GameManager::CoinSpeedInPipe),
                              kNewPath.MaxDistanceToGoal, kNewPath.Type != MovementType::MoveTowards};
        if (WaitForTube(coin, start)) return;
    }
    // It flies by itself: the path starts in this round, after the coin.
    o.AddComponent<FollowPath>();
}

bool CoinFlights::WaitForTube(CoinBehaviour& coin, const TubeStart& start) {
    GameObject& o = *coin.gameObject();
    const Vec3 from = o.Position();
    const TubeKey key{start.path,
                      start.index,
                      start.path ? start.path->movementDirection : 0,
                      Bits(start.speed),
                      Bits(start.maxDistanceToGoal),
                      Bits(dt_),
                      Bits(from.x),
                      Bits(from.y),
                      Bits(from.z)};
    auto it = tubeKeys_.find(key);
    if (it == tubeKeys_.end()) {
        tubeRuns_.push_back(start.eased ? TubeRun{} : RunDownTube(start, from));
        it = tubeKeys_.emplace(key, int32_t(tubeRuns_.size() - 1)).first;
    }
    const TubeRun& run = tubeRuns_[size_t(it->second)];
    if (run.ticks < 0) return false;
    StopUpdates(world(), coin);
    Push(ticks_ + uint64_t(run.ticks), {o.Serial(), it->second, &coin});
    return true;
}

namespace {
// The coin's next point after it reached `index`, as PathPointSequence::Advance steps, but
// without turning the path: false when that step would turn it (at an end of a linear
// path) or end the walk.
bool StepIndex(const MovementPath& path, int32_t& index) {
    const auto n = int32_t(path.PathSequence.size());
    if (n <= 1) return true;
    const int32_t direction = path.movementDirection;
    if (path.PathType == PathTypes::linear && (index <= 0 ? 1 : index >= n - 1 ? -1 : direction) != direction)
        return false;
    index += direction;
    if (path.PathType == PathTypes::loop) index = index >= n ? 0 : index < 0 ? n - 1 : index;
    return index >= 0 && index < n;
}
}  // namespace

// The steps FollowPath::Update and CoinBehaviour::Update take on the tube, frame by frame,
// without touching the path: the updates until the coin is below the height where it
// leaves the tube, and where it is then. Not foretold (ticks -1): an eased path, a walk
// that ends, or a turn at an end of the path (that turns every coin on it).
CoinFlights::TubeRun CoinFlights::RunDownTube(const TubeStart& start, Vec3 from) const {
    const MovementPath* mp = start.path;
    if (!mp) return {};
    int32_t index = start.index;
    const float reach = start.maxDistanceToGoal * start.maxDistanceToGoal;
    Vec3 here = from;
    for (int tick = 1; tick <= kLongestFlight; ++tick) {
        if (index < 0 || size_t(index) >= mp->PathSequence.size()) return {};
        const GameObject* point = mp->PathSequence[size_t(index)].get();
        if (!point) return {};
        const Vec3 target = point->Position();
        here = MoveTowards(here, target, dt_ * start.speed);
        if ((target - here).SqrMagnitude() < reach && !StepIndex(*mp, index)) return {};
        if (double(here.y) < CoinBehaviour::kLeaveTubeBelow) return {tick, here};
    }
    return {};
}

void CoinFlights::Push(uint64_t tick, Event e) {
    wheel_[tick % wheel_.size()].push_back(e);
    ++waiting_;
}

void CoinFlights::Leave(const Event& e) {
    CoinBehaviour* coin = e.coin.get();
    if (!coin) return;
    // The path was already left behind (its updates stopped when the coin was taken); it
    // goes with the coin.
    coin->gameObject()->SetPosition(tubeRuns_[size_t(e.leaveAt)].at);
    const Vec3 velocity = coin->ThrowFromTube(false);
    // Its height is looked at again in the same update, before its body's first step.
    TakeFalling(*coin, ticks_, &velocity);
}

void CoinFlights::Update(float dt) {
    if (dt != dt_ && Waiting() > 0 && !dtChanged_) {
        dtChanged_ = true;
        Log::Error("CoinFlights: the frame time changed while coins were in flight");
    }
    ++ticks_;
    std::vector<Event>& bucket = wheel_[ticks_ % wheel_.size()];
    // Coins thrown out of the tube now may fall out at once: they join the bucket, so
    // it is emptied until it stays empty.
    while (!bucket.empty()) {
        due_.swap(bucket);
        waiting_ -= due_.size();
        // Coins leave the tube in their order, with the draws of their throws.
        if (!std::is_sorted(due_.begin(), due_.end(),
                            [](const Event& a, const Event& b) { return a.serial < b.serial; }))
            std::stable_sort(due_.begin(), due_.end(),
                             [](const Event& a, const Event& b) { return a.serial < b.serial; });
        for (const Event& e : due_) {
            if (e.leaveAt >= 0) {
                Leave(e);
            } else if (CoinBehaviour* coin = e.coin.get(); coin && !coin->gameObject()->DestroyPending()) {
                world().Destroy(coin->gameObject());
            }
        }
        due_.clear();
    }
    std::erase_if(watched_, [this](const Ref<CoinBehaviour>& r) {
        CoinBehaviour* coin = r.get();
        if (!coin) return true;
        GameObject* o = coin->gameObject();
        if (o->Position().y < CoinBehaviour::kOutOfFieldBelow && !o->DestroyPending()) world().Destroy(o);
        return o->DestroyPending();
    });
}
