// Placeholder idle parts until the idle subsystem lands.
#include "scenes/SceneParts.h"

void BuildIdleManager(World&) {}
