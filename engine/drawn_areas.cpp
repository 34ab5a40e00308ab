#include "engine/drawn_areas.h"

#include <algorithm>
#include <bit>

namespace lumi {

namespace {
// In 64 bits: a band may be as large as a picture may be.
std::int64_t Area(const RECT& r) { return std::int64_t{r.right - r.left} * (r.bottom - r.top); }

RECT Joined(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The pixels joining two bands adds to keeping them apart.
std::int64_t JoinCost(const RECT& a, const RECT& b) { return Area(Joined(a, b)) - Area(a) - Area(b); }
}  // namespace

bool CheaperJoined(const RECT& a, const RECT& b) {
    // In floating point: the scene's rectangles may span the whole coordinate range both ways.
    const auto area = [](const RECT& r) {
        return (static_cast<double>(r.right) - r.left) * (static_cast<double>(r.bottom) - r.top);
    };
    return area(Joined(a, b)) <= area(a) + area(b) + static_cast<double>(kRectangleCostPixels);
}

bool FlagSpan(const std::uint64_t* flags, int width, bool key, int& left, int& right) {
    if (width <= 0) return false;
    const int words = (width + 63) / 64;
    const int tail = width % 64;
    // Word w with a bit set for each pixel of the kind sought, none past width.
    auto wanted = [&](int w) {
        std::uint64_t v = key ? flags[w] : ~flags[w];
        if (w == words - 1 && tail != 0) v &= (std::uint64_t{1} << tail) - 1;
        return v;
    };
    int first = 0;
    while (first < words && wanted(first) == 0) ++first;
    if (first == words) return false;
    int last = words - 1;
    while (wanted(last) == 0) --last;
    left = first * 64 + std::countr_zero(wanted(first));
    right = last * 64 + 64 - std::countl_zero(wanted(last));
    return true;
}

void DrawnBands::StartBand(int y, int left, int right) {
    // The band before is whole now: join it where that costs nothing.
    JoinWhileCheaper();
    m_bands[m_count++] = RECT{left, y, right, y + 1};
    if (m_count <= kMaxDrawnAreas) return;
    int best = 0;
    for (int k = 1; k + 1 < m_count; ++k)
        if (JoinCost(m_bands[k], m_bands[k + 1]) < JoinCost(m_bands[best], m_bands[best + 1])) best = k;
    Join(best);
}

void DrawnBands::JoinWhileCheaper() {
    while (m_count >= 2 && CheaperJoined(m_bands[m_count - 2], m_bands[m_count - 1])) Join(m_count - 2);
}

void DrawnBands::Join(int first) {
    m_bands[first] = Joined(m_bands[first], m_bands[first + 1]);
    for (int k = first + 1; k + 1 < m_count; ++k) m_bands[k] = m_bands[k + 1];
    --m_count;
}

DrawnAreas DrawnBands::Finish() {
    JoinWhileCheaper();
    DrawnAreas out;
    out.count = m_count;
    std::copy(m_bands, m_bands + m_count, out.rects);
    return out;
}

}  // namespace lumi
