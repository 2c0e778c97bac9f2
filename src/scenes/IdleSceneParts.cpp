// The idle production object, added to the main scene (and to the idle scene when that
// is entered without one) with its two tube coin templates.
#include "game/coins/CoinTemplates.h"
#include "game/core/Names.h"
#include "game/idle/IdleManager.h"
#include "scenes/SceneParts.h"

void BuildIdleManager(World& w) {
    GameObject* o = w.CreateObject(object::IdleManager);
    o->tag = tag::Idle;
    auto* im = o->AddComponent<IdleManager>();
    // The main tube's coins leave it and fall; the idle track's coins stay on the
    // winding path until it takes them out of the field.
    im->PipeCoinMain = MakeTubeCoinTemplate(true);
    im->PipeCoinIdle = MakeTubeCoinTemplate(false);
}
