#include "game/scenery/Glowrotor.h"

#include <cmath>

#include "engine/GameObject.h"

void Glowrotor::Update(float dt) {
    // Kept within one turn: the same angle on screen, and a float that never grows so
    // large that the small steps of a frame stop adding up.
    z = std::fmod(z + dt * rotspeed, 360.0f);
    GameObject* o = gameObject();
    // The angle is the glow's own on screen, also when it hangs under a turned parent.
    const float parentRotation = o->Parent() ? o->Parent()->Rotation() : 0;
    o->localRotation = z - parentRotation;
}
