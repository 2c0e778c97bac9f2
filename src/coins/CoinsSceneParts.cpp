// Play-field scene data (placeholder until the coins subsystem lands).
#include "coins/CoinsManager.h"
#include "scenes/SceneParts.h"

void BuildPlayField(World&, MainSceneRefs& refs) {
    if (auto* cm = refs.controller->GetComponent<CoinsManager>()) (void)cm;
}
void BuildMainTube(World&) {}
