#include "idle/MiniGameBase.h"
