#include "backends/sdl/FrameDamage.h"

#include <algorithm>
#include <cmath>

#include "backends/sdl/DrawListRenderer.h"

namespace {
bool SameClip(const ClipRect& a, const ClipRect& b) {
    if (a.enabled != b.enabled) return false;
    return !a.enabled || (a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h);
}

bool Empty(const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
}

long long Area(const SDL_Rect& r) { return (long long)r.w * r.h; }

// Two rectangles are drawn as one when that draws hardly more pixels than the two
// apart (they overlap or touch, or nearly).
constexpr long long kMergeSlack = 48 * 48;

bool WorthMerging(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return Area(u) <= Area(a) + Area(b) + kMergeSlack;
}

long long MergeCost(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return Area(u) - Area(a) - Area(b);
}
}  // namespace

namespace {
// The output pixels an unchanged command paints over completely, w == 0 when none: an
// upright, untinted-alpha picture drawn whole, the middle that its texture has opaque,
// a pixel in from where filtering could blend an edge texel in.
SDL_Rect OpaqueBounds(const DrawCommand& cmd, const Letterbox& box, const SDL_Rect& area, const PictureCore& core) {
    if (cmd.kind != DrawCommand::Kind::Sprite || cmd.rotation != 0 || cmd.color.a < 1.0f || cmd.fillAmount < 1.0f ||
        cmd.w == 0 || cmd.h == 0)
        return {0, 0, 0, 0};
    const SDL_FPoint share = core(cmd.sprite.str());
    if (share.x <= 0 || share.y <= 0) return {0, 0, 0, 0};
    const float s = box.Scale();
    const float halfW = std::abs(cmd.w) * s * 0.5f * share.x, halfH = std::abs(cmd.h) * s * 0.5f * share.y;
    const Vec2 c = box.CanvasToOutput({cmd.cx, cmd.cy});
    const int x0 = int(std::ceil(c.x - halfW)) + 1, y0 = int(std::ceil(c.y - halfH)) + 1;
    const int x1 = int(std::floor(c.x + halfW)) - 1, y1 = int(std::floor(c.y + halfH)) - 1;
    SDL_Rect r{x0, y0, x1 - x0, y1 - y0}, out{0, 0, 0, 0};
    if (Empty(r)) return out;
    // Drawn only inside its clip: only there does it hide anything.
    SDL_Rect drawn = CommandBounds(cmd, box, area);
    if (!SDL_IntersectRect(&r, &drawn, &out)) return {0, 0, 0, 0};
    if (cmd.clip.enabled) {
        const SDL_Rect clipped = out;
        SDL_Rect clip{int(std::ceil(box.X() + cmd.clip.x * s)), int(std::ceil(box.Y() + cmd.clip.y * s)), 0, 0};
        clip.w = int(std::floor(box.X() + (cmd.clip.x + cmd.clip.w) * s)) - clip.x;
        clip.h = int(std::floor(box.Y() + (cmd.clip.y + cmd.clip.h) * s)) - clip.y;
        if (!SDL_IntersectRect(&clipped, &clip, &out)) return {0, 0, 0, 0};
    }
    return out;
}

// `r` less `hole`: up to four bands around it.
void Subtract(const SDL_Rect& r, const SDL_Rect& hole, std::vector<SDL_Rect>& out) {
    SDL_Rect in;
    if (!SDL_IntersectRect(&r, &hole, &in)) {
        out.push_back(r);
        return;
    }
    if (in.y > r.y) out.push_back({r.x, r.y, r.w, in.y - r.y});
    if (in.y + in.h < r.y + r.h) out.push_back({r.x, in.y + in.h, r.w, r.y + r.h - in.y - in.h});
    if (in.x > r.x) out.push_back({r.x, in.y, in.x - r.x, in.h});
    if (in.x + in.w < r.x + r.w) out.push_back({in.x + in.w, in.y, r.x + r.w - in.x - in.w, in.h});
}
}  // namespace

