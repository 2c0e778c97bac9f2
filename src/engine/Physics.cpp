/*
 * Bodies enlist with the world from Awake until OnDestroy. Velocity changes before position, so a
 * default body at rest falls 0.0981 units in a 0.1 s step.
 */
#include "engine/Physics.h"

#include "engine/World.h"

void Body::Awake() { world().RegisterBody(this); }
void Body::OnDestroy() { world().UnregisterBody(this); }

void Rigidbody2D::Integrate(float dt) {
    velocity.y += kGravity * gravityScale * dt;
    GameObject* o = gameObject();
    Vec3 p = o->Position();
    o->SetPosition({p.x + velocity.x * dt, p.y + velocity.y * dt, p.z});
}

void Rigidbody::Integrate(float dt) {
    if (useGravity) velocity.y += kGravity * dt;
    GameObject* o = gameObject();
    o->SetPosition(o->Position() + velocity * dt);
}
