#pragma once
// What a press at a canvas point lands on: the topmost UI element that blocks presses
// (canvases of higher sort order first, a child above its parent), delivered to the
// nearest object around it that takes presses; else the world object with a hit area
// under the point that is drawn on top.
#include "engine/Math.h"

class World;
class GameObject;

GameObject* HitTest(const World& world, Vec2 canvasPoint);
