#include "scenery/Glowrotor.h"

#include "platform/GameObject.h"

void Glowrotor::Update(float dt) {
    z += dt * rotspeed;
    GameObject* o = gameObject();
    // The angle is the glow's own on screen, also when it hangs under a turned parent.
    const float parentRotation = o->Parent() ? o->Parent()->Rotation() : 0;
    o->localRotation = z - parentRotation;
}
