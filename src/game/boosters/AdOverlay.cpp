/*
 * Shows two things from the desktop services on one overlay object that survives scene loads: the
 * running video ad and short toasts. Each frame UpdateVideo mirrors the ad service, then
 * UpdateToast takes a waiting message and fades it out.
 */
#include "game/boosters/AdOverlay.h"

#include <algorithm>
#include <cmath>

#include "engine/World.h"
#include "services/DesktopAds.h"
#include "services/DesktopOs.h"

void AdOverlay::Awake() {
    // One overlay per process: the copy built by a later load of the main scene goes.
    World& w = world();
    auto overlays = w.FindGameObjectsWithTag(gameObject()->tag);
    // The front object stays; returning here keeps the extra copy from being marked to survive
    // loads.
    if (overlays.size() > 1 && overlays.front() != gameObject()) {
        w.Destroy(gameObject());
        return;
    }
    w.DontDestroyOnLoad(gameObject());
}

void AdOverlay::Update(float dt) {
    UpdateVideo();
    UpdateToast(dt);
}

void AdOverlay::UpdateVideo() {
    // Null for another ads service or none; the video panel is then hidden.
    auto* ads = dynamic_cast<DesktopAds*>(world().platform().ads);
    const bool showing = ads && ads->Showing();
    if (GameObject* v = Video.get(); v && v->ActiveSelf() != showing) v->SetActive(showing);
    if (!showing) return;
    if (Label* l = VideoPlacement.get()) l->text = ads->Placement();
    if (Label* l = VideoCountdown.get()) {
        // Rounded up: 4.2 s left reads "Reward in 5 s".
        const int left = int(std::ceil(std::max(0.0f, ads->SecondsLeft())));
        l->text = "Reward in " + std::to_string(left) + " s";
    }
}

void AdOverlay::UpdateToast(float dt) {
    auto* os = dynamic_cast<DesktopOs*>(world().platform().os);
    // A new toast is taken only once the last has run out; until then it waits in the service.
    if (toastLeft_ <= 0 && os && os->HasToast()) {
        toast_ = os->TakeToast();
        toastLeft_ = kToastSeconds;
    } else if (toastLeft_ > 0) {
        toastLeft_ -= dt;
        if (toastLeft_ <= 0) toast_.clear();
    }
    const bool on = toastLeft_ > 0;
    if (GameObject* t = Toast.get(); t && t->ActiveSelf() != on) t->SetActive(on);
    if (!on) return;
    const float alpha = std::clamp(toastLeft_ / kToastFadeSeconds, 0.0f, 1.0f);
    if (Label* l = ToastText.get()) {
        l->text = toast_;
        l->color.a = alpha;
        l->outline.a = 0.85f * alpha;
    }
    if (Image* i = ToastBackground.get()) i->color.a = 0.8f * alpha;
}
