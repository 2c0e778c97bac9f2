#pragma once
// The game state as one JSON object: every field of the state record under its own
// name (big integers as decimal strings, date-times as ISO 8601), the booster fields,
// the level, the catalogue, the roster, the active scene and what is on screen.
#include <nlohmann/json.hpp>

#include "engine/World.h"

nlohmann::json GameStateJson(World& w);
