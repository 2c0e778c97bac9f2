#include "game/idle/AddMinigame.h"

GameObject* AddMinigame::CreateNewElement() {
    newy = newy + kStep;
    if (GameObject* c = content.get()) c->rect.size = Vec2(0, newy);
    if (!MiniGame) return nullptr;
    GameObject* copy = world().Instantiate(MiniGame, gameObject());
    if (!copy) return nullptr;
    copy->localPosition = Vec3(0, newy, 0);
    copy->localRotation = 0;
    // UI copies are placed by their rectangle, whose y runs down the screen.
    if (copy->isUI) copy->rect.position = Vec2(0, -newy);
    return copy;
}
