#include "engine/DrawListBuilder.h"

#include <algorithm>
#include <vector>

#include "engine/Render.h"
#include "engine/UI.h"
#include "engine/UILayout.h"
#include "engine/World.h"

namespace {

constexpr float kPressedButtonScale = 0.94f;
constexpr float kUnusableButtonAlpha = 0.5f;

ClipRect Intersect(const ClipRect& a, const ClipRect& b) {
    if (!b.enabled) return a;
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {true, x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

void DrawUI(const GameObject* obj, const UIBox& b, DrawContext& ctx, float alpha) {
    ctx.cx = b.cx;
    ctx.cy = b.cy;
    ctx.w = b.w;
    ctx.h = b.h;
    // A pressed button sinks a little; one that cannot be used now is drawn faded.
    if (const auto* button = obj->GetComponent<Button>()) {
        if (button->Pressed()) {
            ctx.w *= kPressedButtonScale;
            ctx.h *= kPressedButtonScale;
        }
        if (!button->interactable) alpha *= kUnusableButtonAlpha;
    }
    ctx.alpha = alpha;
    for (auto& c : obj->Components())
        if (c->enabled && !c->Removed() && c->DrawsSomething()) c->Draw(ctx);
    const ClipRect saved = ctx.clip;
    if (obj->GetComponent<ScrollView>())
        ctx.clip = Intersect({true, ctx.cx - ctx.w / 2, ctx.cy - ctx.h / 2, ctx.w, ctx.h}, saved);
    for (const GameObject* ch : obj->Children())
        if (ch->ActiveInHierarchy() && !ch->Destroyed()) DrawUI(ch, UIRectInside(ch, b), ctx, alpha);
    ctx.clip = saved;
}

void DrawRootUI(const GameObject* root, DrawContext& ctx) {
    if (root->ActiveInHierarchy() && !root->Destroyed()) DrawUI(root, UIRectOf(root), ctx, 1);
}

struct RootCanvas {
    const Canvas* canvas;
    const GameObject* root;
};

void CanvasesInOrder(const World& world, std::vector<RootCanvas>& out) {
    out.clear();
    for (const Canvas* cv : world.lists().Canvases()) {
        if (!cv || cv->Removed()) continue;
        const GameObject* o = cv->gameObject();
        if (o->Destroyed() || !o->isUI || (o->Parent() && o->Parent()->isUI) || !o->ActiveInHierarchy()) continue;
        if (o->GetComponent<Canvas>() != cv) continue;  // an object's first canvas counts
        out.push_back({cv, o});
    }
    std::sort(out.begin(), out.end(), [](const RootCanvas& a, const RootCanvas& b) {
        if (a.canvas->sortOrder != b.canvas->sortOrder) return a.canvas->sortOrder < b.canvas->sortOrder;
        return ComponentLists::OrderOf(a.canvas) < ComponentLists::OrderOf(b.canvas);
    });
}

bool Drawn(const SpriteRenderer* sr) {
    if (!sr || !sr->enabled || sr->Removed()) return false;
    const GameObject* o = sr->gameObject();
    return !o->Destroyed() && !o->isUI && o->ActiveInHierarchy();
}

/// Draws the pictures group by group; false (with some drawn) on meeting one whose sorting
/// order changed since it was put in its group.
bool DrawSprites(const std::vector<ComponentLists::SpriteGroup>& groups, DrawContext& ctx) {
    for (const auto& g : groups)
        for (const SpriteRenderer* s : g.sprites) {
            if (!s) continue;
            if (s->sortingOrder != g.sortingOrder) return false;
            if (Drawn(s)) s->Draw(ctx);
        }
    return true;
}

}  // namespace

void BuildDrawList(World& world, DrawList& out) {
    out.Clear();
    if (const GameObject* cam = world.FindWithTag("MainCamera"))
        if (const auto* c = cam->GetComponent<Camera>()) out.clearColor = c->backgroundColor;
    // The canvases' list is kept from frame to frame (no allocation per frame).
    thread_local std::vector<RootCanvas> canvases;
    CanvasesInOrder(world, canvases);
    ComponentLists& lists = world.lists();
    lists.Tidy();
    lists.PlaceNewSprites();
    DrawContext ctx{out, world, 0, 0, 0, 0, ClipRect{}, 1};
    size_t ci = 0;
    for (; ci < canvases.size() && canvases[ci].canvas->sortOrder < 0; ++ci) DrawRootUI(canvases[ci].root, ctx);
    // Pictures are drawn from their groups as they stand; a changed sorting order sends
    // them to their new groups and they are drawn again.
    const size_t firstPicture = out.commands.size();
    if (!DrawSprites(lists.SpriteGroups(), ctx)) {
        out.commands.resize(firstPicture);
        lists.RegroupSprites();
        DrawSprites(lists.SpriteGroups(), ctx);
    }
    for (; ci < canvases.size(); ++ci) DrawRootUI(canvases[ci].root, ctx);
}
