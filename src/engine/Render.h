#pragma once
// What a frame looks like, as a flat list of drawing commands in canvas units
// (1080 x 1920 reference canvas, origin top-left, y down). The world builds the list;
// a backend (SDL2) scales it to the window, letterboxed, and draws it. Building the
// list never changes game state.
//
// A command's picture path and text are not copied: they point at the strings of the
// components that drew them, so a list is good until the world next steps.
#include <string>
#include <vector>

#include "engine/Math.h"

struct ClipRect {
    bool enabled = false;
    float x = 0, y = 0, w = 0, h = 0;
};

enum class TextAlign { Left, Center, Right };

/// A string owned by someone else (a component of the world), read in place.
class StringRef {
public:
    StringRef() = default;
    explicit StringRef(const std::string& s) : s_(&s) {}
    const std::string& str() const { return s_ ? *s_ : Empty(); }
    operator const std::string&() const { return str(); }  // NOLINT: reads as the string
    bool empty() const { return str().empty(); }
    bool operator==(const std::string& o) const { return str() == o; }
    bool operator==(const StringRef& o) const { return str() == o.str(); }

private:
    static const std::string& Empty() {
        static const std::string none;
        return none;
    }
    const std::string* s_ = nullptr;
};

struct DrawCommand {
    enum class Kind { Sprite, Panel, Text };
    Kind kind = Kind::Sprite;
    // Destination rectangle (canvas units): centre, size, rotation about the centre
    // (degrees, counter-clockwise on screen).
    float cx = 0, cy = 0, w = 0, h = 0, rotation = 0;
    Color color;           // tint (sprites, text) or fill (panels); alpha included
    StringRef sprite;      // asset path under assets/art, e.g. "coins/gold.svg"
    float fillAmount = 1;  // sprites: draw only the left part (0..1) of the picture
    bool flipX = false;
    // Panels: rounded rectangle with an outline.
    float cornerRadius = 0;
    Color outline{0, 0, 0, 0};
    float outlineWidth = 0;
    // Text: drawn inside the rectangle, vertically centred.
    StringRef text;
    float fontSize = 48;  // canvas units
    TextAlign align = TextAlign::Center;
    bool bold = false;
    Color textOutline{0, 0, 0, 0};
    ClipRect clip;
};

struct DrawList {
    Color clearColor{0, 0, 0, 1};
    std::vector<DrawCommand> commands;
    void Clear() { commands.clear(); }
    /// A new command at the end with every field at its default, to be filled in place
    /// (copied from a blank one: cheaper than clearing it field by field).
    DrawCommand& Add() {
        static constexpr DrawCommand kBlank{};
        return commands.emplace_back(kBlank);
    }
};

/// Canvas reference size.
inline constexpr float kCanvasWidth = 1080.0f;
inline constexpr float kCanvasHeight = 1920.0f;
/// World units: orthographic camera of half-height 5 centred on 0.
inline constexpr float kCameraHalfHeight = 5.0f;
inline constexpr float kCanvasUnitsPerWorldUnit = kCanvasHeight / (2 * kCameraHalfHeight);

inline Vec2 WorldToCanvas(Vec2 w) {
    return {kCanvasWidth / 2 + w.x * kCanvasUnitsPerWorldUnit, kCanvasHeight / 2 - w.y * kCanvasUnitsPerWorldUnit};
}
inline Vec2 CanvasToWorld(Vec2 c) {
    return {(c.x - kCanvasWidth / 2) / kCanvasUnitsPerWorldUnit, (kCanvasHeight / 2 - c.y) / kCanvasUnitsPerWorldUnit};
}
