/*
 * Sorts components into the lists a frame walks and keeps them in creation order. Each component
 * remembers its own place: updateSlot_ in the update list, and kindSlot_ in the list that
 * listKind_ names, so a removal blanks a slot without a search. Whatever moves entries must
 * therefore write the new slots back. Pictures wait in newSprites_ until PlaceNewSprites puts them
 * into the group of their sorting order. The start queue is separate: its entries carry their
 * order and are found by binary search.
 */
#include "engine/ComponentLists.h"

#include <algorithm>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Physics.h"
#include "engine/UI.h"

// Pairs compare by object serial first, then attach order: {3, 9} comes before {7, 2}, so a
// component added late to an old object still precedes those of newer objects.
ComponentLists::Order ComponentLists::OrderOf(const Component* c) {
    return {c->gameObject()->Serial(), c->attachOrder_};
}

void ComponentLists::Attached(Component* c) {
    // Numbered before anything else, because OrderOf below already reads it.
    c->attachOrder_ = nextAttach_++;
    // A class known to keep the default Update never joins the update list.
    if (!c->keepsDefaultUpdate_) {
        const auto& items = updaters_.Items();
        // Appending to object 3 when the last entry belongs to object 7 breaks the order; the flag
        // leaves the sorting to the next Tidy instead of moving entries now.
        if (!items.empty() && items.back() && OrderOf(items.back()) > OrderOf(c)) updatersUnsorted_ = true;
        c->updateSlot_ = updaters_.Add(c);
    }
    // The kind is known from the class (no type lookup), once here, never per frame.
    switch (c->kind()) {
        case Component::Kind::kSprite:
            // Its sorting order is usually set after this: it joins its group when drawn.
            c->listKind_ = kNewSprite;
            c->kindSlot_ = newSprites_.Add(static_cast<SpriteRenderer*>(c));
            break;
        case Component::Kind::kCanvas:
            c->listKind_ = kCanvas;
            c->kindSlot_ = canvases_.Add(static_cast<Canvas*>(c));
            break;
        case Component::Kind::kCollider:
            c->listKind_ = kCollider;
            c->kindSlot_ = colliders_.Add(static_cast<Collider2D*>(c));
            break;
        default:
            break;
    }
}

// Also fine for a component in no list: its slots are UINT32_MAX, which Clear ignores as out of
// range. The object must still be attached, since Unqueue works out the order from it.
void ComponentLists::Forget(Component* c) {
    DropUpdater(c);
    Unqueue(c);
    switch (c->listKind_) {
        case kNewSprite:
        case kSprite:
            ForgetSprite(c);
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
    const Order order = OrderOf(c);
    // Components are mostly queued in creation order: at the end.
    if (startQueue_.empty() || startQueue_.back().order < order) {
        startQueue_.push_back({order, c});
        return;
    }
    // The search reads the order stored in each entry, not the component, so entries whose
    // component has left can stay in place as null.
    auto at = std::upper_bound(startQueue_.begin(), startQueue_.end(), order,
                               [](const Order& o, const Waiting& w) { return o < w.order; });
    startQueue_.insert(at, {order, c});
}

void ComponentLists::UnqueueAt(size_t i) {
    Waiting& w = startQueue_[i];
    if (!w.component) return;
    w.component->startQueued_ = false;
    // The entry is blanked rather than erased, so indexes held by a round walking the queue stay
    // valid.
    w.component = nullptr;
    ++startGaps_;
}

void ComponentLists::Unqueue(Component* c) {
    if (!c->startQueued_) return;
    // Entries keep their order when they leave, so the list stays sorted for the search.
    const Order order = OrderOf(c);
    auto it = std::lower_bound(startQueue_.begin(), startQueue_.end(), order,
                               [](const Waiting& w, const Order& o) { return w.order < o; });
    if (it != startQueue_.end() && it->component == c) UnqueueAt(size_t(it - startQueue_.begin()));
    // Gaps close only when no round is walking the queue and they make up a quarter of it: 2 gaps
    // in 8 entries are enough, 1 in 8 is not.
    if (startRounds_ == 0 && startGaps_ * 4 >= startQueue_.size()) {
        std::erase_if(startQueue_, [](const Waiting& w) { return !w.component; });
        startGaps_ = 0;
    }
}

ComponentLists::StartRound::~StartRound() {
    // Rounds can be nested; only the end of the outermost one may shift entries.
    if (--lists.startRounds_ > 0 || lists.startGaps_ == 0) return;
    std::erase_if(lists.startQueue_, [](const Waiting& w) { return !w.component; });
    lists.startGaps_ = 0;
}

// A body joins and leaves its list through AddBody and RemoveBody rather than on attaching.
// listKind_ makes repeated calls harmless.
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
    // Closing gaps moves entries, which would make a running pass skip or repeat some.
    if (passes_ > 0) return;
    auto kindMoved = [](Component* c, uint32_t slot) { c->kindSlot_ = slot; };
    for (SpriteGroup& g : spriteGroups_)
        if (g.gaps * 4 >= g.sprites.size()) CompactGroup(g);
    canvases_.Tidy(kindMoved);
    colliders_.Tidy(kindMoved);
    bodies_.Tidy(kindMoved);
    auto updateMoved = [](Component* c, uint32_t slot) { c->updateSlot_ = slot; };
    // Compact must come before KeepSorted whatever the number of gaps, because the comparison
    // calls OrderOf on every entry and cannot take a null.
    if (updatersUnsorted_) {
        // A component attached to an older object: back into creation order.
        updaters_.Compact(updateMoved);
        updaters_.KeepSorted([](const Component* a, const Component* b) { return OrderOf(a) < OrderOf(b); },
                             updateMoved);
        updatersUnsorted_ = false;
    } else {
        updaters_.Tidy(updateMoved);
    }
}

