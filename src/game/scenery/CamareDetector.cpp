/*
 * Looks up the tagged camera at start and after each scene load and writes it into the canvas.
 */
#include "game/scenery/CamareDetector.h"

#include "engine/World.h"
#include "game/core/Names.h"

void CamareDetector::Start() {
    world().OnSceneLoaded(this, [this](const std::string& scene) { OnSceneLoaded(scene); });
    BindToMainCamera();
}

void CamareDetector::OnSceneLoaded(const std::string&) { BindToMainCamera(); }

void CamareDetector::BindToMainCamera() {
    Canvas* canvas = Canv.get();
    if (!canvas) return;
    GameObject* cam = world().FindWithTag(tag::MainCamera);
    // A tagged object without a Camera counts as none; the link is then cleared, not left on an
    // earlier camera.
    canvas->worldCamera = (cam && cam->GetComponent<Camera>()) ? cam : nullptr;
}
