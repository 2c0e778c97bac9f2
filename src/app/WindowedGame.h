#pragma once
// The desktop game: an SDL2 window, the frame loop paced at the display's refresh rate.
#include <string>

#include "app/AppOptions.h"
#include "app/ScriptDriver.h"

int RunWindowedGame(const AppOptions& o);
/// Screenshots for the headless driver: the SDL2 renderer on SDL's offscreen driver.
ScriptDriver::Screenshot MakeScreenshotter(const std::string& assetsDir);