void ComponentLists::ForgetSprite(Component* c) {
    if (c->listKind_ == kNewSprite) {
        newSprites_.Clear(c->kindSlot_);
        return;
    }
    // Looked up by kindGroup_, the order it was filed under, as sortingOrder may have changed
    // since and would lead to the wrong group.
    SpriteGroup& g = GroupOf(c->kindGroup_);
    if (c->kindSlot_ < g.sprites.size() && g.sprites[c->kindSlot_]) {
        g.sprites[c->kindSlot_] = nullptr;
        ++g.gaps;
    }
}

// Finds the group or inserts an empty one in ascending order: with groups 0 and 5, asking for 3
// puts a new one between them. An insertion can move the other groups in memory, so references to
// them must not be kept across a call.
ComponentLists::SpriteGroup& ComponentLists::GroupOf(int sortingOrder) {
    auto it = std::lower_bound(spriteGroups_.begin(), spriteGroups_.end(), sortingOrder,
                               [](const SpriteGroup& g, int order) { return g.sortingOrder < order; });
    if (it == spriteGroups_.end() || it->sortingOrder != sortingOrder) {
        it = spriteGroups_.insert(it, SpriteGroup{});
        it->sortingOrder = sortingOrder;
    }
    return *it;
}

void ComponentLists::CompactGroup(SpriteGroup& g) {
    if (g.gaps == 0) return;
    std::erase(g.sprites, nullptr);
    g.gaps = 0;
    // Slots shift down with the entries: for A, gap, B, the picture B goes from slot 2 to slot 1.
    for (size_t i = 0; i < g.sprites.size(); ++i) g.sprites[i]->kindSlot_ = uint32_t(i);
}

void ComponentLists::PlaceSprite(SpriteRenderer* s) {
    SpriteGroup& g = GroupOf(s->sortingOrder);
    s->listKind_ = kSprite;
    s->kindGroup_ = s->sortingOrder;
    const Order order = OrderOf(s);
    // newest outlives the picture that set it, so the test works even if the group's last entry is
    // null. It starts at {0, 0} and attach orders start at 1, so the first picture always takes
    // this path.
    if (order > g.newest) {  // the usual case: the newest picture of its order
        g.newest = order;
        s->kindSlot_ = uint32_t(g.sprites.size());
        g.sprites.push_back(s);
        return;
    }
    // A picture of an older object (or one moved here): into its place by creation order.
    CompactGroup(g);
    auto at = std::upper_bound(g.sprites.begin(), g.sprites.end(), order,
                               [](const Order& o, const SpriteRenderer* x) { return o < OrderOf(x); });
    at = g.sprites.insert(at, s);
    // Everything from the insertion point on has moved up by one, so those slots are written
    // again.
    for (auto it = at; it != g.sprites.end(); ++it) (*it)->kindSlot_ = uint32_t(it - g.sprites.begin());
}

void ComponentLists::PlaceNewSprites() {
    if (newSprites_.Items().empty()) return;
    for (SpriteRenderer* s : newSprites_.Items())
        if (s) PlaceSprite(s);
    // Only the waiting list is emptied; PlaceSprite has already pointed each picture's listKind_
    // and kindSlot_ at its group.
    newSprites_.Reset();
}

// Changed pictures are collected first and placed after the loops, because PlaceSprite may insert
// a group into the very vector being walked. A picture going from order 0 to 5 leaves a gap in
// group 0 and is then filed in group 5 by its creation order.
void ComponentLists::RegroupSprites() {
    std::vector<SpriteRenderer*> moved;
    for (SpriteGroup& g : spriteGroups_)
        for (SpriteRenderer*& s : g.sprites)
            if (s && s->sortingOrder != g.sortingOrder) {
                moved.push_back(s);
                s = nullptr;
                ++g.gaps;
            }
    // Oldest first, so each lands at its group's end unless older ones sit there.
    std::sort(moved.begin(), moved.end(),
              [](const SpriteRenderer* a, const SpriteRenderer* b) { return OrderOf(a) < OrderOf(b); });
    for (SpriteRenderer* s : moved) PlaceSprite(s);
}
