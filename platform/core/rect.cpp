/*
 * Implements emptiness, intersection, union and point tests on half-open rectangles, and builds a
 * rectangle from a corner and a 64-bit size with its far edges clamped to the 32-bit range.
 */
#include "platform/core/rect.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace lumi {

BOOL IsRectEmpty(const RECT& r) { return (r.right <= r.left || r.bottom <= r.top) ? TRUE : FALSE; }

void SetRectEmpty(RECT* r) { *r = RECT{}; }

RECT MakeRect(int left, int top, int right, int bottom) { return RECT{left, top, right, bottom}; }

RECT RectAt(std::int32_t x, std::int32_t y, std::int64_t width, std::int64_t height) {
    auto edge = [](std::int64_t v) {
        // The sum is formed in 64 bits and then clamped: x = INT32_MAX - 10 with width 100 gives
        // right = INT32_MAX instead of a negative edge.
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return RECT{x, y, edge(std::int64_t{x} + width), edge(std::int64_t{y} + height)};
}

BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    // Any empty outcome clears out to all zeros, so callers never see an inverted overlap such as
    // (5, 5, 3, 3).
    if (IsRectEmpty(r) || IsRectEmpty(*a) || IsRectEmpty(*b)) {
        *out = RECT{};
        return FALSE;
    }
    *out = r;
    return TRUE;
}

BOOL UnionRect(RECT* out, const RECT* a, const RECT* b) {
    const bool ea = IsRectEmpty(*a);
    const bool eb = IsRectEmpty(*b);
    if (ea && eb) {
        *out = RECT{};
        return FALSE;
    }
    if (ea) {
        *out = *b;
        return TRUE;
    }
    if (eb) {
        *out = *a;
        return TRUE;
    }
    *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL PtInRect(const RECT* r, POINT p) {
    // Right and bottom are excluded, so a point at (right, y) or (x, bottom) is outside.
    return (p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom) ? TRUE : FALSE;
}

}  // namespace lumi
