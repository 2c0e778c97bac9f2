/*
 * Turns the fields of images, labels and world sprites into draw commands, and holds the behaviour
 * of buttons, sliders, scroll views and gradients. UI pictures and texts take their box, clip and
 * alpha from the DrawContext, while a SpriteRenderer works out its box from its object's world
 * transform. Slider input passes through FollowPointer to SetValue, which updates the value, the
 * fill image and the listener together.
 */
#include "engine/UI.h"

#include <algorithm>
#include <cmath>

#include "engine/UILayout.h"
#include "engine/World.h"

void Image::Draw(DrawContext& ctx) const {
    Color tint = color;
    tint.a *= ctx.alpha;
    // Tested after the context's alpha is multiplied in, so a picture faded out from either side
    // adds no command.
    if (tint.a <= 0.001f) return;
    DrawCommand& c = ctx.list.Add();
    c.cx = ctx.cx;
    c.cy = ctx.cy;
    c.w = ctx.w;
    c.h = ctx.h;
    c.color = tint;
    c.clip = ctx.clip;
    if (sprite.empty()) {
        c.kind = DrawCommand::Kind::Panel;
        c.cornerRadius = cornerRadius;
        c.outline = outline;
        c.outlineWidth = outlineWidth;
    } else {
        c.kind = DrawCommand::Kind::Sprite;
        c.sprite = StringRef(sprite);
        c.fillAmount = std::clamp(fillAmount, 0.0f, 1.0f);
        if (preserveAspect && aspect > 0) {
            float boxAspect = c.w / std::max(1e-3f, c.h);
            // Only the side that is too long shrinks, and the centre stays: a 200 by 100 box with
            // aspect 1 becomes 100 by 100.
            if (boxAspect > aspect)
                c.w = c.h * aspect;
            else
                c.h = c.w / aspect;
        }
    }
}

void Label::Draw(DrawContext& ctx) const {
    if (text.empty()) return;
    DrawCommand& c = ctx.list.Add();
    c.kind = DrawCommand::Kind::Text;
    c.cx = ctx.cx;
    c.cy = ctx.cy;
    c.w = ctx.w;
    c.h = ctx.h;
    c.color = color;
    c.color.a *= ctx.alpha;
    c.text = StringRef(text);
    c.fontSize = fontSize;
    c.align = align;
    c.bold = bold;
    c.textOutline = outline;
    // A dark outline only helps light text; around dark text it smears the letters.
    if (0.299f * color.r + 0.587f * color.g + 0.114f * color.b < 0.45f) c.textOutline.a = 0;
    c.clip = ctx.clip;
}

void Button::OnPointerClick() {
    if (!interactable) return;
    auto handlers = onClick;  // a handler may change the list (or the scene)
    // Saved and put back afterwards, so a handler that clicks another button still finds its own
    // button in Clicking() when that inner click returns.
    GameObject* outer = clicking_;
    clicking_ = gameObject();
    for (auto& h : handlers) h();
    clicking_ = outer;
}

void Slider::OnPointerDown() {
    dragging_ = true;
    FollowPointer();
}

void Slider::OnPointerUp() {
    // Samples the pointer once more, so movement since the last Update still counts.
    if (dragging_) FollowPointer();
    dragging_ = false;
}

void Slider::Update(float) {
    if (dragging_) FollowPointer();
}

// Accepts the pointer within the slider's height and up to one height beyond either end, which
// makes the ends easy to reach. With cx 500, w 400 and h 40, x may run from 260 to 740; x 400
// gives (400 - 300) / 400 = 0.25, and SetValue clamps the overshoot. Outside that area the value
// stays as it was, even during a drag.
void Slider::FollowPointer() {
    const auto [cx, cy, w, h] = UIRectOf(gameObject());
    const Vec2 p = world().PointerPosition();
    // A press delivered without a pointer over the slider (a script's click) moves nothing.
    if (w <= 0 || p.y < cy - h / 2 || p.y > cy + h / 2 || p.x < cx - w / 2 - h || p.x > cx + w / 2 + h) return;
    float v = (p.x - (cx - w / 2)) / w;
    if (std::abs(v - value) > 0.001f) SetValue(v);
}

void Slider::SetValue(float v, bool notify) {
    value = std::clamp(v, 0.0f, 1.0f);
    // Value and fill are set before the callback runs, so a listener that reads the slider sees
    // the new state.
    if (auto* f = fill.get()) f->fillAmount = value;
    if (notify && onValueChanged) onValueChanged(value);
}

float ScrollView::Offset(float viewportHeight) const {
    GameObject* c = content.get();
    if (!c) return 0;
    // Content 1000 high in a viewport of 600 has a range of 400, so y 0.25 gives an offset of 300.
    // Content that fits has range 0 and stays put.
    float range = std::max(0.0f, c->rect.size.y - viewportHeight);
    return (1.0f - std::clamp(normalizedPosition.y, 0.0f, 1.0f)) * range;
}

void ScrollView::ScrollByUnits(float dy, float viewportHeight) {
    GameObject* c = content.get();
    if (!c) return;
    float range = std::max(0.0f, c->rect.size.y - viewportHeight);
    // Nothing to scroll, and the division by range below needs it above zero.
    if (range <= 0) return;
    float off = Offset(viewportHeight) + dy;
    off = std::clamp(off, 0.0f, range);
    normalizedPosition.y = 1.0f - off / range;
}

Color Gradient::Evaluate(float t) const {
    if (keys.empty()) return {1, 1, 1, 1};
    // Outside the keys the end colours hold, so the loop only sees positions between the first and
    // the last key.
    if (t <= keys.front().first) return keys.front().second;
    if (t >= keys.back().first) return keys.back().second;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].first) {
            auto [t0, a] = keys[i - 1];
            auto [t1, b] = keys[i];
            // With keys at 0.2 and 0.6, t 0.3 gives f = 0.25, a quarter of the way from a to b.
            float f = t1 > t0 ? (t - t0) / (t1 - t0) : 0;
            return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
        }
    }
    return keys.back().second;
}

void SpriteRenderer::Draw(DrawContext& ctx) const {
    if (sprite.empty() || color.a <= 0.001f) return;
    const GameObject* o = gameObject();
    const Vec3 s = o->LossyScale();
    // A negative scale still gives a positive size, so the check below does not drop the picture.
    const float w = size.x * std::abs(s.x) * kCanvasUnitsPerWorldUnit;
    const float h = size.y * std::abs(s.y) * kCanvasUnitsPerWorldUnit;
    if (w <= 0 || h <= 0) return;
    const Vec3 p = o->Position();
    const Vec2 c = WorldToCanvas({p.x, p.y});
    // Written where it stays: a picture a frame, thousands with coins in flight.
    DrawCommand& d = ctx.list.Add();
    d.kind = DrawCommand::Kind::Sprite;
    d.cx = c.x;
    d.cy = c.y;
    d.w = w;
    d.h = h;
    d.rotation = o->Rotation();
    d.color = color;
    d.sprite = StringRef(sprite);
    d.flipX = flipX;
}
