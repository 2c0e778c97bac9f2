#pragma once
// Gives the camera of a scene other than the main one the current level's background
// colour, as the level theme does for the main camera.
#include "engine/Component.h"
#include "engine/UI.h"

class CameraColorDetector : public Component {
public:
    /// The camera to colour (set in the scene).
    Ref<Camera> Me;

    void Start() override;
};
