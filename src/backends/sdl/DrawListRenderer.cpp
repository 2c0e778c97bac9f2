#include "backends/sdl/DrawListRenderer.h"

#include "backends/sdl/TextureFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
Uint8 Channel(float v) { return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

SDL_Color ToSdl(const Color& c, float alphaScale = 1.0f) {
    return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a * alphaScale)};
}

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// The engine turns counter-clockwise on screen (y down), so a positive angle moves
// the local +x axis towards screen up.
struct Rotation {
    float cos = 1, sin = 0;
    explicit Rotation(float degrees) {
        if (degrees != 0) {
            float rad = degrees * std::numbers::pi_v<float> / 180.0f;
            cos = std::cos(rad);
            sin = std::sin(rad);
        }
    }
    SDL_FPoint Apply(Vec2 centre, float x, float y) const {
        return {centre.x + x * cos + y * sin, centre.y - x * sin + y * cos};
    }
};

void ApplyTint(SDL_Texture* texture, SDL_Color c) {
    SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(texture, c.a);
}
}  // namespace

DrawListRenderer::DrawListRenderer(SDL_Renderer* renderer, const std::string& assetsDir,
                                   const std::string& spriteCacheDir)
    : renderer_(renderer),
      sprites_(renderer, assetsDir + "/art", kSpriteCacheBytes, spriteCacheDir),
      texts_(renderer, {assetsDir + "/fonts"}, kTextCacheBytes) {
    // SDL's software renderer turns a picture by building a rotated copy of it on every
    // call; mapping the texture onto two triangles is several times cheaper there.
    SDL_RendererInfo info;
    useGeometryForTurns_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

void DrawListRenderer::StartFrame(int outputWidth, int outputHeight, bool exactSprites) {
    stats_ = {};
    sprites_.BeginFrame(!exactSprites);
    texts_.BeginFrame();
    box_ = Letterbox(float(outputWidth), float(outputHeight));
    area_ = PlayArea(box_);
    limit_ = area_;
}

void DrawListRenderer::Draw(const DrawList& list, int outputWidth, int outputHeight, bool exactSprites) {
    StartFrame(outputWidth, outputHeight, exactSprites);
    const int x0 = area_.x, y0 = area_.y, x1 = area_.x + area_.w, y1 = area_.y + area_.h;

    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_Color clear = ToSdl(list.clearColor);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawColor(renderer_, kBarColor.r, kBarColor.g, kBarColor.b, kBarColor.a);
    if (x0 > 0 && !themeAround_) {
        SDL_Rect bars[2] = {{0, 0, x0, outputHeight}, {x1, 0, outputWidth - x1, outputHeight}};
        SDL_RenderFillRects(renderer_, bars, 2);
    }
    if (y0 > 0 && !themeAround_) {
        SDL_Rect bars[2] = {{0, 0, outputWidth, y0}, {0, y1, outputWidth, outputHeight - y1}};
        SDL_RenderFillRects(renderer_, bars, 2);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    if (area_.w <= 0 || area_.h <= 0) return;
    DrawCommands(list, nullptr);
}

void DrawListRenderer::DrawPart(const DrawList& list, int outputWidth, int outputHeight, const SDL_Rect& only) {
    StartFrame(outputWidth, outputHeight, false);
    if (!SDL_IntersectRect(&only, &area_, &limit_)) return;
    SDL_RenderSetClipRect(renderer_, &limit_);
    SDL_Color clear = ToSdl(list.clearColor);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
    SDL_RenderFillRect(renderer_, &limit_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    DrawCommands(list, &limit_);
}

bool DrawListRenderer::OpaqueUnder(const DrawList& list) {
    // The first command drawn here: an upright opaque picture over all of it (the
    // background) leaves nothing of the clear colour to see.
    const PictureReach reach = Reach();
    for (const DrawCommand& cmd : list.commands) {
        if (cmd.w == 0 || cmd.h == 0) continue;
        const SDL_Rect bounds = CommandBounds(cmd, box_, area_, &reach);
        if (!SDL_HasIntersection(&bounds, &limit_)) continue;
        if (cmd.kind != DrawCommand::Kind::Sprite || cmd.rotation != 0 || cmd.color.a < 1 || cmd.fillAmount < 1 ||
            cmd.clip.enabled)
            return false;
        const SDL_FPoint core = sprites_.Core(cmd.sprite.str());
        if (core.x < 1 || core.y < 1) return false;
        const float s = box_.Scale();
        const Vec2 c = box_.CanvasToOutput({cmd.cx, cmd.cy});
        const float halfW = std::abs(cmd.w) * s * 0.5f, halfH = std::abs(cmd.h) * s * 0.5f;
        return c.x - halfW <= float(limit_.x) && c.y - halfH <= float(limit_.y) &&
               c.x + halfW >= float(limit_.x + limit_.w) && c.y + halfH >= float(limit_.y + limit_.h);
    }
    return false;
}

void DrawListRenderer::DrawSweeps(const DrawList& list, int outputWidth, int outputHeight,
                                  const std::vector<SDL_FPoint>& triangles, const SDL_Rect& bounds) {
    StartFrame(outputWidth, outputHeight, false);
    if (triangles.size() < 3 || !SDL_IntersectRect(&bounds, &area_, &limit_)) return;
    SDL_RenderSetClipRect(renderer_, &limit_);
    if (!OpaqueUnder(list)) {
        SDL_Color clear = ToSdl(list.clearColor);
        clear.a = 255;
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        BeginTriangles(clear);
        for (size_t i = 0; i + 2 < triangles.size(); i += 3)
            AddTriangle(AddVertex(triangles[i], clear), AddVertex(triangles[i + 1], clear),
                        AddVertex(triangles[i + 2], clear));
        FlushTriangles();
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
    region_ = &triangles;
    DrawCommands(list, &limit_);
    region_ = nullptr;
}

void DrawListRenderer::DrawCommands(const DrawList& list, const SDL_Rect* only) {
    const PictureReach reach = Reach();
    currentClip_ = limit_;
    SDL_RenderSetClipRect(renderer_, &currentClip_);
    for (const DrawCommand& cmd : list.commands) {
        if (cmd.w == 0 || cmd.h == 0) continue;
        // Outside the part being drawn a command changes no pixel of it.
        if (only) {
            SDL_Rect bounds = CommandBounds(cmd, box_, area_, &reach);
            if (!SDL_HasIntersection(&bounds, only)) continue;
        }
        if (!ApplyClip(cmd.clip)) {
            ++stats_.clipped;
            continue;
        }
        // Texts and panels never reach the wedges (FrameDamage leaves them out there).
        if (region_ && cmd.kind != DrawCommand::Kind::Sprite) continue;
        switch (cmd.kind) {
            case DrawCommand::Kind::Sprite:
                DrawSprite(cmd);
                break;
            case DrawCommand::Kind::Panel:
                DrawPanel(cmd);
                break;
            case DrawCommand::Kind::Text:
                DrawText(cmd);
                break;
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
}

bool DrawListRenderer::ApplyClip(const ClipRect& clip) {
    SDL_Rect want = limit_;
    if (clip.enabled) {
        float s = box_.Scale();
        int x0 = int(std::floor(box_.X() + clip.x * s)), y0 = int(std::floor(box_.Y() + clip.y * s));
        int x1 = int(std::ceil(box_.X() + (clip.x + clip.w) * s));
        int y1 = int(std::ceil(box_.Y() + (clip.y + clip.h) * s));
        SDL_Rect rect{x0, y0, x1 - x0, y1 - y0};
        if (!SDL_IntersectRect(&rect, &limit_, &want)) return false;
    }
    if (!SameRect(want, currentClip_)) {
        currentClip_ = want;
        SDL_RenderSetClipRect(renderer_, &currentClip_);
    }
    return true;
}

void DrawListRenderer::DrawSprite(const DrawCommand& cmd) {
    float fill = std::clamp(cmd.fillAmount, 0.0f, 1.0f);
    if (cmd.color.a <= 0 || fill <= 0) return;
    float s = box_.Scale();
    float w = std::abs(cmd.w) * s, h = std::abs(cmd.h) * s;
    Vec2 centre = box_.CanvasToOutput({cmd.cx, cmd.cy});
    SDL_Color tint = ToSdl(cmd.color);

    const SpriteTextureCache::Texture* tex = cmd.sprite.empty() ? nullptr : sprites_.Get(cmd.sprite, std::max(w, h));
    if (!tex && sprites_.Deferred()) {
        ++stats_.deferred;  // drawn from the next frame or so
        return;
    }
    if (!tex && region_) {
        ++stats_.deferred;  // a placeholder is not drawn in wedges: the frame is drawn whole next
        return;
    }
    if (!tex) {
        ++stats_.placeholders;
        SDL_Color magenta = kPlaceholderColor;
        magenta.a = tint.a;
        FillRounded(centre, w * 0.5f * fill, h * 0.5f, 0, cmd.rotation, -w * 0.5f * (1 - fill), magenta);
        return;
    }
    ++stats_.sprites;
    if (sprites_.StandIn()) ++stats_.standIns;
    ApplyTint(tex->texture, tint);
    const bool blend = !tex->opaque || tint.a < 255 || cmd.rotation != 0 || fill < 1;
    SDL_SetTextureBlendMode(tex->texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_FRect dst{centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
    SDL_Rect src{0, 0, tex->width, tex->height};
    if (fill < 1) {
        // Crop whole texels and size the destination to match, so the visible part is
        // not stretched.
        src.w = std::max(1, int(std::lround(tex->width * fill)));
        dst.w = w * float(src.w) / float(tex->width);
        // Mirrored, the left part on screen is the right part of the picture.
        if (cmd.flipX) src.x = tex->width - src.w;
    }
    // Drawn at its own size, a picture needs no filtering: texel for pixel is exact and
    // much cheaper for a software rasteriser than blending four texels per pixel.
    const bool oneToOne =
        cmd.rotation == 0 && std::abs(dst.w - float(src.w)) < 0.5f && std::abs(dst.h - float(src.h)) < 0.5f;
    SetTextureFilter(renderer_, tex->texture, oneToOne ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    if (oneToOne) {
        dst.x = std::round(dst.x);
        dst.y = std::round(dst.y);
        dst.w = float(src.w);
        dst.h = float(src.h);
    }
    if (region_) {
        DrawInRegion(*tex, src, dst, centre, cmd.rotation, cmd.flipX, tint);
        return;
    }
    if (cmd.rotation == 0 && !cmd.flipX) {
        SDL_RenderCopyF(renderer_, tex->texture, fill < 1 ? &src : nullptr, &dst);
        return;
    }
    if (useGeometryForTurns_) {
        DrawTurnedQuad(*tex, src, centre, w, h, dst.w, cmd.rotation, cmd.flipX, tint);
        return;
    }
    SDL_FPoint pivot{w * 0.5f, h * 0.5f};
    SDL_RenderCopyExF(renderer_, tex->texture, &src, &dst, -double(cmd.rotation), &pivot,
                      cmd.flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
}

void DrawListRenderer::DrawTurnedQuad(const SpriteTextureCache::Texture& tex, const SDL_Rect& src, Vec2 centre, float w,
                                      float h, float shownW, float rotation, bool flipX, SDL_Color tint) {
    // Texture corners of the shown part; mirrored pictures swap left and right.
    float u0 = float(src.x) / float(tex.width), u1 = float(src.x + src.w) / float(tex.width);
    if (flipX) std::swap(u0, u1);
    float left = -w * 0.5f, right = left + shownW, top = -h * 0.5f, bottom = h * 0.5f;
    Rotation rot(rotation);
    BeginTriangles(tint);
    int a = int(vertices_.size());
    vertices_.push_back({rot.Apply(centre, left, top), tint, {u0, 0}});
    vertices_.push_back({rot.Apply(centre, right, top), tint, {u1, 0}});
    vertices_.push_back({rot.Apply(centre, right, bottom), tint, {u1, 1}});
    vertices_.push_back({rot.Apply(centre, left, bottom), tint, {u0, 1}});
    AddTriangle(a, a + 1, a + 2);
    AddTriangle(a, a + 2, a + 3);
    SDL_RenderGeometry(renderer_, tex.texture, vertices_.data(), int(vertices_.size()), indices_.data(),
                       int(indices_.size()));
}

namespace {
// Where the edge between a and b crosses local x (axis 0) or y (axis 1) = `at`, worked
// out from the lesser end, so the two triangles sharing an edge get the same point.
ClipPoint Crossing(ClipPoint a, ClipPoint b, int axis, float at) {
    auto key = [](const ClipPoint& p) { return std::pair(p.screen.x, p.screen.y); };
    if (key(b) < key(a)) std::swap(a, b);
    const float da = axis == 0 ? a.local.x : a.local.y, db = axis == 0 ? b.local.x : b.local.y;
    const float t = (at - da) / (db - da);
    return {{a.screen.x + t * (b.screen.x - a.screen.x), a.screen.y + t * (b.screen.y - a.screen.y)},
            {a.local.x + t * (b.local.x - a.local.x), a.local.y + t * (b.local.y - a.local.y)}};
}

// Keeps the part of `poly` on one side of local x or y = `at` (`below`: the lesser side).
void ClipSide(std::vector<ClipPoint>& poly, std::vector<ClipPoint>& out, int axis, float at, bool below) {
    out.clear();
    auto inside = [&](const ClipPoint& p) {
        const float v = axis == 0 ? p.local.x : p.local.y;
        return below ? v <= at : v >= at;
    };
    for (size_t i = 0; i < poly.size(); ++i) {
        const ClipPoint& a = poly[i];
        const ClipPoint& b = poly[(i + 1) % poly.size()];
        const bool ia = inside(a), ib = inside(b);
        if (ia) out.push_back(a);
        if (ia != ib) out.push_back(Crossing(a, b, axis, at));
    }
    poly.swap(out);
}
}  // namespace

void DrawListRenderer::DrawInRegion(const SpriteTextureCache::Texture& tex, const SDL_Rect& src, const SDL_FRect& dst,
                                    Vec2 centre, float rotation, bool flipX, SDL_Color tint) {
    // The picture's own frame: (0, 0) to (dst.w, dst.h) across its quad before it turns
    // about its centre, as the renderer maps the texture.
    const Rotation rot(rotation);
    const float pivotX = rotation == 0 ? 0.0f : centre.x, pivotY = rotation == 0 ? 0.0f : centre.y;
    auto toLocal = [&](SDL_FPoint p) -> SDL_FPoint {
        if (rotation == 0) return {p.x - dst.x, p.y - dst.y};
        const float dx = p.x - pivotX, dy = p.y - pivotY;
        return {dx * rot.cos - dy * rot.sin + (centre.x - dst.x), dx * rot.sin + dy * rot.cos + (centre.y - dst.y)};
    };
    const float u0 = float(src.x) / float(tex.width), du = float(src.w) / float(tex.width) / dst.w;
    const float v0 = float(src.y) / float(tex.height), dv = float(src.h) / float(tex.height) / dst.h;
    const float uEnd = float(src.x + src.w) / float(tex.width);
    BeginTriangles(tint);
    std::vector<ClipPoint>& poly = clipPoly_;
    std::vector<ClipPoint>& spare = clipSpare_;
    const std::vector<SDL_FPoint>& tris = *region_;
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        poly.clear();
        int left = 0, right = 0, above = 0, below = 0;
        for (size_t k = 0; k < 3; ++k) {
            const ClipPoint p{tris[i + k], toLocal(tris[i + k])};
            left += p.local.x < 0;
            right += p.local.x > dst.w;
            above += p.local.y < 0;
            below += p.local.y > dst.h;
            poly.push_back(p);
        }
        if (left == 3 || right == 3 || above == 3 || below == 3) continue;  // wholly outside the picture
        if (left + right + above + below > 0) {
            ClipSide(poly, spare, 0, 0, false);
            ClipSide(poly, spare, 0, dst.w, true);
            ClipSide(poly, spare, 1, 0, false);
            ClipSide(poly, spare, 1, dst.h, true);
        }
        if (poly.size() < 3) continue;
        const int first = int(vertices_.size());
        for (const ClipPoint& p : poly) {
            // Corners on the picture's edge may come out a rounding step past it, which the
            // renderer refuses.
            const float u = std::clamp(flipX ? uEnd - p.local.x * du : u0 + p.local.x * du, 0.0f, 1.0f);
            vertices_.push_back({p.screen, tint, {u, std::clamp(v0 + p.local.y * dv, 0.0f, 1.0f)}});
        }
        for (int k = 1; k + 1 < int(poly.size()); ++k) AddTriangle(first, first + k, first + k + 1);
    }
    if (!indices_.empty()) {
        SDL_RenderGeometry(renderer_, tex.texture, vertices_.data(), int(vertices_.size()), indices_.data(),
                           int(indices_.size()));
    }
}

int DrawListRenderer::CornerSegments(float radiusPx) {
    if (radiusPx < 0.75f) return 0;
    return std::clamp(int(radiusPx / 3.0f) + 2, 2, 12);
}

void DrawListRenderer::BuildOutline(std::vector<SDL_FPoint>& out, float halfW, float halfH, float radius,
                                    int segments) const {
    out.clear();
    // Corner centres in drawing order (y down): top right, bottom right, bottom left, top left.
    const float cx[4] = {halfW - radius, halfW - radius, -halfW + radius, -halfW + radius};
    const float cy[4] = {-halfH + radius, halfH - radius, halfH - radius, -halfH + radius};
    const float pi = std::numbers::pi_v<float>;
    for (int corner = 0; corner < 4; ++corner) {
        float start = -pi / 2 + corner * pi / 2;
        if (segments == 0) {
            out.push_back({cx[corner] + radius * std::cos(start + pi / 4) * std::numbers::sqrt2_v<float>,
                           cy[corner] + radius * std::sin(start + pi / 4) * std::numbers::sqrt2_v<float>});
            continue;
        }
        for (int i = 0; i <= segments; ++i) {
            float a = start + (pi / 2) * float(i) / float(segments);
            out.push_back({cx[corner] + radius * std::cos(a), cy[corner] + radius * std::sin(a)});
        }
    }
}

void DrawListRenderer::BeginTriangles(SDL_Color color) {
    vertices_.clear();
    indices_.clear();
    // Index 0 is a point far off screen, used only by the spacer triangles below.
    vertices_.push_back({{-1.0e5f, -1.0e5f}, color, {0, 0}});
}

int DrawListRenderer::AddVertex(SDL_FPoint p, SDL_Color color) {
    vertices_.push_back({p, color, {0, 0}});
    return int(vertices_.size()) - 1;
}

void DrawListRenderer::AddTriangle(int a, int b, int c) {
    // SDL's software renderer takes two consecutive triangles that share an edge and
    // look like an axis-aligned rectangle for one, and fills an integer rect instead:
    // that misreads fans of turned squares and leaves one-pixel seams in outlines. An
    // empty triangle in between keeps neighbours apart; exact shared corners stay, so
    // the triangles still meet without cracks. Other renderers need no spacers (each costs
    // a triangle set-up in a software OpenGL).
    if (useGeometryForTurns_)
        indices_.insert(indices_.end(), {0, 0, 0, a, b, c});
    else
        indices_.insert(indices_.end(), {a, b, c});
}

void DrawListRenderer::FlushTriangles() {
    if (!indices_.empty())
        SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), int(vertices_.size()), indices_.data(),
                           int(indices_.size()));
}

void DrawListRenderer::FillRounded(Vec2 centre, float halfW, float halfH, float radius, float rotation, float shiftX,
                                   SDL_Color color) {
    if (halfW <= 0 || halfH <= 0 || color.a == 0) return;
    radius = std::clamp(radius, 0.0f, std::min(halfW, halfH));
    BuildOutline(outer_, halfW, halfH, radius, CornerSegments(radius));
    Rotation rot(rotation);
    BeginTriangles(color);
    int mid = AddVertex(rot.Apply(centre, shiftX, 0), color);
    int first = int(vertices_.size());
    for (const SDL_FPoint& p : outer_) AddVertex(rot.Apply(centre, p.x + shiftX, p.y), color);
    int n = int(outer_.size());
    for (int i = 0; i < n; ++i) AddTriangle(first + i, first + (i + 1) % n, mid);
    FlushTriangles();
}

void DrawListRenderer::FillRing(Vec2 centre, float halfW, float halfH, float radius, float width, float rotation,
                                SDL_Color color) {
    if (halfW <= 0 || halfH <= 0 || color.a == 0 || width <= 0) return;
    radius = std::clamp(radius, 0.0f, std::min(halfW, halfH));
    float innerHalfW = halfW - width, innerHalfH = halfH - width;
    if (innerHalfW <= 0 || innerHalfH <= 0) {
        FillRounded(centre, halfW, halfH, radius, rotation, 0, color);
        return;
    }
    // Same segment count inside and out so point i of one faces point i of the other.
    int segments = CornerSegments(radius);
    BuildOutline(outer_, halfW, halfH, radius, segments);
    BuildOutline(inner_, innerHalfW, innerHalfH, std::max(0.0f, radius - width), segments);
    Rotation rot(rotation);
    BeginTriangles(color);
    int first = int(vertices_.size());
    int n = int(outer_.size());
    for (int i = 0; i < n; ++i) {
        AddVertex(rot.Apply(centre, outer_[i].x, outer_[i].y), color);
        AddVertex(rot.Apply(centre, inner_[i].x, inner_[i].y), color);
    }
    for (int i = 0; i < n; ++i) {
        int o0 = first + 2 * i, i0 = o0 + 1;
        int o1 = first + 2 * ((i + 1) % n), i1 = o1 + 1;
        AddTriangle(o0, o1, i0);
        AddTriangle(i0, o1, i1);
    }
    FlushTriangles();
}

void DrawListRenderer::DrawPanel(const DrawCommand& cmd) {
    ++stats_.panels;
    float s = box_.Scale();
    float halfW = std::abs(cmd.w) * s * 0.5f, halfH = std::abs(cmd.h) * s * 0.5f;
    float radius = cmd.cornerRadius * s;
    Vec2 centre = box_.CanvasToOutput({cmd.cx, cmd.cy});
    FillRounded(centre, halfW, halfH, radius, cmd.rotation, 0, ToSdl(cmd.color));
    if (cmd.outlineWidth > 0 && cmd.outline.a > 0) {
        // The panel's alpha (a fading dialog) applies to its outline too.
        float width = std::max(1.0f, cmd.outlineWidth * s);
        FillRing(centre, halfW, halfH, radius, width, cmd.rotation, ToSdl(cmd.outline, cmd.color.a));
    }
}

void DrawListRenderer::DrawText(const DrawCommand& cmd) {
    if (cmd.text.empty() || cmd.color.a <= 0) return;
    float s = box_.Scale();
    int sizePx = std::clamp(int(std::lround(cmd.fontSize * s)), 1, 512);
    GlyphAtlas::Extent fill;
    if (!texts_.Measure(cmd.text.str(), sizePx, cmd.bold, 0, fill)) return;
    ++stats_.texts;
    float rectW = std::abs(cmd.w) * s, rectH = std::abs(cmd.h) * s;
    Vec2 centre = box_.CanvasToOutput({cmd.cx, cmd.cy});
    float left = centre.x - rectW * 0.5f, top = centre.y - rectH * 0.5f;

    float fit = fill.width > rectW && rectW > 0 ? rectW / float(fill.width) : 1.0f;
    float textW = fill.width * fit, textH = fill.height * fit;
    float x = left;
    if (cmd.align == TextAlign::Center) x = left + (rectW - textW) * 0.5f;
    if (cmd.align == TextAlign::Right) x = left + rectW - textW;
    float y = top + (rectH - textH) * 0.5f;
    if (fit == 1.0f && cmd.rotation == 0) {
        // Whole pixels keep unscaled glyphs sharp.
        x = std::round(x);
        y = std::round(y);
    }
    SDL_FPoint pivot{centre.x, centre.y};
    if (cmd.textOutline.a > 0) {
        int outlinePx = std::max(1, int(std::lround(sizePx * kTextOutlineRatio)));
        float o = outlinePx * fit;
        texts_.Draw(cmd.text.str(), sizePx, cmd.bold, outlinePx, x - o, y - o, fit, ToSdl(cmd.textOutline, cmd.color.a),
                    cmd.rotation, pivot);
    }
    texts_.Draw(cmd.text.str(), sizePx, cmd.bold, 0, x, y, fit, ToSdl(cmd.color), cmd.rotation, pivot);
}
