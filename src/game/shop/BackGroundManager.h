#pragma once
// Applies the level's look to the main scene: camera colour, background set, block,
// topper and the four menu buttons.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/UI.h"

class BackGroundManager : public Component {
public:
    Ref<Camera> MainCam;
    Ref<SpriteRenderer> ButtonSeetings, ButtonBooster, ButtonIdle, ButtonShop;  // world-space menu buttons
    Ref<Image> TopperObj;
    Ref<SpriteRenderer> Tapvault;
    std::vector<Color> BackgroundColors;
    std::vector<std::string> Buttons;    // four per level: settings, booster, idle, shop
    std::vector<std::string> Tapvaults;  // block per level
    std::vector<std::string> Topper;     // topper per level
    std::vector<Ref<GameObject>> BackGrounds = std::vector<Ref<GameObject>>(3);

    void SetBackGround();
    void GetAllBackGrounds();
    void DisableAllBGS();
    void SwitchPlainsTheme();
    void SwitchCaveTheme();
    void SwitchDesertTheme();
};
