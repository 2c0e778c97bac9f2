/*
 * Turns an object's UIRect into a box on the canvas. UIRectOf climbs through the UI parents to the
 * canvas box and places each level on the way back; UIRectInside does a single level.
 */
#include "engine/UILayout.h"

#include "engine/GameObject.h"
#include "engine/Render.h"
#include "engine/UI.h"

namespace {
constexpr UIBox kCanvasBox{kCanvasWidth / 2, kCanvasHeight / 2, kCanvasWidth, kCanvasHeight};
}  // namespace

UIBox UIRectOf(const GameObject* obj) {
    const GameObject* parent = obj->Parent();
    return UIRectInside(obj, parent && parent->isUI ? UIRectOf(parent) : kCanvasBox);
}

UIBox UIRectInside(const GameObject* obj, const UIBox& parentUIBox) {
    const GameObject* parent = obj->Parent();
    const bool inUI = parent && parent->isUI;
    const UIBox& parentBox = inUI ? parentUIBox : kCanvasBox;
    const UIRect& r = obj->rect;
    UIBox box;
    if (r.stretch) {
        // A stretched size is added to the parent's: -100 in a parent 1000 wide gives 900.
        // localScale is not applied here.
        box.w = parentBox.w + r.size.x;
        box.h = parentBox.h + r.size.y;
    } else {
        box.w = r.size.x * obj->localScale.x;
        box.h = r.size.y * obj->localScale.y;
    }
    const float left = parentBox.cx - parentBox.w / 2, top = parentBox.cy - parentBox.h / 2;
    // With left 0, parent width 1000, anchor 0.5, position 20, pivot 0 and width 200, cx is 620,
    // so the left edge sits at 520.
    box.cx = left + r.anchor.x * parentBox.w + r.position.x + (0.5f - r.pivot.x) * box.w;
    box.cy = top + r.anchor.y * parentBox.h + r.position.y + (0.5f - r.pivot.y) * box.h;
    if (inUI)
        if (auto* sv = parent->GetComponent<ScrollView>(); sv && sv->content.get() == obj)
            box.cy -= sv->Offset(parentBox.h);
    return box;
}
