#include "game/idle/MiniGameBase.h"
