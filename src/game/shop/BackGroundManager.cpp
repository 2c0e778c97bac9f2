/*
 * Dresses the main scene for the current prestige level. SetBackGround first looks up the
 * background sets anew, since the next two steps use those references, then switches them off and
 * lets ApplyTheme show the level's set and copy its entries from the lists. Levels outside 0 to 2
 * end with these sets off and the other parts unchanged.
 */
#include "game/shop/BackGroundManager.h"

#include "engine/World.h"
#include "game/core/Names.h"
#include "game/shop/PrestigeManager.h"

namespace {
template <class T>
const T* At(const std::vector<T>& v, size_t i) {
    return i < v.size() ? &v[i] : nullptr;
}

// Each part is skipped on its own when its reference is empty or its list is too short for the
// level, and keeps its present look.
void ApplyTheme(BackGroundManager& m, size_t level) {
    if (Camera* cam = m.MainCam.get())
        if (auto* c = At(m.BackgroundColors, level)) cam->backgroundColor = *c;
    if (auto* set = At(m.BackGrounds, level))
        if (GameObject* o = set->get()) o->SetActive(true);
    if (SpriteRenderer* block = m.Tapvault.get())
        if (auto* s = At(m.Tapvaults, level)) block->sprite = *s;
    if (Image* topper = m.TopperObj.get())
        if (auto* s = At(m.Topper, level)) topper->sprite = *s;
    SpriteRenderer* buttons[4] = {m.ButtonSeetings.get(), m.ButtonBooster.get(), m.ButtonIdle.get(),
                                  m.ButtonShop.get()};
    // Level 1 reads entries 4 to 7 of Buttons, so the array above must keep the list's order.
    for (size_t i = 0; i < 4; ++i)
        if (buttons[i])
            if (auto* s = At(m.Buttons, 4 * level + i)) buttons[i]->sprite = *s;
}
}  // namespace

void BackGroundManager::SetBackGround() {
    GetAllBackGrounds();
    DisableAllBGS();
    switch (PrestigeManager::CurrentLevel) {
        case 0:
            SwitchPlainsTheme();
            break;
        case 1:
            SwitchCaveTheme();
            break;
        case 2:
            SwitchDesertTheme();
            break;
        default:
            break;
    }
}

void BackGroundManager::GetAllBackGrounds() {
    // The oldest holder is the one that survives, so the theme lands on it even in the
    // frame in which a newly loaded copy still exists.
    GameObject* holder = world().FindWithTag(tag::Backgrounds);
    // Child order decides the set: child 0 belongs to level 0. Without a holder every reference is
    // emptied.
    for (size_t i = 0; i < BackGrounds.size(); ++i) BackGrounds[i] = holder ? holder->Child(i) : nullptr;
}

void BackGroundManager::DisableAllBGS() {
    for (auto& set : BackGrounds)
        if (GameObject* o = set.get()) o->SetActive(false);
}

void BackGroundManager::SwitchPlainsTheme() { ApplyTheme(*this, 0); }
void BackGroundManager::SwitchCaveTheme() { ApplyTheme(*this, 1); }
void BackGroundManager::SwitchDesertTheme() { ApplyTheme(*this, 2); }
