/*
 * Carries a coin from point to point along a path shared by all tube coins. Start reads the
 * current tube speed, finds the path and puts the coin on its first point; Update then steps
 * towards the current point and asks the sequence for the next one when close enough. Without a
 * path the sequence stays empty and Update leaves the coin where it is.
 */
#include "game/coins/FollowPath.h"

#include "engine/Math.h"
#include "engine/World.h"
#include "game/core/GameManager.h"
#include "game/core/Names.h"
#include "services/Log.h"

FollowPath::FollowPath() : Speed(bigint::ToFloat(GameManager::CoinSpeedInPipe)) {}

// The sequence gets the address of this coin's movingTo and writes to it, so it must not outlive
// the component.
PathPointSequence FollowPath::GetNextPathPoint() { return PathPointSequence(MyPath.get(), &movingTo); }

MovementPath* FollowPath::TubePath(World& w) {
    static Ref<MovementPath> held;
    if (MovementPath* path = held.get()) {
        // The held path is used again only while its object belongs to this world and is still
        // alive, tagged and shown; otherwise the scene is searched anew.
        const GameObject* o = path->gameObject();
        if (&o->world() == &w && !o->Destroyed() && o->tag == tag::Finish && o->ActiveInHierarchy()) return path;
    }
    GameObject* finish = w.FindWithTag(tag::Finish);
    MovementPath* path = finish ? finish->GetComponent<MovementPath>() : nullptr;
    held = path;
    return path;
}

void FollowPath::Start() {
    // The tube may have been upgraded since the coin was made.
    Speed = bigint::ToFloat(GameManager::CoinSpeedInPipe);
    MyPath = TubePath(world());
    if (!MyPath) {
        Log::Error("Movement Path cannot be null, I must have a path to follow.");
        return;
    }
    pointInPath = GetNextPathPoint();
    // The first Advance takes no step, it only makes the point at movingTo current.
    pointInPath->Advance();
    if (GameObject* point = pointInPath->Current())
        gameObject()->SetPosition(point->Position());
    else
        Log::Error("A path must have points in it to follow");
}

void FollowPath::Update(float dt) {
    if (!pointInPath) return;
    GameObject* point = pointInPath->Current();
    if (!point) return;
    GameObject* o = gameObject();
    const Vec3 target = point->Position();
    const Vec3 here = o->Position();
    // Speed means different things here: with dt 0.02 and Speed 5, MoveTowards goes up to 0.1
    // units, while Lerp covers a tenth of the remaining gap and so slows down near the point.
    const Vec3 next =
        Type == MovementType::MoveTowards ? MoveTowards(here, target, dt * Speed) : Lerp(here, target, dt * Speed);
    o->SetPosition(next);
    // Squared to compare with the squared distance: a reach of 0.1 becomes 0.01.
    const float reach = MaxDistanceToGoal * MaxDistanceToGoal;
    if ((target - next).SqrMagnitude() < reach) pointInPath->Advance();
}
