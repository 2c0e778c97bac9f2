#pragma once
// The world's components sorted by what a frame does with them, so a frame visits only the
// components doing the work: the ones with an Update, the ones waiting for their Start,
// the bodies, and the pictures, canvases and hit areas a draw or a press looks at.
//
// Removing a component from a list clears its slot at once; the lists close the gaps when
// they are tidied (before a pass over them) once a quarter of a list is gaps, so a removal
// costs the same with ten or ten thousand components and a pass skips few empty slots.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class Component;
class Body;
class Canvas;
class Collider2D;
class SpriteRenderer;

/// A list whose entries can be cleared in constant time; gaps close on Tidy.
template <class T>
class SlotList {
public:
    uint32_t Add(T* item) {
        items_.push_back(item);
        return uint32_t(items_.size() - 1);
    }
    void Clear(uint32_t slot) {
        if (slot < items_.size() && items_[slot]) {
            items_[slot] = nullptr;
            ++gaps_;
        }
    }
    /// Drops the gaps once they are a quarter of the list (see Compact).
    template <class F>
    void Tidy(F&& moved) {
        if (gaps_ * 4 >= items_.size()) Compact(moved);
    }
    /// Drops the gaps, keeping the order; `moved(item, newSlot)` learns every new place.
    template <class F>
    void Compact(F&& moved) {
        if (gaps_ == 0) return;
        size_t out = 0;
        for (T* item : items_)
            if (item) {
                items_[out] = item;
                moved(item, uint32_t(out));
                ++out;
            }
        items_.resize(out);
        gaps_ = 0;
    }
    /// Puts the entries back in `before` order. Entries are mostly in order already (new
    /// ones sit at the end): only the part after the ordered run is sorted, then merged in.
    /// Call after Compact (no gaps).
    template <class Less, class F>
    void KeepSorted(Less before, F&& moved) {
        auto tail = std::is_sorted_until(items_.begin(), items_.end(), before);
        if (tail == items_.end()) return;
        std::sort(tail, items_.end(), before);
        std::inplace_merge(items_.begin(), tail, items_.end(), before);
        for (size_t i = 0; i < items_.size(); ++i) moved(items_[i], uint32_t(i));
    }
    bool HasGaps() const { return gaps_ > 0; }
    /// Entries in order; cleared ones are null.
    const std::vector<T*>& Items() const { return items_; }
    std::vector<T*>& MutableItems() { return items_; }
    void Reset() {
        items_.clear();
        gaps_ = 0;
    }

private:
    std::vector<T*> items_;
    size_t gaps_ = 0;
};

class ComponentLists {
public:
    /// Where the world's creation order puts a component: its object's serial, then the
    /// order components were attached.
    using Order = std::pair<uint64_t, uint64_t>;
    static Order OrderOf(const Component* c);

    /// A component was attached to an object.
    void Attached(Component* c);
    /// The component or its object is removed: it leaves every list.
    void Forget(Component* c);
    /// The component has run Awake: it waits for its Start.
    void QueueStart(Component* c);
    /// The components waiting for their Start in creation order, null where one left the
    /// queue. One that is queued while a round walks the list lands after the entry being
    /// started if it comes later in creation order, else before it (for the next round).
    struct Waiting {
        Order order;
        Component* component;
    };
    const std::vector<Waiting>& StartQueue() const { return startQueue_; }
    /// Takes the entry at `i` out of the queue.
    void UnqueueAt(size_t i);
    void Unqueue(Component* c);
    /// Held while a round of starts walks the queue: it closes its gaps when the last ends.
    struct StartRound {
        explicit StartRound(ComponentLists& l) : lists(l) { ++lists.startRounds_; }
        ~StartRound();
        StartRound(const StartRound&) = delete;
        StartRound& operator=(const StartRound&) = delete;
        ComponentLists& lists;
    };

    void AddBody(Body* b);
    void RemoveBody(Body* b);

    /// Closes the gaps left by removals; ordered lists are re-sorted if an attach broke
    /// their order. Does nothing while a pass runs over the lists.
    void Tidy();
    /// Held while a pass walks a list: gaps stay where they are until it ends.
    struct Pass {
        explicit Pass(ComponentLists& l) : lists(l) { ++lists.passes_; }
        ~Pass() { --lists.passes_; }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        ComponentLists& lists;
    };

    /// Components that may have an Update, in creation order.
    const std::vector<Component*>& Updaters() const { return updaters_.Items(); }
    /// The component keeps the default (empty) Update: it is not called again.
    void DropUpdater(Component* c);
    const std::vector<Body*>& Bodies() const { return bodies_.Items(); }
    /// The world's pictures in groups of one sorting order, lowest first; a group holds its
    /// pictures in creation order, null where one was removed. Drawing walks them as they
    /// are: a new picture joins its group when the next drawing starts (PlaceNewSprites),
    /// and one whose sorting order changed since is noticed there (RegroupSprites).
    struct SpriteGroup {
        int sortingOrder = 0;
        std::vector<SpriteRenderer*> sprites;
        size_t gaps = 0;
        Order newest{0, 0};  // of the newest picture put in (still there or not)
    };
    const std::vector<SpriteGroup>& SpriteGroups() const { return spriteGroups_; }
    /// Puts the pictures attached since the last call into the groups of their sorting orders.
    void PlaceNewSprites();
    /// Moves every picture whose sorting order changed to the group of its new one.
    void RegroupSprites();
    const std::vector<Canvas*>& Canvases() const { return canvases_.Items(); }
    const std::vector<Collider2D*>& Colliders() const { return colliders_.Items(); }

private:
    enum Kind : uint8_t { kNone, kNewSprite, kSprite, kCanvas, kCollider, kBody };
    SlotList<Component> updaters_;
    bool updatersUnsorted_ = false;
    SlotList<Body> bodies_;
    SpriteGroup& GroupOf(int sortingOrder);
    void PlaceSprite(SpriteRenderer* s);
    static void CompactGroup(SpriteGroup& g);
    void ForgetSprite(Component* c);
    std::vector<SpriteGroup> spriteGroups_;  // by sorting order
    SlotList<SpriteRenderer> newSprites_;
    SlotList<Canvas> canvases_;
    SlotList<Collider2D> colliders_;
    std::vector<Waiting> startQueue_;  // by creation order
    size_t startGaps_ = 0;
    int startRounds_ = 0;
    uint64_t nextAttach_ = 1;
    int passes_ = 0;
};
