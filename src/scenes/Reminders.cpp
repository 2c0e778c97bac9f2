// The return reminders of the main scene.
#include "game/offline/MobileNotManager.h"
#include "scenes/SceneParts.h"

void BuildReminders(World& w) { w.CreateObject("MobileNotManager")->AddComponent<MobileNotManager>(); }
