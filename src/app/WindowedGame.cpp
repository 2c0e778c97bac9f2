// Placeholder until the SDL2 backend lands.
#include "app/WindowedGame.h"

#include <cstdio>

int RunWindowedGame(const AppOptions&) {
    std::fprintf(stderr, "tapvault: the windowed game is not available in this build\n");
    return 1;
}

HeadlessDriver::Screenshot MakeScreenshotter(const std::string&) { return {}; }
