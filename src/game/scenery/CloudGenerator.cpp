/*
 * Counts a cooldown down by frame time and, once it falls below zero, spawns a cloud and sets the
 * next wait.
 */
#include "game/scenery/CloudGenerator.h"

#include "game/core/Names.h"
#include "services/Random.h"

void CloudGenerator::Start() {
    World& w = world();
    auto generators = w.FindGameObjectsWithTag(tag::CloudGenerator);
    if (generators.size() > 1) w.Destroy(generators.front());
    RandomCooldown = 1;
}

void CloudGenerator::Update(float dt) {
    RandomCooldown -= dt;
    if (RandomCooldown >= 0) return;
    World& w = world();
    IRandom* random = w.platform().random;
    // Without a random source, fixed middle values serve: height 2.5 and a wait of 2 seconds.
    const float y = random ? random->RangeFloat(0, 5) : 2.5f;
    if (cloud) w.Instantiate(cloud, Vec3{-5, y, 0}, 0);
    RandomCooldown = random ? random->RangeFloat(1, 3) : 2;
}
