// Where a keyed draw of a picture writes: a few rectangles around the pixels it draws. A sprite
// that moves changes the screen only there, not in the empty parts of its frame.
#pragma once
#include <cstdint>

#include "platform/core/types.h"

namespace lumi {

inline constexpr int kMaxDrawnAreas = 4;

// What one more rectangle costs to compose and present on its own (the calls, the locks, the
// window system's update), in pixels of area: two rectangles are joined when the one around both
// covers at most this many pixels more than the two.
inline constexpr std::int64_t kRectangleCostPixels = 4096;

// Whether one rectangle around a and b costs no more than the two apart (see kRectangleCostPixels).
bool CheaperJoined(const RECT& a, const RECT& b);

// Rectangles in the picture's coordinates (top-left origin), top to bottom, not overlapping.
struct DrawnAreas {
    RECT rects[kMaxDrawnAreas] = {};
    int count = 0;
};

// The columns [left, right) from the first to the last pixel of a row whose key flag is `key`
// (bit x of the words: pixel x is key-coloured; bits past width are not read). False when the
// row has none.
bool FlagSpan(const std::uint64_t* flags, int width, bool key, int& left, int& right);

// Gathers the drawn columns of a picture's rows, top to bottom, into bands of rows. Rows with
// nothing drawn part bands; neighbours that are CheaperJoined are one, and past kMaxDrawnAreas
// the two neighbours whose joining adds least are joined.
class DrawnBands {
public:
    // Rows come in increasing y; left < right. A row that continues the last band only widens
    // it: inline, since every row of a picture being converted comes through here.
    void AddRow(int y, int left, int right) {
        if (m_count > 0 && m_bands[m_count - 1].bottom == y) {
            RECT& band = m_bands[m_count - 1];
            if (left < band.left) band.left = left;
            if (right > band.right) band.right = right;
            band.bottom = y + 1;
            return;
        }
        StartBand(y, left, right);
    }
    DrawnAreas Finish();

private:
    void StartBand(int y, int left, int right);
    void JoinWhileCheaper();
    void Join(int first);  // bands first and first + 1
    RECT m_bands[kMaxDrawnAreas + 1] = {};
    int m_count = 0;
};

}  // namespace lumi
