// Rectangle arithmetic with the Win32 rules: empty when right <= left or bottom <= top.
#pragma once
#include <cstdint>

#include "platform/core/types.h"

namespace lumi {

BOOL IsRectEmpty(const RECT& r);
// Without overlap the result is (0, 0, 0, 0) and FALSE is returned.
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b);
// An empty operand counts for nothing; two empty operands give (0, 0, 0, 0) and FALSE.
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* r, POINT p);
void SetRectEmpty(RECT* r);
RECT MakeRect(int left, int top, int right, int bottom);
// The rectangle of a width x height picture whose top-left corner is at (x, y). Edges that would
// pass the 32-bit range stop at its end, so a picture placed near it never wraps round.
RECT RectAt(std::int32_t x, std::int32_t y, std::int64_t width, std::int64_t height);

}  // namespace lumi
