#pragma once
// The desktop game: an SDL2 window, the frame loop paced at the display's refresh rate.
#include <string>

#include "app/AppOptions.h"
#include "app/HeadlessDriver.h"

int RunWindowedGame(const AppOptions& o);
/// Screenshots for the headless driver: the SDL2 renderer on SDL's offscreen driver.
HeadlessDriver::Screenshot MakeScreenshotter(const std::string& assetsDir);