void FrameDamage::FindCovers(const DrawList& list, const Letterbox& box, const SDL_Rect& area, size_t common) {
    covers_.clear();
    if (!core_) return;
    for (size_t i = 0; i < common; ++i) {
        if (!SameCommand(list.commands[i], last_.commands[i])) continue;
        SDL_Rect r = OpaqueBounds(list.commands[i], box, area, core_);
        if (Empty(r)) continue;
        covers_.push_back({i, r});
        if (covers_.size() <= kMaxCovers) continue;
        // The largest hide the most.
        auto smallest = std::min_element(covers_.begin(), covers_.end(),
                                         [](const Cover& a, const Cover& b) { return Area(a.rect) < Area(b.rect); });
        covers_.erase(smallest);
    }
}

void FrameDamage::AddUncovered(const SDL_Rect& r, size_t index) {
    if (Empty(r)) return;
    pieces_.assign(1, r);
    for (const Cover& cover : covers_) {
        if (cover.index <= index) continue;
        next_.clear();
        for (const SDL_Rect& piece : pieces_) Subtract(piece, cover.rect, next_);
        pieces_.swap(next_);
    }
    for (const SDL_Rect& piece : pieces_) Add(piece);
}

void FrameDamage::Add(const SDL_Rect& rect) {
    if (Empty(rect)) return;
    SDL_Rect r = rect;
    for (size_t i = 0; i < parts_.size();) {
        if (!WorthMerging(parts_[i], r)) {
            ++i;
            continue;
        }
        SDL_UnionRect(&parts_[i], &r, &r);
        parts_.erase(parts_.begin() + long(i));
        i = 0;  // the larger rectangle may now be worth merging with an earlier one
    }
    parts_.push_back(r);
    if (parts_.size() <= kMaxParts) return;
    // Too many: the two that cost the fewest extra pixels together become one.
    size_t bestA = 0, bestB = 1;
    long long best = MergeCost(parts_[0], parts_[1]);
    for (size_t a = 0; a < parts_.size(); ++a)
        for (size_t b = a + 1; b < parts_.size(); ++b)
            if (long long cost = MergeCost(parts_[a], parts_[b]); cost < best) {
                best = cost;
                bestA = a;
                bestB = b;
            }
    SDL_Rect merged;
    SDL_UnionRect(&parts_[bestA], &parts_[bestB], &merged);
    parts_.erase(parts_.begin() + long(bestB));
    parts_[bestA] = merged;
}

SDL_Rect PlayArea(const Letterbox& box) {
    int x0 = int(std::lround(box.X())), y0 = int(std::lround(box.Y()));
    int x1 = int(std::lround(box.X() + box.Width())), y1 = int(std::lround(box.Y() + box.Height()));
    return {x0, y0, x1 - x0, y1 - y0};
}

bool SameCommand(const DrawCommand& a, const DrawCommand& b) {
    if (a.kind != b.kind || a.cx != b.cx || a.cy != b.cy || a.w != b.w || a.h != b.h || a.rotation != b.rotation ||
        !(a.color == b.color) || !SameClip(a.clip, b.clip))
        return false;
    switch (a.kind) {
        case DrawCommand::Kind::Sprite:
            return a.sprite == b.sprite && a.fillAmount == b.fillAmount && a.flipX == b.flipX;
        case DrawCommand::Kind::Panel:
            return a.cornerRadius == b.cornerRadius && a.outline == b.outline && a.outlineWidth == b.outlineWidth;
        case DrawCommand::Kind::Text:
            return a.text == b.text && a.fontSize == b.fontSize && a.align == b.align && a.bold == b.bold &&
                   a.textOutline == b.textOutline;
    }
    return false;
}

