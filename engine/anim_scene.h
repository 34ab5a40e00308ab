// The scene: a display device with a captured background and the clips of one motion config file.
// A saver advances it every tick, composes the changed area and presents it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim_clip.h"
#include "engine/ddraw_device.h"
#include "engine/sprite_image.h"
#include "platform/core/types.h"

namespace lumi {

class CBitmap;
class CStdioFile;
class CWnd;

// The first line of every motion config file.
inline constexpr char kMotionConfigHeader[] = "ReelComposer Motion Config File";

class CAnimScene : public CDDrawDevice {
public:
    // The clips' frame packs are named relative to `dataDir` (with its trailing separator).
    explicit CAnimScene(std::string dataDir);
    ~CAnimScene() override;

    BOOL Create(CWnd* owner, int width, int height);
    // Captures the background from the saver's memory bitmap; removes every clip first. With
    // CaptureBits::Take the bitmap's memory becomes the background where it can (see Capture).
    BOOL SetBackground(CBitmap* bitmap, CaptureBits use = CaptureBits::Copy);
    // Replaces the clips with those of a motion config file; offset null: no placement offset.
    BOOL LoadMotion(const std::string& path, const POINT* offset);
    // Redraws the area (null: the whole surface) from the background and the clips' frames.
    void Compose(const RECT* area);
    // Composes each area as Compose does, looking up where the clips' frames lie once for all
    // of them, and drawing in each area only the clips whose frames reach it.
    void ComposeAreas(const std::vector<RECT>& areas);
    // Composes the areas and presents each on the owner's screen.
    void ComposeAndPresent(CWnd* owner, const std::vector<RECT>& areas);
    // With `leave`, a compose of the whole surface over a picture background leaves the rows in
    // which no clip draws unwritten: they stand for the background's rows until a compose reaches
    // them, and Present shows them from the background through a small band surface. A picture the
    // size of the screen is then not held a second time where nothing moves over it.
    void LeaveUndrawnRowsToBackground(bool leave);
    // Presents as CDDrawDevice::Present does; the rows left to the background come from it.
    void Present(CWnd* owner, const RECT* area, const POINT* origin);
    // One tick of every clip; the area that changed.
    RECT Advance();
    // The parts of the last Advance's area where a clip moved or changed its frame, around the
    // pixels its frame drew before and draws now: outside them the composed pixels are those
    // already composed (a clip that stays where it was, on the same frame, draws the same pixels
    // again, and no frame writes its key-transparent parts). Clips far apart keep rectangles of
    // their own, so the empty stage between them is not composed; rectangles are one where that
    // is cheaper (CheaperJoined).
    const std::vector<RECT>& MovedAreas() const { return m_moved; }
    BOOL IsFinished();
    // How many of the next Advances change nothing: no clip moves, changes its frame or bounces,
    // and the scene does not finish. 0 for a finished scene (its player acts at the next tick);
    // kHeldForever when nothing will change again.
    std::int64_t TicksHeld();

    void FreeAll();
    void FreeClips();
    BOOL CheckHeader(CStdioFile* file);
    void SkipPreambleLine(CStdioFile* file);
    // With `converted`, each clip's frames are converted as soon as the clip is read (as
    // ConvertAll would convert them, stopping at the first clip that fails), and *converted tells
    // whether every clip was.
    BOOL ReadClips(CStdioFile* file, const POINT* offset, BOOL* converted = nullptr);
    // A clip of at most maxSteps steps, or none (the list ends there). With a shelf, its pack's
    // frames are taken from there when shelved, else read and shelved.
    CAnimClip* LoadClip(CStdioFile* file, const POINT* offset, std::int64_t maxSteps = kMaxSteps,
                        FramePackShelf* shelf = nullptr);
    BOOL ConvertAll();
    // Frees what only key-transparent draws read from the frames of packs that only drifting
    // clips (which draw them as stencils) name.
    void KeepOnlyStencilsOfDriftingPacks();
    // Joins to `areas` where the clips draw now, their current frames in their places: after a
    // scene is loaded over another on the same background, the pixels that change lie where
    // either scene's clips draw.
    void AddClipAreas(std::vector<RECT>& areas) const;
    // The parts of `frame` at (x, y) that a draw of it writes (as a stencil with `stencil`), as moved.
    void AddDrawn(const CFrameImage* frame, std::int32_t x, std::int32_t y, BOOL stencil);
    void AddMoved(RECT r);
    // Adds r to the rectangles, joined with those it is CheaperJoined with.
    static void JoinArea(std::vector<RECT>& areas, RECT r);
    static void JoinDrawn(std::vector<RECT>& areas, const CFrameImage* frame, std::int32_t x, std::int32_t y,
                          BOOL stencil);

    // Rows left, or to be left, to a picture's background: a present of an area then takes
    // them from the background, so each area is composed (and presented) on its own.
    bool ComposesAreaByArea() const { return m_bLeaveRows || !m_rowsLeft.empty(); }
    // Draws the background into the rows from top to bottom that were left to it.
    void GiveRowsTheirBackground(int top, int bottom);
    // Shows rows r of the background at r moved by `shift` on the primary surface, a band at a time.
    bool PresentFromBackground(const RECT& r, POINT shift);
    void ReleaseBand();

    std::vector<CAnimClip*> m_clips;  // owned, in the order of their sections
    CBackgroundImage* m_pBackground = nullptr;
    BOOL m_bBounced = FALSE;
    std::vector<RECT> m_moved;
    std::string m_strDataDir;
    bool m_bLeaveRows = false;
    // Per row of the offscreen surface: 1 while it was left unwritten and stands for the
    // background's row. Empty when no row is.
    std::vector<std::uint8_t> m_rowsLeft;
    CSurface* m_pBand = nullptr;  // owned: rows of the background on their way to the screen
};

}  // namespace lumi
