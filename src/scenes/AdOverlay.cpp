/*
 * Each frame polls the ads and OS services and mirrors their state onto the overlay's widgets. The
 * video is drawn purely from what the ads service reports, while a toast, once taken, is stored
 * and timed here. A missing service or widget is skipped.
 */
#include "scenes/AdOverlay.h"

#include <algorithm>
#include <cmath>

#include "engine/World.h"
#include "services/Ads.h"
#include "services/OsServices.h"

void AdOverlay::Awake() {
    // One overlay per process: the copy built by a later load of the main scene goes.
    World& w = world();
    auto overlays = w.FindGameObjectsWithTag(gameObject()->tag);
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
    IAdsService* ads = world().platform().ads;
    const std::optional<IAdsService::Video> video = ads ? ads->VideoToDraw() : std::nullopt;
    const bool showing = video.has_value();
    if (GameObject* v = Video.get(); v && v->ActiveSelf() != showing) v->SetActive(showing);
    if (!showing) return;
    if (Label* l = VideoPlacement.get()) l->text = video->placement;
    if (Label* l = VideoCountdown.get()) {
        // Rounds up, so 4.2 seconds shows 5 and 0 appears only once no time is left.
        const int left = int(std::ceil(std::max(0.0f, video->secondsLeft)));
        l->text = "Reward in " + std::to_string(left) + " s";
    }
}

void AdOverlay::UpdateToast(float dt) {
    IOsServices* os = world().platform().os;
    // The next message is taken only after the current one has run out, so toasts never overlap.
    if (toastLeft_ <= 0 && os) {
        if (std::string next = os->TakeToastToDraw(); !next.empty()) {
            toast_ = std::move(next);
            toastLeft_ = kToastSeconds;
        }
    } else if (toastLeft_ > 0) {
        toastLeft_ -= dt;
        if (toastLeft_ <= 0) toast_.clear();
    }
    const bool on = toastLeft_ > 0;
    if (GameObject* t = Toast.get(); t && t->ActiveSelf() != on) t->SetActive(on);
    if (!on) return;
    // Full alpha until the last 0.6 s, then a linear fade: with 0.3 s left alpha is 0.5 and the
    // background's 0.4.
    const float alpha = std::clamp(toastLeft_ / kToastFadeSeconds, 0.0f, 1.0f);
    if (Label* l = ToastText.get()) {
        l->text = toast_;
        l->color.a = alpha;
        l->outline.a = 0.85f * alpha;
    }
    if (Image* i = ToastBackground.get()) i->color.a = 0.8f * alpha;
}
