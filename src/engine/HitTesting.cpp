#include "engine/HitTesting.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Render.h"
#include "engine/UI.h"
#include "engine/UILayout.h"
#include "engine/World.h"

namespace {

bool Inside(Vec2 p, float cx, float cy, float w, float h) {
    return p.x >= cx - w / 2 && p.x <= cx + w / 2 && p.y >= cy - h / 2 && p.y <= cy + h / 2;
}

bool Inside(Vec2 p, const ClipRect& clip) {
    return !clip.enabled || (p.x >= clip.x && p.x <= clip.x + clip.w && p.y >= clip.y && p.y <= clip.y + clip.h);
}

bool BlocksPointer(const GameObject* obj) {
    for (auto& c : obj->Components())
        if (!c->Removed() && c->BlocksPointer()) return true;
    return false;
}

bool TakesPresses(const GameObject* obj) {
    for (auto& c : obj->Components())
        if (!c->Removed() && c->HandlesPointer()) return true;
    return false;
}

/// `b` is the object's rectangle (UIRectOf); a pass down the tree places each child from it.
GameObject* HitTestUI(GameObject* obj, const UIBox& b, Vec2 p, const ClipRect& clip) {
    if (!obj->ActiveInHierarchy() || obj->Destroyed()) return nullptr;
    ClipRect inner = clip;
    if (obj->GetComponent<ScrollView>()) inner = {true, b.cx - b.w / 2, b.cy - b.h / 2, b.w, b.h};
    // Children are drawn above their parent: test them first, last child on top.
    const auto& children = obj->Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->ActiveInHierarchy() && !(*it)->Destroyed())
            if (GameObject* hit = HitTestUI(*it, UIRectInside(*it, b), p, inner)) return hit;
    if (!Inside(p, b.cx, b.cy, b.w, b.h) || !Inside(p, clip)) return nullptr;
    return BlocksPointer(obj) ? obj : nullptr;
}

/// Root UI objects with a canvas in front of the world, topmost first.
std::vector<std::pair<const Canvas*, GameObject*>> CanvasesTopFirst(const World& world) {
    std::vector<std::pair<const Canvas*, GameObject*>> out;
    for (const Canvas* cv : world.lists().Canvases()) {
        if (!cv || cv->Removed() || cv->sortOrder < 0) continue;
        GameObject* o = cv->gameObject();
        if (o->Destroyed() || !o->isUI || (o->Parent() && o->Parent()->isUI) || !o->ActiveInHierarchy()) continue;
        if (o->GetComponent<Canvas>() != cv) continue;  // an object's first canvas counts
        out.emplace_back(cv, o);
    }
    // Equal sort orders: the older canvas first, as it was created.
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) {
        return ComponentLists::OrderOf(a.first) < ComponentLists::OrderOf(b.first);
    });
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.first->sortOrder > b.first->sortOrder; });
    return out;
}

GameObject* HitTestCanvases(const World& world, Vec2 p) {
    for (auto& [cv, root] : CanvasesTopFirst(world)) {
        GameObject* hit = HitTestUI(root, UIRectOf(root), p, ClipRect{});
        if (!hit) continue;
        // Deliver to the nearest object that takes presses (a button around a picture).
        for (GameObject* x = hit; x && x->isUI; x = x->Parent())
            if (TakesPresses(x)) return x;
        return hit;
    }
    return nullptr;
}

GameObject* HitTestWorldObjects(const World& world, Vec2 p) {
    const Vec2 wp = CanvasToWorld(p);
    GameObject* best = nullptr;
    int bestOrder = -1000000;
    uint64_t bestSerial = 0;
    for (const Collider2D* col : world.lists().Colliders()) {
        if (!col) continue;
        GameObject* o = col->gameObject();
        if (o->Destroyed() || o->isUI || !o->ActiveInHierarchy()) continue;
        if (o->GetComponent<Collider2D>() != col) continue;  // an object's first hit area counts
        const Vec3 pos = o->Position();
        const Vec3 sc = o->LossyScale();
        if (!Inside(wp, pos.x, pos.y, col->size.x * std::abs(sc.x), col->size.y * std::abs(sc.y))) continue;
        const auto* sr = o->GetComponent<SpriteRenderer>();
        const int order = sr ? sr->sortingOrder : 0;
        // Drawn on top: the higher order, then the newer object.
        if (order > bestOrder || (order == bestOrder && o->Serial() > bestSerial)) {
            best = o;
            bestOrder = order;
            bestSerial = o->Serial();
        }
    }
    return best;
}

}  // namespace

GameObject* HitTest(const World& world, Vec2 p) {
    if (GameObject* hit = HitTestCanvases(world, p)) return hit;
    return HitTestWorldObjects(world, p);
}
