#pragma once
// The flights of coins in a run whose picture nobody sees (Platform::unwatched).
//
// A coin's flight is settled once it starts: a tapped or burst coin falls from its launch;
// a tube coin runs down the tube at the speed it started with, leaves the tube at a fixed
// height (drawing its throw then) and falls. When no one looks at where a coin is, its
// flight need not be worked out frame by frame. The frame it leaves the tube and the
// frame it falls out of the field are found when it starts, by the steps the coin and its
// body take every frame (run ahead on the coin and put back), and remembered for every
// later coin that starts the same way. The coin then waits here, with no update of its own
// and its body out of the world's list of bodies.
//
// What the game sees stays the same: every coin exists until the frame it would have
// fallen out, is counted and credits its worth then (or at a scene change); a tube coin
// leaves the tube in the frame it would have, with the same draws, in the order of the
// coins. Only its place on screen is not kept up.
//
// The frames are counted in this component's own updates, so they follow the coins'
// own: none while the app is away or an ad covers it. The throws are drawn here, at this
// component's turn in the frame's updates rather than each coin's; this keeps the order
// of draws as long as nothing that draws during its update is newer than this component
// (it is made with the first coin it takes, after the scene's own objects).
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"

class CoinBehaviour;
class FollowPath;
class MovementPath;

class Rigidbody;

class CoinFlights : public Component {
public:
    /// Takes over the flight of a coin that has just started, when the run is unwatched and
    /// the flight can be foretold. False leaves the coin to fly on its own.
    static bool Take(CoinBehaviour& coin);

    void Awake() override;
    void Update(float dt) override;

    /// Coins waiting here.
    size_t Waiting() const { return waiting_ + watched_.size(); }

    /// Frames a flight may take to be foretold (over a minute).
    static constexpr int kLongestFlight = 4096;

private:
    struct Event {
        uint64_t serial;  // the coin's: coins leave the tube in their order
        int32_t leaveAt;  // >= 0: leaves the tube at tubeRuns_[leaveAt]; -1: falls out of the field
        Ref<CoinBehaviour> coin;
    };
    // Keys of remembered flights: the bits of the numbers a flight depends on.
    using FallKey = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, int>;
    using TubeKey =
        std::tuple<const void*, int32_t, int32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>;
    struct TubeRun {
        int ticks = -1;  // -1: cannot be foretold
        Vec3 at;
    };

    // Where a coin starts on the tube: its path, its first point and its speed.
    struct TubeStart {
        const MovementPath* path = nullptr;
        int32_t index = 0;
        float speed = 0;
        float maxDistanceToGoal = 0;
        bool eased = false;
    };

    static CoinFlights* For(World& w);
    bool TakeFalling(CoinBehaviour& coin, uint64_t firstTick, const Vec3* velocity);
    bool TakeTube(CoinBehaviour& coin, FollowPath& path);
    /// A tube coin made without a path (a run nobody watches): the flight its path would
    /// give it, or, when that cannot be foretold, the path it flies by itself.
    void TakeTubeWithoutPath(CoinBehaviour& coin);
    bool WaitForTube(CoinBehaviour& coin, const TubeStart& start);
    TubeRun RunDownTube(const TubeStart& start, Vec3 from) const;
    /// Updates from the one that looks at the present height until the coin is below the
    /// field, by its body's own steps (or, for a coin just thrown out of the tube, by the
    /// steps of a body with `velocity`); -1 when it does not get there in reasonable time,
    /// -2 when the coin has no body to fall with.
    int FallTicks(GameObject& o, const Vec3* velocity);
    void Leave(const Event& e);
    void Push(uint64_t tick, Event e);

    uint64_t ticks_ = 0;
    float dt_ = 0;  // the frame time flights are foretold for
    bool dtChanged_ = false;
    // Coins waiting, by the update they wait for (modulo the wheel's size).
    std::vector<std::vector<Event>> wheel_;
    std::vector<Event> due_;
    size_t waiting_ = 0;
    // Coins whose fall could not be foretold: their out-of-field check runs here.
    std::vector<Ref<CoinBehaviour>> watched_;
    std::map<FallKey, int> falls_;
    std::map<TubeKey, int32_t> tubeKeys_;
    std::vector<TubeRun> tubeRuns_;
    Rigidbody* probe_ = nullptr;  // steps falls ahead on this object; not in the world's list
};
