#pragma once
// Tweens: a value moved from its current value to a target over a duration with an
// easing curve, scaled by the tween's own playback speed (timeScale), which another
// tween can move in turn. A tween dies with its target object.
#include <functional>
#include <memory>
#include <vector>

#include "engine/GameObject.h"

class Image;
class SpriteRenderer;

enum class Ease { Linear, OutQuad, InOutQuad };
float ApplyEase(Ease e, float t);

class Tween {
public:
    float duration = 1;
    float elapsed = 0;
    float timeScale = 1;
    Ease ease = Ease::OutQuad;  // the default curve
    bool Done() const { return done_; }
    void Kill() { done_ = true; }

private:
    friend class Tweens;
    std::function<void()> onStart_;
    std::function<void(float)> apply_;
    Ref<GameObject> target_;
    bool hasTarget_ = false;
    bool started_ = false;
    bool done_ = false;
};
using TweenHandle = std::shared_ptr<Tween>;

class Tweens {
public:
    /// Moves the object's world y to `y`.
    TweenHandle MoveY(GameObject* obj, float y, float duration);
    /// Fades an image's alpha to `alpha`.
    TweenHandle Fade(Image* img, float alpha, float duration);
    TweenHandle Fade(SpriteRenderer* sr, float alpha, float duration);
    /// Brings another tween's playback speed to `speed`.
    TweenHandle TimeScale(const TweenHandle& t, float speed, float duration);
    /// A general float tween: `from` is read when the tween starts.
    TweenHandle Float(GameObject* target, std::function<float()> from, std::function<void(float)> set, float to,
                      float duration);
    void Step(float dt);
    size_t Count() const { return live_.size(); }

private:
    std::vector<TweenHandle> live_;
};