SDL_Rect CommandBounds(const DrawCommand& cmd, const Letterbox& box, const SDL_Rect& area, const PictureReach* reach) {
    if (cmd.w == 0 || cmd.h == 0) return {0, 0, 0, 0};
    const float s = box.Scale();
    float halfW = std::abs(cmd.w) * s * 0.5f, halfH = std::abs(cmd.h) * s * 0.5f;
    if (cmd.kind == DrawCommand::Kind::Text) {
        // Text is fitted to the rectangle's width but may be taller than it, and its
        // outline and glyph overhangs reach a little further.
        float sizePx = float(std::clamp(int(std::lround(cmd.fontSize * s)), 1, 512));
        float outline = std::ceil(sizePx * DrawListRenderer::kTextOutlineRatio) + 1;
        halfW += sizePx * 0.25f + outline;
        halfH = std::max(halfH, sizePx * 0.75f) + outline;
    }
    if (cmd.rotation != 0) {
        float radius = std::hypot(halfW, halfH);
        if (cmd.kind == DrawCommand::Kind::Sprite && reach && *reach)
            radius = std::min(radius, (*reach)(cmd.sprite.str()) * std::max(halfW, halfH));
        halfW = halfH = radius;
    }
    // Linear filtering and anti-aliased edges touch the next pixel over.
    halfW += 2;
    halfH += 2;
    Vec2 c = box.CanvasToOutput({cmd.cx, cmd.cy});
    int x0 = int(std::floor(c.x - halfW)), y0 = int(std::floor(c.y - halfH));
    int x1 = int(std::ceil(c.x + halfW)), y1 = int(std::ceil(c.y + halfH));
    SDL_Rect r{x0, y0, x1 - x0, y1 - y0}, out{0, 0, 0, 0};
    SDL_Rect limit = area;
    if (cmd.clip.enabled) {
        // The same pixels as the drawing's clip (DrawListRenderer::ApplyClip).
        int cx0 = int(std::floor(box.X() + cmd.clip.x * s)), cy0 = int(std::floor(box.Y() + cmd.clip.y * s));
        int cx1 = int(std::ceil(box.X() + (cmd.clip.x + cmd.clip.w) * s));
        int cy1 = int(std::ceil(box.Y() + (cmd.clip.y + cmd.clip.h) * s));
        SDL_Rect clip{cx0, cy0, cx1 - cx0, cy1 - cy0};
        if (!SDL_IntersectRect(&clip, &area, &limit)) return {0, 0, 0, 0};
    }
    if (!SDL_IntersectRect(&r, &limit, &out)) return {0, 0, 0, 0};
    return out;
}

SDL_Rect FrameDamage::Update(const DrawList& list, int outputWidth, int outputHeight) {
    const bool same = valid_ && outputWidth == width_ && outputHeight == height_ && list.clearColor == last_.clearColor;
    SDL_Rect dirty{0, 0, outputWidth, outputHeight};
    parts_.clear();
    if (same) {
        const Letterbox box{float(outputWidth), float(outputHeight)};
        const SDL_Rect area = PlayArea(box);
        const auto& now = list.commands;
        const auto& before = last_.commands;
        const size_t common = std::min(now.size(), before.size());
        FindCovers(list, box, area, common);
        for (size_t i = 0; i < common; ++i) {
            if (SameCommand(now[i], before[i])) continue;
            AddUncovered(CommandBounds(now[i], box, area, &reach_), i);
            AddUncovered(CommandBounds(before[i], box, area, &reach_), i);
        }
        for (size_t i = common; i < now.size(); ++i) Add(CommandBounds(now[i], box, area, &reach_));
        for (size_t i = common; i < before.size(); ++i) Add(CommandBounds(before[i], box, area, &reach_));
        dirty = {0, 0, 0, 0};
        for (const SDL_Rect& r : parts_) dirty = Empty(dirty) ? r : Union(dirty, r);
    } else {
        parts_.push_back(dirty);
    }
    valid_ = true;
    width_ = outputWidth;
    height_ = outputHeight;
    last_.clearColor = list.clearColor;
    // The list's pictures and texts belong to the world's components, which change them or
    // go away before the next frame: the kept frame holds copies of its own (assigning
    // element by element reuses their storage).
    const size_t n = list.commands.size();
    last_.commands.assign(list.commands.begin(), list.commands.end());
    lastStrings_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        DrawCommand& kept = last_.commands[i];
        const bool text = kept.kind == DrawCommand::Kind::Text;
        lastStrings_[i] = text ? kept.text.str() : kept.sprite.str();
        if (text)
            kept.text = StringRef(lastStrings_[i]);
        else
            kept.sprite = StringRef(lastStrings_[i]);
    }
    return dirty;
}
