/*
 * Builds each tween as a pair of closures around a shared start value: one reads the current
 * value, the other writes a blend towards the end value. MoveY, Fade and TimeScale all go through
 * Float, which adds the tween to live_. Step then advances, eases and applies the tweens in that
 * list and drops the finished ones.
 */
#include "engine/Tween.h"

#include <algorithm>

#include "engine/UI.h"

float ApplyEase(Ease e, float t) {
    switch (e) {
        case Ease::Linear:
            return t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            // The halves meet at 0.5, where both formulas give 0.5; t 0.25 gives 0.125 and t 0.75
            // gives 0.875.
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    }
    return t;
}

TweenHandle Tweens::Float(GameObject* target, std::function<float()> from, std::function<void(float)> set, float to,
                          float duration) {
    auto t = std::make_shared<Tween>();
    t->duration = duration;
    if (target) {
        t->target_ = target;
        t->hasTarget_ = true;
    }
    // Shared by both closures: onStart_ fills it in the tween's first Step, and apply_ blends from
    // it in that Step and later ones.
    auto start = std::make_shared<float>(0.0f);
    t->onStart_ = [start, from = std::move(from)] { *start = from(); };
    t->apply_ = [start, set = std::move(set), to](float k) { set(*start + (to - *start) * k); };
    live_.push_back(t);
    return t;
}

TweenHandle Tweens::MoveY(GameObject* obj, float y, float duration) {
    return Float(
        obj, [obj] { return obj->Position().y; },
        [obj](float v) {
            Vec3 p = obj->Position();
            obj->SetPosition({p.x, v, p.z});
        },
        y, duration);
}

TweenHandle Tweens::Fade(Image* img, float alpha, float duration) {
    return Float(
        img->gameObject(), [img] { return img->color.a; }, [img](float v) { img->color.a = v; }, alpha, duration);
}

TweenHandle Tweens::Fade(SpriteRenderer* sr, float alpha, float duration) {
    return Float(
        sr->gameObject(), [sr] { return sr->color.a; }, [sr](float v) { sr->color.a = v; }, alpha, duration);
}

TweenHandle Tweens::TimeScale(const TweenHandle& target, float speed, float duration) {
    // Held weakly, so this tween does not keep the other alive; once that is gone, the setter does
    // nothing.
    std::weak_ptr<Tween> w = target;
    auto t = Float(
        nullptr,
        [w] {
            auto s = w.lock();
            return s ? s->timeScale : 1.0f;
        },
        [w](float v) {
            if (auto s = w.lock()) s->timeScale = v;
        },
        speed, duration);
    if (target && target->hasTarget_) {
        t->target_ = target->target_;
        t->hasTarget_ = true;
    }
    return t;
}

void Tweens::Step(float dt) {
    // Tweens added by a callback during this pass wait for the next Step. Indexing and the copied
    // handle stay valid if live_ grows meanwhile.
    size_t n = live_.size();
    for (size_t i = 0; i < n; ++i) {
        TweenHandle t = live_[i];
        if (t->done_) continue;
        if (t->hasTarget_) {
            const GameObject* o = t->target_.get();
            if (!o || o->DestroyPending()) {
                t->done_ = true;
                continue;
            }
        }
        if (!t->started_) {
            t->started_ = true;
            t->onStart_();
        }
        t->elapsed += dt * t->timeScale;
        // A duration of 0 gives k = 1 at once, so the end value is applied in the first Step.
        float k = t->duration > 0 ? std::clamp(t->elapsed / t->duration, 0.0f, 1.0f) : 1.0f;
        t->apply_(ApplyEase(t->ease, k));
        if (k >= 1) t->done_ = true;
    }
    live_.erase(std::remove_if(live_.begin(), live_.end(), [](const TweenHandle& t) { return t->done_; }), live_.end());
}
