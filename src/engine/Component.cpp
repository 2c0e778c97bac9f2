/*
 * Links a component to its world and hands over its coroutines; a routine already finished after
 * its first pass is destroyed here instead.
 */
#include "engine/Component.h"

#include "engine/World.h"

World& Component::world() const { return object_->world(); }

void Component::StartCoroutine(Routine r) {
    Routine::Handle h = r.Release();
    if (!h) return;
    if (h.done()) {
        h.destroy();
        return;
    }
    world().AddRoutine(const_cast<Component*>(this), h);
}

void Component::StopAllCoroutines() { world().RemoveRoutines(this); }
