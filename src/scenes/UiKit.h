#pragma once
// Small builders for scene data: canvases, panels, pictures, labels and buttons.
// Positions are given as the centre of the element measured from its parent's top-left
// corner, in canvas units (the canvas is 1080 x 1920, y down).
#include <functional>
#include <string>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/UI.h"
#include "engine/World.h"

namespace ui {

/// A rectangle whose centre sits at (cx, cy) from the parent's top-left corner.
UIRect At(float cx, float cy, float w, float h);
/// A rectangle filling the parent.
UIRect Fill();

/// A root canvas covering the screen, drawn in sortOrder after the world.
GameObject* MakeCanvas(World& w, const std::string& name, int sortOrder = 0);
/// How a panel looks besides its fill: Panel(..., fill, {.radius = 0}).
struct PanelStyle {
    float radius = 36;
    Color outline = Color(0, 0, 0, 0);
    float outlineWidth = 0;
};
/// A rounded panel (blocks presses behind it).
GameObject* Panel(World& w, GameObject* parent, const std::string& name, UIRect r, Color fill,
                  const PanelStyle& style = {});
/// A picture from assets/art; it does not take presses unless `raycast`.
Image* Picture(World& w, GameObject* parent, const std::string& name, UIRect r, const std::string& sprite,
               bool raycast = false);
/// How a label looks: Text(..., "Hello", {.fontSize = 40, .align = TextAlign::Left}).
struct TextStyle {
    float fontSize = 56;
    Color color = Color(1, 1, 1, 1);
    TextAlign align = TextAlign::Center;
};
/// A text label (does not take presses).
Label* Text(World& w, GameObject* parent, const std::string& name, UIRect r, const std::string& text,
            const TextStyle& style = {});
/// A button with a picture (or a panel when `sprite` is empty) and an optional caption.
/// Its object is named after the operation it calls, so scripts can click it by name.
/// The caption on a button: MakeButton(..., onClick, {.caption = "Buy", .fontSize = 44}).
struct ButtonCaption {
    std::string caption;
    float fontSize = 52;
};
Button* MakeButton(World& w, GameObject* parent, const std::string& name, UIRect r, const std::string& sprite,
                   std::function<void()> onClick, const ButtonCaption& caption = {});
/// The caption label of a button made by MakeButton (nullptr if none).
Label* Caption(Button* b);

/// A vertical scroll list: a rounded panel (the viewport, carrying the ScrollView) whose
/// child "Content" is anchored to the viewport's top and sized `contentSize`.
struct ScrollList {
    GameObject* viewport;
    ScrollView* scroll;
    GameObject* content;
};
ScrollList MakeScrollList(World& w, GameObject* parent, const std::string& name, UIRect r, Color fill, Vec2 contentSize,
                          float radius = 32);

/// A dimmed full-screen backdrop with a centred window panel; returns the backdrop
/// (show or hide it as a whole). `window` receives the window panel.
GameObject* Dialog(World& w, GameObject* parent, const std::string& name, Vec2 size, Color windowColor,
                   GameObject** window);

}  // namespace ui
