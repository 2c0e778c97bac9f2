#pragma once
// The frame both idle shops share: a header with the back button, the title and the
// balance, and the scrolling list of offers below it.
#include <functional>
#include <string>

#include "engine/UI.h"
#include "engine/World.h"

struct IdleShopFrame {
    Label* money;
    GameObject* content;  // the list's content: the offers go here
};

IdleShopFrame BuildIdleShopFrame(World& w, GameObject* canvas, const std::string& backName,
                                 std::function<void()> onBack, const std::string& title, const std::string& moneyName,
                                 Vec2 contentSize);
