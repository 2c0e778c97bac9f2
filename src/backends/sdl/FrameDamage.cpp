#include "backends/sdl/FrameDamage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
// Pixels added around each wedge. The profile samples the picture as filtering does, so
// its marks already hold the texels a filtered pixel blends in; the pad is for the
// straight sides between band boundaries and pixel centres on a wedge's edge.
constexpr float kSweepPad = 0.75f;
// The most a picture may turn in one frame and still be drawn as wedges, and the widest
// a wedge may grow (edges too close together make one).
constexpr float kMaxSweepRadians = 10.0f * kPi / 180.0f;
constexpr float kMaxStripRadians = kPi / 3.0f;

bool OnlyTurned(const DrawCommand& now, const DrawCommand& before) {
    if (now.kind != DrawCommand::Kind::Sprite || now.rotation == before.rotation) return false;
    DrawCommand turned = before;
    turned.rotation = now.rotation;
    return SameCommand(now, turned);
}

// Boundaries next to bands where nothing changes take their neighbour's angles.
void FillGaps(std::vector<float>& left, std::vector<float>& right) {
    const size_t n = left.size();
    for (size_t pass = 0; pass < 2; ++pass)
        for (size_t i = 1; i < n; ++i) {
            const size_t m = pass == 0 ? i : n - 1 - i, from = pass == 0 ? m - 1 : m + 1;
            if (left[m] > right[m] && left[from] <= right[from]) {
                left[m] = left[from];
                right[m] = right[from];
            }
        }
}
}  // namespace

bool FrameDamage::Covered(SDL_FPoint p, size_t index) const {
    for (const Cover& cover : covers_) {
        const SDL_Rect& r = cover.rect;
        if (cover.index > index && p.x >= float(r.x) && p.y >= float(r.y) && p.x <= float(r.x + r.w) &&
            p.y <= float(r.y + r.h))
            return true;
    }
    return false;
}

bool FrameDamage::BuildStrips(const TurnProfile& profile, float half, float lo, float hi) {
    strips_.clear();
    const size_t bands = profile.radii.size() - 1;
    const float bin = 2 * kPi / float(profile.bins);
    for (const TurnProfile::Channel& channel : profile.channels) {
        Strip strip{std::vector<float>(bands + 1, 1e9f), std::vector<float>(bands + 1, -1e9f)};
        bool any = false;
        for (size_t b = 0; b < bands && b < channel.bands.size(); ++b) {
            const TurnProfile::Band& band = channel.bands[b];
            if (band.first > band.last) continue;
            any = true;
            const float pad = std::asin(std::min(1.0f, kSweepPad / std::max(1.0f, profile.radii[b] * half)));
            const float from = float(band.first) * bin + lo - pad, to = float(band.last + 1) * bin + hi + pad;
            for (size_t m = b; m <= b + 1; ++m) {
                strip.left[m] = std::min(strip.left[m], from);
                strip.right[m] = std::max(strip.right[m], to);
            }
        }
        if (!any) continue;
        FillGaps(strip.left, strip.right);
        strips_.push_back(std::move(strip));
    }
    return MergeStrips(profile, half);
}

bool FrameDamage::Apart(const std::vector<Strip>& strips, size_t i, const std::vector<float>& radii, size_t from) {
    // The last one's neighbour is the first, once round.
    const size_t j = (i + 1) % strips.size();
    const float turn = j == 0 ? 2 * kPi : 0;
    for (size_t m = from; m < radii.size(); ++m)
        if (strips[i].right[m] + 0.5f / std::max(1.0f, radii[m]) >= strips[j].left[m] + turn) return false;
    return true;
}

void FrameDamage::MergeNeighbours() {
    for (size_t i = 0; i < strips_.size() && strips_.size() > 1;) {
        if (Apart(strips_, i, stripRadii_, 0)) {
            ++i;
            continue;
        }
        const size_t j = (i + 1) % strips_.size();
        const float turn = j == 0 ? 2 * kPi : 0;
        for (size_t m = 0; m < stripRadii_.size(); ++m) {
            strips_[i].left[m] = std::min(strips_[i].left[m], strips_[j].left[m] + turn);
            strips_[i].right[m] = std::max(strips_[i].right[m], strips_[j].right[m] + turn);
        }
        strips_.erase(strips_.begin() + long(j));
        i = 0;
    }
}

