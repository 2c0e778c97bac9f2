// The return reminders of the main scene.
#include "offline/MobileNotManager.h"
#include "scenes/SceneParts.h"

void BuildReminders(World& w) { w.CreateObject("MobileNotManager")->AddComponent<MobileNotManager>(); }
