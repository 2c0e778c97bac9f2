/*
 * Picks the tube's picture once, at Start, from the owned kind.
 */
#include "game/coins/PipeScript.h"

#include "game/core/GameManager.h"

void PipeScript::Start() {
    if (!thisRenderer) thisRenderer = GetComponent<SpriteRenderer>();
    SpriteRenderer* r = thisRenderer.get();
    if (!r) return;
    const std::string* byKind[] = {&Standard,  &RedPipe,     &HyperPipe,   &LightningPipe,
                                   &SuperPipe, &NuclearPipe, &CrystalPipe, &QuickSandPipe};
    const int32_t kind = GameManager::Röhrentype;
    // Kinds count from 1 and the table from 0, so kind 3 shows HyperPipe.
    if (kind >= 1 && kind <= 8) r->sprite = *byKind[kind - 1];
}