bool FrameDamage::MergeStrips(const TurnProfile& profile, float half) {
    // Neighbours must stay half a pixel apart, so no pixel is drawn twice: near the middle,
    // where the edges crowd, the inner boundaries are given up to the middle's square;
    // where that is not enough, neighbours become one.
    stripRadii_.clear();
    for (float r : profile.radii) stripRadii_.push_back(r * half);
    const size_t boundaries = stripRadii_.size();
    firstBoundary_ = 0;
    for (size_t i = 0; i < strips_.size() && strips_.size() > 1; ++i)
        while (firstBoundary_ < boundaries && !Apart(strips_, i, stripRadii_, firstBoundary_)) ++firstBoundary_;
    // The middle may take at most half the radius.
    if (firstBoundary_ + 1 >= boundaries || profile.radii[firstBoundary_] > 0.5f) {
        firstBoundary_ = 0;
        MergeNeighbours();
    }
    for (const Strip& strip : strips_)
        for (size_t m = firstBoundary_; m < boundaries; ++m)
            if (strip.right[m] - strip.left[m] > kMaxStripRadians) return false;
    return !strips_.empty();
}

void FrameDamage::CoarsenBy(size_t step) {
    const size_t boundaries = stripRadii_.size();
    std::vector<size_t>& at = coarseAt_;
    at.clear();
    for (size_t m = firstBoundary_; m < boundaries; m += step) at.push_back(m);
    if (at.back() != boundaries - 1) at.push_back(boundaries - 1);
    coarseRadii_.clear();
    for (size_t m : at) coarseRadii_.push_back(stripRadii_[m]);
    coarse_.assign(strips_.size(), Strip{});
    for (size_t i = 0; i < strips_.size(); ++i)
        for (size_t g = 0; g < at.size(); ++g) {
            // A boundary takes the widest angles of the bands on both sides.
            const auto from = long(at[g == 0 ? 0 : g - 1]), to = long(at[std::min(g + 1, at.size() - 1)]) + 1;
            coarse_[i].left.push_back(*std::min_element(strips_[i].left.begin() + from, strips_[i].left.begin() + to));
            coarse_[i].right.push_back(
                *std::max_element(strips_[i].right.begin() + from, strips_[i].right.begin() + to));
        }
}

void FrameDamage::Coarsen() {
    // Fewer, longer quads cost fewer triangles to draw; each takes the widest angles of
    // the bands it spans, and neighbours must still stay apart.
    for (size_t step : {size_t(4), size_t(2), size_t(1)}) {
        CoarsenBy(step);
        bool apart = true;
        for (size_t i = 0; i < coarse_.size() && coarse_.size() > 1 && apart; ++i)
            apart = Apart(coarse_, i, coarseRadii_, 0);
        if (apart) return;
    }
}

