#pragma once
// Where UI objects sit on the canvas: each object's rectangle is placed inside its
// parent's (the canvas itself for a root), and the content of a scroll view moves with the
// scroll position.
class GameObject;

/// A rectangle on the canvas: centre and size, canvas units.
struct UIBox {
    float cx = 0, cy = 0, w = 0, h = 0;
};

UIBox UIRectOf(const GameObject* obj);
/// The same, given the rectangle of its parent (used when the parent is a UI object): a
/// pass down a UI tree places each object once.
UIBox UIRectInside(const GameObject* obj, const UIBox& parentBox);
