// The overlays of what the services leave to the game to draw: the ad "video" and the toast.
#include "game/core/Names.h"
#include "scenes/AdOverlay.h"
#include "scenes/SceneParts.h"
#include "scenes/UiKit.h"
#include "services/Ads.h"

// Builds one canvas with two hidden panels, a full-screen ad view and a toast, and stores them
// with their changing labels in an AdOverlay component on that canvas. The builder shows neither
// panel; it only prepares the fields, while the close button talks directly to the ads service.
void BuildPlatformOverlays(World& w) {
    GameObject* canvas = ui::MakeCanvas(w, "PlatformOverlay", 1000);
    canvas->tag = tag::PlatformOverlay;
    auto* overlay = canvas->AddComponent<AdOverlay>();

    GameObject* video = ui::Panel(w, canvas, "AdVideo", ui::Fill(), Color(0.02f, 0.02f, 0.05f, 1.0f), {.radius = 0});
    ui::Text(w, video, "AdTitle", ui::At(540, 700, 900, 110), "Advertisement",
             {.fontSize = 80, .color = Color::Hex(0xf2c230)});
    overlay->VideoPlacement = ui::Text(w, video, "AdPlacement", ui::At(540, 860, 900, 100), "", {.fontSize = 64});
    overlay->VideoCountdown = ui::Text(w, video, "AdCountdown", ui::At(540, 1040, 900, 90), "", {.fontSize = 56});
    ui::Text(w, video, "AdHint", ui::At(540, 1180, 900, 70), "Close early and the reward is lost",
             {.fontSize = 36, .color = Color(1, 1, 1, 0.7f)});
    // The service is looked up at each click, and a missing one makes the click do nothing. The
    // world is captured by reference, so it must outlive this button.
    ui::MakeButton(w, video, "CloseAd", ui::At(985, 95, 130, 130), "ui/close.svg", [&w] {
        if (IAdsService* ads = w.platform().ads) ads->CloseVideo();
    });
    video->SetActive(false);
    overlay->Video = video;

    GameObject* toast =
        ui::Panel(w, canvas, "Toast", ui::At(540, 1640, 920, 130), Color(0.08f, 0.08f, 0.1f, 0.8f), {.radius = 65});
    // Keeps the toast from catching taps meant for what lies beneath it.
    toast->GetComponent<Image>()->raycastTarget = false;
    overlay->ToastBackground = toast->GetComponent<Image>();
    overlay->ToastText = ui::Text(w, toast, "ToastText", ui::Fill(), "", {.fontSize = 46});
    toast->SetActive(false);
    overlay->Toast = toast;
}