namespace {
SDL_Rect QuadBounds(const SDL_FPoint (&quad)[4]) {
    const int x0 = int(std::floor(std::min({quad[0].x, quad[1].x, quad[2].x, quad[3].x}))) - 1;
    const int y0 = int(std::floor(std::min({quad[0].y, quad[1].y, quad[2].y, quad[3].y}))) - 1;
    const int x1 = int(std::ceil(std::max({quad[0].x, quad[1].x, quad[2].x, quad[3].x}))) + 1;
    const int y1 = int(std::ceil(std::max({quad[0].y, quad[1].y, quad[2].y, quad[3].y}))) + 1;
    return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

SDL_Rect FrameDamage::AddQuads(Vec2 c, size_t index) {
    auto at = [&](float angle, float radius) {
        return SDL_FPoint{c.x + radius * std::cos(angle), c.y + radius * std::sin(angle)};
    };
    SDL_Rect bounds{0, 0, 0, 0};
    const size_t last = coarseRadii_.size() - 1;
    for (const Strip& strip : coarse_) {
        for (size_t m = 0; m < last; ++m) {
            float r0 = coarseRadii_[m], r1 = coarseRadii_[m + 1];
            // The outer ends reach round the arc between their corners.
            if (m + 1 == last) r1 = (r1 + kSweepPad) / std::cos((strip.right[last] - strip.left[last]) * 0.5f);
            const SDL_FPoint quad[4] = {at(strip.left[m], r0), at(strip.right[m], r0), at(strip.right[m + 1], r1),
                                        at(strip.left[m + 1], r1)};
            if (Covered(quad[0], index) && Covered(quad[1], index) && Covered(quad[2], index) &&
                Covered(quad[3], index))
                continue;
            const SDL_Rect qb = QuadBounds(quad);
            if (Blocked(qb)) {
                // Texts and panels are not drawn in wedges: here the wedge's bounds are a part.
                AddUncovered(qb, index);
                continue;
            }
            sweeps_.insert(sweeps_.end(), {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]});
            bounds = Empty(bounds) ? qb : Union(bounds, qb);
        }
    }
    return bounds;
}

bool FrameDamage::AddSweep(const DrawCommand& now, float before, size_t index, const Letterbox& box,
                           const SDL_Rect& area) {
    if (!turns_ || now.flipX || now.fillAmount < 1 || std::abs(now.w) != std::abs(now.h)) return false;
    const float half = std::abs(now.w) * box.Scale() * 0.5f;
    const TurnProfile* profile = turns_(now.sprite.str(), half * 2);
    if (!profile || !profile->Usable()) return false;
    // On screen (y down) a picture's texel at angle a shows at a - rotation.
    const float a0 = -before * kPi / 180.0f, a1 = -now.rotation * kPi / 180.0f;
    if (std::abs(a1 - a0) > kMaxSweepRadians) return false;
    if (!BuildStrips(*profile, half, std::min(a0, a1), std::max(a0, a1))) return false;

    const Vec2 c = box.CanvasToOutput({now.cx, now.cy});
    Coarsen();
    SDL_Rect bounds = AddQuads(c, index), in{0, 0, 0, 0};
    if (SDL_IntersectRect(&bounds, &area, &in)) sweepBounds_ = Empty(sweepBounds_) ? in : Union(sweepBounds_, in);
    // Inside the first boundary the edges meet: all of it counts.
    const float r = profile->radii[firstBoundary_] * half + kSweepPad + 1;
    const int mx0 = int(std::floor(c.x - r)), my0 = int(std::floor(c.y - r));
    AddUncovered({mx0, my0, int(std::ceil(c.x + r)) - mx0, int(std::ceil(c.y + r)) - my0}, index);
    return true;
}

void FrameDamage::FindBlockers(const DrawList& list, const Letterbox& box, const SDL_Rect& area) {
    blockers_.clear();
    if (!turns_) return;
    for (const DrawCommand& cmd : list.commands)
        if (cmd.kind != DrawCommand::Kind::Sprite) {
            const SDL_Rect b = CommandBounds(cmd, box, area, &reach_);
            if (!Empty(b)) blockers_.push_back(b);
        }
}

bool FrameDamage::Blocked(const SDL_Rect& quad) const {
    for (const SDL_Rect& b : blockers_)
        if (SDL_HasIntersection(&b, &quad)) return true;
    return false;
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

void FrameDamage::AddChanged(const std::vector<DrawCommand>& now, const std::vector<DrawCommand>& before, size_t common,
                             const Letterbox& box, const SDL_Rect& area) {
    for (size_t i = 0; i < common; ++i) {
        if (SameCommand(now[i], before[i])) continue;
        if (OnlyTurned(now[i], before[i]) && AddSweep(now[i], before[i].rotation, i, box, area)) continue;
        AddUncovered(CommandBounds(now[i], box, area, &reach_), i);
        AddUncovered(CommandBounds(before[i], box, area, &reach_), i);
    }
}

SDL_Rect FrameDamage::Update(const DrawList& list, int outputWidth, int outputHeight) {
    const bool same = valid_ && outputWidth == width_ && outputHeight == height_ && list.clearColor == last_.clearColor;
    SDL_Rect dirty{0, 0, outputWidth, outputHeight};
    parts_.clear();
    sweeps_.clear();
    sweepBounds_ = {0, 0, 0, 0};
    if (same) {
        const Letterbox box{float(outputWidth), float(outputHeight)};
        const SDL_Rect area = PlayArea(box);
        const auto& now = list.commands;
        const auto& before = last_.commands;
        const size_t common = std::min(now.size(), before.size());
        FindCovers(list, box, area, common);
        FindBlockers(list, box, area);
        AddChanged(now, before, common, box, area);
        for (size_t i = common; i < now.size(); ++i) Add(CommandBounds(now[i], box, area, &reach_));
        for (size_t i = common; i < before.size(); ++i) Add(CommandBounds(before[i], box, area, &reach_));
        dirty = sweepBounds_;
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
