// The scene's visible UI as screen rectangles (see ui_rects.hpp).
#include "platform/ui_rects.hpp"

#include <algorithm>
#include <cmath>

#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/object.hpp"
#include "platform/physics.hpp"
#include "platform/ui.hpp"

namespace spa {

namespace {

// Reports what a viewer can see or press as pixel rectangles measured from the screen's top-left
// corner. One function walks the UI draw list and maps each element through its canvas; the other
// walks the live objects and maps their colliders through the main camera. Both gather corners
// into a bounding box in y-up pixels, cut it to the screen, drop whatever is under one pixel wide
// or high, and flip y only when storing the result.
struct Box {
    float x0, y0, x1, y1;  // screen pixels, y up
};

// The screen box of a local rect of rt (its four corners through the canvas).
std::optional<Box> screenBox(RectTransform& rt, Canvas& canvas, const Rect& local) {
    // Starts inside out, so the first corner sets all four edges.
    Box b{INFINITY, INFINITY, -INFINITY, -INFINITY};
    // All four corners are needed because under rotation any of them can be the extreme one; the
    // result is the upright box around the turned rect.
    for (Vec2 c : {local.min(), local.max(), Vec2{local.x, local.y + local.height}, Vec2{local.x + local.width, local.y}}) {
        const Vec2 s = canvas.worldToScreen(rt.transform().transformPoint({c.x, c.y, 0}));
        if (!std::isfinite(s.x) || !std::isfinite(s.y)) return std::nullopt;
        b.x0 = std::min(b.x0, s.x), b.y0 = std::min(b.y0, s.y), b.x1 = std::max(b.x1, s.x), b.y1 = std::max(b.y1, s.y);
    }
    return b;
}

}  // namespace

// Results keep the draw list's back-to-front order. An element covered by a later one is still
// reported, since only masks and the screen edge cut it.
std::vector<UiScreenRect> visibleUiRects(const Engine& e, const MeasureText& measure) {
    std::vector<UiScreenRect> out;
    const Vec2 screen = e.screenSize();
    // Written as negated comparisons so that a NaN size is rejected too.
    if (!(screen.x > 0) || !(screen.y > 0)) return out;
    const float screenArea = screen.x * screen.y;
    const UiDrawList list = UiDrawList::build(e);
    // Must come before any corner is mapped: transformPoint reads the canvas transform that the
    // refresh places.
    list.refreshCanvases();
    for (const auto& el : list.elements()) {
        Graphic* g = el.graphic;
        if (!g->isActiveAndEnabled() || !el.canvas) continue;
        // The alphas multiply, so a 0.2 graphic in a 0.2 group (0.04) counts as invisible.
        if (g->color.a * el.groupAlpha < 0.05f) continue;
        Rect local = el.rect->rect();
        if (!(local.width > 0) || !(local.height > 0)) continue;
        const char* kind = "image";
        if (auto* t = componentAs<Text>(g)) {
            if (t->text.empty()) continue;
            kind = "text";
            const auto full = screenBox(*el.rect, *el.canvas, local);
            if (!full) continue;
            // Screen pixels per local unit. At 2/3, a font size of 30 is measured at 20 px.
            const float ppu = (full->y1 - full->y0) / local.height;
            // TextAnchor runs in rows of three from the top: MiddleRight is 5, giving hAlign 2 and
            // vAlign 1.
            const int a = static_cast<int>(t->alignment), hAlign = a % 3, vAlign = a / 3;
            if (measure && ppu > 0) {
                const int px = static_cast<int>(std::lround(static_cast<float>(std::max(t->fontSize, 1)) * ppu));
                if (auto size = measure(t->text, px, static_cast<int>(std::floor(full->x1 - full->x0)), hAlign)) {
                    // Back from pixels to local units, capped at the rect. When measure returns
                    // nothing, the whole rect stands for the text.
                    const float w = std::min(local.width, size->x / ppu), h = std::min(local.height, size->y / ppu);
                    const float x = hAlign == 0 ? local.x : hAlign == 1 ? local.x + (local.width - w) / 2 : local.x + local.width - w;
                    // Local y points up, so upper text hangs from the top edge: y -30, height 60
                    // and h 20 give 10 to 30.
                    const float y = vAlign == 0 ? local.y + local.height - h : vAlign == 1 ? local.y + (local.height - h) / 2 : local.y;
                    local = {x, y, w, h};
                }
            }
        } else if (componentAs<RawImage>(g)) {
            kind = "raw image";
        }
        auto box = screenBox(*el.rect, *el.canvas, local);
        if (!box) continue;
        // Cut to the masks above and to the screen.
        for (const UiDrawList::Clip* c = el.clip; c; c = c->outer)
            if (auto m = screenBox(*c->rect, *el.canvas, c->rect->rect())) {
                // Where mask and element do not overlap, the edges cross and the negative size
                // fails the one-pixel test below.
                box->x0 = std::max(box->x0, m->x0), box->y0 = std::max(box->y0, m->y0);
                box->x1 = std::min(box->x1, m->x1), box->y1 = std::min(box->y1, m->y1);
            }
        box->x0 = std::max(box->x0, 0.0f), box->y0 = std::max(box->y0, 0.0f);
        box->x1 = std::min(box->x1, screen.x), box->y1 = std::min(box->y1, screen.y);
        const float w = box->x1 - box->x0, h = box->y1 - box->y0;
        if (!(w >= 1) || !(h >= 1)) continue;
        // Backdrops are measured uncut (a background is one even when mostly off screen): a
        // picture that takes no presses over a third of the screen, or anything over nine tenths.
        if (auto whole = screenBox(*el.rect, *el.canvas, el.rect->rect()); whole && !componentAs<Text>(g)) {
            const float area = (whole->x1 - whole->x0) * (whole->y1 - whole->y0);
            // On a 1280x720 screen the limits are 829440 and 307200 square pixels. Text is exempt
            // at any size.
            if (area >= screenArea * 0.9f || (area >= screenArea / 3 && !g->raycastTarget)) continue;
        }
        out.push_back({g->gameObject().path(), kind, box->x0, screen.y - box->y1, w, h});
    }
    return out;
}

std::vector<UiScreenRect> pressableWorldRects(const Engine& e) {
    std::vector<UiScreenRect> out;
    const Vec2 screen = e.screenSize();
    Camera* cam = e.mainCamera();
    if (!cam || !(screen.x > 0) || !(screen.y > 0)) return out;
    for (GameObject* o : e.allObjects(false)) {
        if (!o->activeInHierarchy()) continue;
        const Collider* area = nullptr;
        bool answers = false;
        for (const auto& c : o->components()) {
            if (!c->enabled()) continue;
            // The first enabled collider that receives the pointer supplies the shape; later ones
            // are ignored.
            if (const auto* col = componentAs<Collider>(c.get()); col && col->receivesPointer && !area) area = col;
            // The handler may be a different component from the collider, so the two are looked
            // for separately and both are required.
            answers = answers || c->pointerHooks() != 0;
        }
        if (!area || !answers) continue;
        const TriggerShape s = area->worldShape();
        Box w{INFINITY, INFINITY, -INFINITY, -INFINITY};
        const auto grow = [&w](Vec2 p) {
            w.x0 = std::min(w.x0, p.x), w.y0 = std::min(w.y0, p.y), w.x1 = std::max(w.x1, p.x), w.y1 = std::max(w.y1, p.y);
        };
        switch (s.kind) {
            case TriggerShape::Kind::Circle:
                grow(s.centre - Vec2{std::fabs(s.radius), std::fabs(s.radius)});
                grow(s.centre + Vec2{std::fabs(s.radius), std::fabs(s.radius)});
                break;
            case TriggerShape::Kind::Box: {
                const float c = std::cos(s.degrees * kDegToRad), sn = std::sin(s.degrees * kDegToRad);
                for (const Vec2 k : {Vec2{-1, -1}, Vec2{1, -1}, Vec2{1, 1}, Vec2{-1, 1}}) {
                    const Vec2 h{k.x * s.halfSize.x, k.y * s.halfSize.y};
                    // Rotates the corner offset about the centre: half size (2, 1) at 90 degrees
                    // turns corner (2, 1) into (-1, 2).
                    grow(s.centre + Vec2{h.x * c - h.y * sn, h.x * sn + h.y * c});
                }
                break;
            }
            case TriggerShape::Kind::Polygon:
                for (const Vec2 p : s.points) grow(p);
                break;
        }
        Box b{INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (const Vec2 c : {Vec2{w.x0, w.y0}, Vec2{w.x1, w.y1}}) {
            const Vec2 p = cam->worldToScreen({c.x, c.y, 0});
            // If one corner is skipped the box has no extent, and if both are it stays inside out;
            // either way the size test drops it.
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
            b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y), b.x1 = std::max(b.x1, p.x), b.y1 = std::max(b.y1, p.y);
        }
        b.x0 = std::max(b.x0, 0.0f), b.y0 = std::max(b.y0, 0.0f);
        b.x1 = std::min(b.x1, screen.x), b.y1 = std::min(b.y1, screen.y);
        const float bw = b.x1 - b.x0, bh = b.y1 - b.y0;
        if (!(bw >= 1) || !(bh >= 1)) continue;
        // The top edge becomes the distance from the screen's top: b.y1 of 700 on a 720-high
        // screen gives 20.
        out.push_back({o->path(), "world", b.x0, screen.y - b.y1, bw, bh});
    }
    return out;
}

}  // namespace spa
