/*
 * Sets a size and a step once at start, then shifts the cloud right every frame until it destroys
 * itself.
 */
#include "game/scenery/Clouds.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "services/Random.h"

void Clouds::Start() {
    World& w = world();
    w.DontDestroyOnLoad(gameObject());
    IRandom* random = w.platform().random;
    randomForce = random ? random->RangeFloat(0.015f, 0.025f) : 0.02f;
    randomScale = random ? random->RangeFloat(0.3f, 0.6f) : 0.45f;
    gameObject()->localScale = {randomScale, randomScale, 0};
}

void Clouds::Update(float) {
    GameObject* o = gameObject();
    Vec3 p = o->Position();
    p.x += randomForce;
    o->SetPosition(p);
    // From CloudGenerator's x of -5 this is 11 units away, about 550 frames at a step of 0.02.
    if (p.x > 6) world().Destroy(o);
}
