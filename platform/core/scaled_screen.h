// The stage: a logical screen that the program draws on, and how it reaches a physical screen
// of another size. Magnified: every logical pixel a factor x factor block, the picture centred.
// Reduced: the whole logical screen area-averaged into the largest rectangle of its aspect that
// fits, centred. The physical pixels left around the picture take the margin colour.
// A backend keeps one and routes its screen through it (see Backend::SetStage).
#pragma once
#include <cstdint>

#include "platform/core/pixel_scale.h"
#include "platform/core/pixels.h"
#include "platform/core/types.h"

namespace lumi {

struct StagePlan {
    SIZE logical{};  // the screen the program sees
    int factor = 1;  // each logical pixel a factor x factor block; 0: reduced to fit
    bool Reduced() const { return factor == 0; }
    friend bool operator==(const StagePlan&, const StagePlan&) = default;
};

class ScaledScreen {
public:
    // Sets the stage up for a physical screen of `physical` pixels. A plan that is the physical
    // screen itself (factor 1, same size) sets up nothing.
    void Set(const StagePlan& plan, SIZE physical);
    void Clear();
    bool Active() const { return m_active; }
    const StagePlan& Plan() const { return m_plan; }
    SIZE LogicalSize() const { return m_plan.logical; }

    // The logical pixels, in the physical screen's format (made again, blank, when that changes).
    PixelBuffer& Logical(const PixelBuffer& physical);
    // The same for a physical screen that is not held as a picture (a window drawn in bands).
    PixelBuffer& Logical(const PixelFormat& physical);
    // Where the logical picture lands on the physical screen.
    RECT PictureRect() const { return m_picture; }

    // The physical screen was made again, perhaps at another size (a host resized its window):
    // the picture is placed again and the margins are due.
    void PhysicalChanged(SIZE physical);
    void SetMargin(Rgb colour);
    // The picture was placed anew (or its margins changed): what the physical screen holds is
    // not yet the stage's, and the next present should bring over a whole area.
    bool PlacementDue() const { return m_marginsDue; }

    // Brings `area` of the logical screen (null: all of it) to the physical screen, together with
    // the margins when they are due. Returns the physical rectangle that changed.
    RECT Present(PixelBuffer& physical, const RECT* area);

    // For a physical screen that is not held as a picture: the physical rectangle that `area` of
    // the logical screen (null: all of it) reaches, clipped to the screen and the picture...
    RECT PhysicalArea(const RECT* area) const;
    // ... drawn piece by piece: `out` receives `piece` (physical coordinates, inside the
    // picture) of the picture, its top-left pixel at out's (0, 0). Pieces drawn this way put
    // together are what Present makes of the whole picture.
    void Draw(const RECT& piece, PixelBuffer& out);
    // The margins around the picture (some may be empty), their colour, and that the physical
    // screen shows them now.
    void Margins(RECT (&out)[4]) const;
    Rgb Margin() const { return m_margin; }
    void MarginsShown() { m_marginsDue = false; }

private:
    void Place(SIZE physical);

    bool m_active = false;
    StagePlan m_plan;
    SIZE m_physical{};
    RECT m_picture{};
    Rgb m_margin{};
    bool m_marginsDue = true;
    PixelBuffer m_logical;
};

}  // namespace lumi
