#pragma once
// UI colours of the three level themes (plains, cave, desert), so every scene can pick
// up the level's look.
#include "engine/Math.h"

struct ThemeColors {
    Color camera;     // camera background
    Color panel;      // windows and list rows
    Color panelDark;  // headers, bars' troughs
    Color accent;     // titles, highlights
    Color text;       // text on panels
    Color outline;    // panel outlines
};

/// The theme of a level (levels outside 0..2 get the plains theme).
const ThemeColors& ThemeFor(int level);
/// The theme of the current level.
const ThemeColors& CurrentTheme();
