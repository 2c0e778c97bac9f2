#pragma once
// UI controls: canvases, images, labels, buttons, scroll views and colour gradients.
// UI objects are placed by their UIRect inside their parent (see GameObject.h).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Render.h"

/// Root of a UI tree. Canvases draw after the world in sortOrder (negative: before it).
class Canvas final : public Component {
public:
    static constexpr Kind kKind = Kind::kCanvas;
    Canvas() { kind_ = kKind; }
    int sortOrder = 0;
    Ref<GameObject> worldCamera;  // the camera object the canvas is bound to
};

/// A picture (sprite path under assets/art) or, with no sprite, a rounded panel.
class Image : public Component {
public:
    std::string sprite;
    Color color{1, 1, 1, 1};
    float fillAmount = 1;       // 0..1, fills from the left
    bool raycastTarget = true;  // blocks presses on what lies behind
    bool preserveAspect = false;
    float aspect = 1;  // width / height of the picture, used with preserveAspect
    float cornerRadius = 24;
    Color outline{0, 0, 0, 0};
    float outlineWidth = 0;
    void Draw(DrawContext& ctx) const override;
    bool BlocksPointer() const override { return raycastTarget; }
};

/// A text label.
class Label : public Component {
public:
    std::string text;
    float fontSize = 56;
    Color color{1, 1, 1, 1};
    TextAlign align = TextAlign::Center;
    bool bold = true;
    Color outline{0.08f, 0.05f, 0.1f, 0.85f};
    void Draw(DrawContext& ctx) const override;
};

/// A clickable button: runs its handlers on a click while `interactable` (the usable flag).
class Button final : public Component {
public:
    static constexpr Kind kKind = Kind::kButton;
    Button() { kind_ = kKind; }
    bool interactable = true;
    std::vector<std::function<void()>> onClick;
    void AddListener(std::function<void()> f) { onClick.push_back(std::move(f)); }
    bool HandlesPointer() const override { return true; }
    void OnPointerDown() override { pressed_ = true; }
    void OnPointerUp() override { pressed_ = false; }
    void OnPointerClick() override;
    bool Pressed() const { return pressed_; }
    /// The object of the button whose handlers run now (nullptr outside a click), so
    /// an answer to the click (a refusal's shake) can find the button.
    static GameObject* Clicking() { return clicking_; }

private:
    bool pressed_ = false;
    static inline GameObject* clicking_ = nullptr;
};

/// A horizontal slider: a press or drag along it sets `value` (0..1) from where the
/// pointer is; `fill` (an Image child) shows the value as its fill amount.
class Slider : public Component {
public:
    float value = 1;
    Ref<Image> fill;
    std::function<void(float)> onValueChanged;
    bool HandlesPointer() const override { return true; }
    bool KeepsPressWhileMoving() const override { return true; }
    void OnPointerDown() override;
    void OnPointerUp() override;
    void Update(float dt) override;
    /// Sets the value (clamped) and shows it; `notify` runs onValueChanged.
    void SetValue(float v, bool notify = true);

private:
    void FollowPointer();
    bool dragging_ = false;
};

/// A vertical scroll view: its object is the viewport (clipping its children), `content`
/// the child that moves. Normalised position: y 1 shows the top, 0 the bottom.
class ScrollView final : public Component {
public:
    static constexpr Kind kKind = Kind::kScrollView;
    ScrollView() { kind_ = kKind; }
    Ref<GameObject> content;
    Vec2 normalizedPosition{0, 1};
    bool HandlesPointer() const override { return true; }
    /// Scroll offset in canvas units (how far the content is moved up).
    float Offset(float viewportHeight) const;
    void ScrollByUnits(float dy, float viewportHeight);
};

/// Colours along 0..1 (keys sorted by position), evaluated by linear blending.
struct Gradient {
    std::vector<std::pair<float, Color>> keys;
    Color Evaluate(float t) const;
};

/// A picture in the world (world units), drawn in sortingOrder.
class SpriteRenderer final : public Component {
public:
    static constexpr Kind kKind = Kind::kSprite;
    SpriteRenderer() { kind_ = kKind; }
    std::string sprite;
    Color color{1, 1, 1, 1};
    Vec2 size{1, 1};  // world units at scale 1
    int sortingOrder = 0;
    bool flipX = false;
    void Draw(DrawContext& ctx) const override;
};

/// Makes a world object pressable: a rectangle of this size (world units, scaled) around it.
class Collider2D final : public Component {
public:
    static constexpr Kind kKind = Kind::kCollider;
    Collider2D() { kind_ = kKind; }
    Vec2 size{1, 1};
};

/// The camera: its background colour clears the screen.
class Camera final : public Component {
public:
    static constexpr Kind kKind = Kind::kCamera;
    Camera() { kind_ = kKind; }
    Color backgroundColor{0, 0, 0, 1};
    float orthographicSize = 5;
};
