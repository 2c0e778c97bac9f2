#pragma once
// Keeps a canvas that outlives scene changes bound to the camera of whichever scene is
// loaded: each scene brings its own camera (tagged "MainCamera").
#include <string>

#include "engine/Component.h"
#include "engine/UI.h"

class CamareDetector : public Component {
public:
    /// The canvas to bind (set in the scene; it survives scene changes).
    Ref<Canvas> Canv;

    void Start() override;
    /// Runs after every completed scene load.
    void OnSceneLoaded(const std::string& scene);

private:
    void BindToMainCamera();
};
