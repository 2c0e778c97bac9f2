#include "engine/ComponentLists.h"

#include <algorithm>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Physics.h"
#include "engine/UI.h"

ComponentLists::Order ComponentLists::OrderOf(const Component* c) {
    return {c->gameObject()->Serial(), c->attachOrder_};
}

void ComponentLists::Attached(Component* c) {
    c->attachOrder_ = nextAttach_++;
    const auto& items = updaters_.Items();
    if (!items.empty() && items.back() && OrderOf(items.back()) > OrderOf(c)) updatersUnsorted_ = true;
    c->updateSlot_ = updaters_.Add(c);
    // The kind is looked up once here, never per frame.
    if (auto* sr = dynamic_cast<SpriteRenderer*>(c)) {
        c->listKind_ = kSprite;
        c->kindSlot_ = sprites_.Add(sr);
    } else if (auto* cv = dynamic_cast<Canvas*>(c)) {
        c->listKind_ = kCanvas;
        c->kindSlot_ = canvases_.Add(cv);
    } else if (auto* col = dynamic_cast<Collider2D*>(c)) {
        c->listKind_ = kCollider;
        c->kindSlot_ = colliders_.Add(col);
    }
}

void ComponentLists::Forget(Component* c) {
    DropUpdater(c);
    Unqueue(c);
    switch (c->listKind_) {
        case kSprite:
            sprites_.Clear(c->kindSlot_);
            break;
        case kCanvas:
            canvases_.Clear(c->kindSlot_);
            break;
        case kCollider:
            colliders_.Clear(c->kindSlot_);
            break;
        case kBody:
            bodies_.Clear(c->kindSlot_);
            break;
        default:
            break;
    }
    c->listKind_ = kNone;
    c->kindSlot_ = UINT32_MAX;
}

void ComponentLists::DropUpdater(Component* c) {
    updaters_.Clear(c->updateSlot_);
    c->updateSlot_ = UINT32_MAX;
}

void ComponentLists::QueueStart(Component* c) {
    if (c->startQueued_ || c->started_) return;
    c->startQueued_ = true;
    startQueue_.insert({OrderOf(c), c});
}

Component* ComponentLists::NextWaitingAfter(const Order& after) const {
    // Orders are unique (the attach count), so the next one is at least one attach later.
    auto it = startQueue_.lower_bound({{after.first, after.second + 1}, nullptr});
    return it == startQueue_.end() ? nullptr : it->second;
}

void ComponentLists::Unqueue(Component* c) {
    if (!c->startQueued_) return;
    c->startQueued_ = false;
    startQueue_.erase({OrderOf(c), c});
}

void ComponentLists::AddBody(Body* b) {
    if (b->listKind_ == kBody) return;
    b->listKind_ = kBody;
    b->kindSlot_ = bodies_.Add(b);
}

void ComponentLists::RemoveBody(Body* b) {
    if (b->listKind_ != kBody) return;
    bodies_.Clear(b->kindSlot_);
    b->listKind_ = kNone;
    b->kindSlot_ = UINT32_MAX;
}

void ComponentLists::Tidy() {
    if (passes_ > 0) return;
    auto kindMoved = [](Component* c, uint32_t slot) { c->kindSlot_ = slot; };
    sprites_.Tidy(kindMoved);
    canvases_.Tidy(kindMoved);
    colliders_.Tidy(kindMoved);
    bodies_.Tidy(kindMoved);
    auto updateMoved = [](Component* c, uint32_t slot) { c->updateSlot_ = slot; };
    updaters_.Tidy(updateMoved);
    if (updatersUnsorted_) {
        // A component attached to an older object: back into creation order.
        updaters_.KeepSorted([](const Component* a, const Component* b) { return OrderOf(a) < OrderOf(b); },
                             updateMoved);
        updatersUnsorted_ = false;
    }
}

const std::vector<SpriteRenderer*>& ComponentLists::SpritesInDrawOrder() {
    Tidy();
    if (sprites_.HasGaps()) return sprites_.Items();  // inside a pass: drawn as they are
    // What was drawn last frame is mostly still in order; new pictures sit at the end, and
    // a picture whose sorting order changed ends the ordered part early.
    sprites_.KeepSorted(
        [](const SpriteRenderer* a, const SpriteRenderer* b) {
            if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
            return OrderOf(a) < OrderOf(b);
        },
        [](Component* c, uint32_t slot) { c->kindSlot_ = slot; });
    return sprites_.Items();
}
