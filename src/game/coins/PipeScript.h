#pragma once
// Shows the picture of the tube kind the player owns (Röhrentype 1 to 8); any other
// value leaves the picture placed in the scene.
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/UI.h"

class PipeScript : public Component {
public:
    std::string Standard = "tubes/tube1.svg";
    std::string RedPipe = "tubes/tube2.svg";
    std::string HyperPipe = "tubes/tube3.svg";
    std::string LightningPipe = "tubes/tube4.svg";
    std::string SuperPipe = "tubes/tube5.svg";
    std::string NuclearPipe = "tubes/tube6.svg";
    std::string CrystalPipe = "tubes/tube7.svg";
    std::string QuickSandPipe = "tubes/tube8.svg";
    /// The renderer showing the tube; the object's own one when left empty.
    Ref<SpriteRenderer> thisRenderer;

    void Start() override;
};
