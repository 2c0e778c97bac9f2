#pragma once
// The routines that wait: each belongs to a component and is resumed once its wait is
// over. A routine ends with its owner (removed, or its object removed).
#include <cstdint>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Routine.h"

class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler() { DestroyAll(); }
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    /// `frame` is the frame that suspended it: that frame's time does not count.
    void Add(Component* owner, Routine::Handle h, uint64_t frame);
    void RemoveOwnedBy(const Component* owner);
    /// Resumes the routines whose wait is over. Stops when `stopped` turns true (the app
    /// went away): the rest wait for the return.
    void Run(float dt, uint64_t frame, const bool& stopped);
    void DestroyAll();
    size_t Count() const { return entries_.size(); }

private:
    struct Entry {
        Component* owner;
        Ref<GameObject> ownerObj;
        Routine::Handle handle;
        uint64_t suspendedFrame;
        float left;
    };
    /// Whether the entry's wait is over this frame (it counts down a timed wait).
    static bool WaitOver(Entry& e, float dt);
    void Resume(size_t i, uint64_t frame);
    std::vector<Entry> entries_;
};
