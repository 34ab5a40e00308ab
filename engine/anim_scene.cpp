#include "engine/anim_scene.h"

#include <algorithm>
#include <climits>
#include <new>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/drawn_areas.h"
#include "platform/core/app.h"
#include "platform/core/file.h"
#include "platform/core/file_messages.h"
#include "platform/core/gdi.h"
#include "platform/core/rect.h"
#include "platform/core/wnd.h"
#include "resources/strings.h"

namespace lumi {

CAnimScene::CAnimScene(std::string dataDir) : m_strDataDir(std::move(dataDir)) {}

namespace {
// What a clip draws: its current frame and where.
struct ClipPlace {
    const CFrameImage* frame = nullptr;
    std::int32_t x = 0, y = 0;
    bool operator==(const ClipPlace&) const = default;
};

std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

ClipPlace PlaceOf(const CAnimClip& clip) {
    const CMotionStep* s = clip.GetCurrentStep();
    if (!s) return {};
    return ClipPlace{clip.FindFrame(s->m_nFrame), s->m_x, s->m_y};
}

// Rows of the background drawn at once on their way to the screen.
constexpr int kBandRows = 16;
}  // namespace

CAnimScene::~CAnimScene() {
    ReleaseBand();
    m_rowsLeft.clear();  // nothing shows them any more
    FreeAll();
}

BOOL CAnimScene::Create(CWnd* owner, int width, int height) {
    ReleaseBand();
    m_rowsLeft.clear();
    return CDDrawDevice::Create(owner, width, height) ? TRUE : FALSE;
}

void CAnimScene::ReleaseBand() {
    delete m_pBand;
    m_pBand = nullptr;
}

void CAnimScene::LeaveUndrawnRowsToBackground(bool leave) {
    if (!leave && !m_rowsLeft.empty()) GiveRowsTheirBackground(0, static_cast<int>(m_rowsLeft.size()));
    m_bLeaveRows = leave;
}

void CAnimScene::FreeClips() {
    for (CAnimClip* clip : m_clips) delete clip;
    m_clips.clear();
}

void CAnimScene::FreeAll() {
    // The rows left to the background get it before it goes.
    if (!m_rowsLeft.empty()) GiveRowsTheirBackground(0, static_cast<int>(m_rowsLeft.size()));
    FreeClips();
    delete m_pBackground;
    m_pBackground = nullptr;
}

BOOL CAnimScene::SetBackground(CBitmap* bitmap, CaptureBits use) {
    FreeAll();
    if (!m_pDD2) return FALSE;
    m_pBackground = new (std::nothrow) CBackgroundImage();
    if (!m_pBackground) return FALSE;
    // At 16 bits the background takes the display's channel layout, as the frames do.
    RGBLAYOUT layout;
    const bool haveLayout = m_nBitsPixel == 16 && m_pPrimary && m_pPrimary->GetPixelFormat(&layout);
    if (!m_pBackground->Capture(bitmap, m_nBitsPixel, haveLayout ? &layout : nullptr, use)) {
        delete m_pBackground;
        m_pBackground = nullptr;
        return FALSE;
    }
    return TRUE;
}

BOOL CAnimScene::CheckHeader(CStdioFile* file) {
    std::string line;
    file->ReadString(line);
    if (line != kMotionConfigHeader) {
        ShowFileMessage(IDS_WRONG_FILE_TYPE, file->GetFilePath());
        return FALSE;
    }
    return TRUE;
}

void CAnimScene::SkipPreambleLine(CStdioFile* file) {
    std::string line;
    ReadNextNonEmptyLine(file, line);
}

CAnimClip* CAnimScene::LoadClip(CStdioFile* file, const POINT* offset, std::int64_t maxSteps, FramePackShelf* shelf) {
    CAnimClip* clip = new (std::nothrow) CAnimClip();
    if (!clip) return nullptr;
    clip->UsePackShelf(shelf);
    BOOL loaded = FALSE;
    try {
        loaded = clip->Load(file, m_strDataDir, m_nBitsPixel, offset, maxSteps);
    } catch (const CFileException&) {
        // The motion config file itself failed to read: the list ends here, as for a bad section.
        ShowFileMessage(IDS_READ_FAILED, file->GetFilePath());
    } catch (const std::bad_alloc&) {
    }
    clip->UsePackShelf(nullptr);
    if (!loaded) {
        delete clip;
        return nullptr;
    }
    return clip;
}

BOOL CAnimScene::ReadClips(CStdioFile* file, const POINT* offset, BOOL* converted) {
    if (!m_pDD2) return FALSE;
    FreeClips();
    // Converting as ConvertAll does: only over a background, and no clip after one that failed.
    bool converting = converted && m_pBackground;
    if (converted) *converted = converting ? TRUE : FALSE;
    // The scene's clips share one bound on their steps: a clip that would pass it fails.
    std::int64_t stepsLeft = kMaxSteps;
    // Clips of one pack share its frames (scenes often show several parts of one pack at once).
    FramePackShelf shelf;
    while (CAnimClip* clip = LoadClip(file, offset, stepsLeft, &shelf)) {
        try {
            m_clips.push_back(clip);
        } catch (const std::bad_alloc&) {
            delete clip;
            break;
        }
        stepsLeft -= clip->m_nSteps;
        if (converting && !clip->ConvertFrames(m_pPrimary)) {
            converting = false;
            *converted = FALSE;
        }
    }
    KeepOnlyStencilsOfDriftingPacks();
    return TRUE;
}

BOOL CAnimScene::ConvertAll() {
    if (!m_pBackground || !m_pDD2) return FALSE;
    for (CAnimClip* clip : m_clips)
        if (!clip->ConvertFrames(m_pPrimary)) return FALSE;
    KeepOnlyStencilsOfDriftingPacks();
    return TRUE;
}

void CAnimScene::KeepOnlyStencilsOfDriftingPacks() {
    // A pack's frames are shared by the clips of the scene that name it: only where every one of
    // them drifts are they drawn as stencils alone.
    std::vector<std::pair<const FrameList*, bool>> packs;
    for (const CAnimClip* clip : m_clips) {
        const FrameList* frames = clip->Frames();
        if (!frames) continue;
        auto it = std::find_if(packs.begin(), packs.end(), [&](const auto& p) { return p.first == frames; });
        if (it == packs.end())
            packs.emplace_back(frames, clip->m_bDrift != FALSE);
        else
            it->second = it->second && clip->m_bDrift != FALSE;
    }
    for (const auto& [frames, stencilsOnly] : packs)
        if (stencilsOnly)
            for (const auto& frame : *frames) frame->KeepOnlyStencilDraw();
}

BOOL CAnimScene::LoadMotion(const std::string& path, const POINT* offset) {
    FreeClips();
    CStdioFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeText)) {
        ShowFileMessage(FileIsMissing(path) ? IDS_FILE_MISSING : IDS_READ_FAILED, path);
        return FALSE;
    }
    if (TextFileTooLong(path, file.GetLength())) {
        file.Close();
        return FALSE;
    }
    try {
        if (!CheckHeader(&file)) {
            file.Close();
            return FALSE;
        }
        SkipPreambleLine(&file);
    } catch (const CFileException&) {
        file.Close();
        ShowFileMessage(IDS_READ_FAILED, path);
        return FALSE;
    }
    // Each clip is converted as soon as it is read, so the scene's frames are never all held as
    // read at once.
    BOOL converted = FALSE;
    if (!ReadClips(&file, offset, &converted)) {
        file.Close();
        return FALSE;
    }
    file.Close();
#if defined(__GLIBC__)
    // The scene before's frames and the load's own buffers were many blocks that the allocator
    // keeps for reuse: their pages go back, so that a small scene after a large one does not
    // hold the large one's memory.
    malloc_trim(0);
#endif
    return converted;
}

void CAnimScene::Compose(const RECT* area) {
    // Without a background (the savers never compose then) the surface is left as it is.
    if (!m_pOffscreen || !m_pBackground) return;
    const RECT whole{0, 0, static_cast<std::int32_t>(m_pOffscreen->m_ddsd.dwWidth),
                     static_cast<std::int32_t>(m_pOffscreen->m_ddsd.dwHeight)};
    const RECT a = area ? *area : whole;
    RECT inside;
    if (m_bLeaveRows && !m_pBackground->IsSolid() && IntersectRect(&inside, &a, &whole) && inside == whole) {
        // Only the rows a clip draws in are composed; the others are left to the background.
        m_rowsLeft.assign(static_cast<std::size_t>(whole.bottom), 1);
        std::vector<RECT> areas;
        AddClipAreas(areas);
        for (const RECT& r : areas)
            for (int y = std::max(r.top, 0); y < std::min(r.bottom, whole.bottom); ++y) m_rowsLeft[static_cast<std::size_t>(y)] = 0;
        for (int y = 0; y < whole.bottom;) {
            const std::uint8_t left = m_rowsLeft[static_cast<std::size_t>(y)];
            int end = y + 1;
            while (end < whole.bottom && m_rowsLeft[static_cast<std::size_t>(end)] == left) ++end;
            if (!left) m_pBackground->DrawArea(m_pOffscreen, RECT{0, y, whole.right, end}, true);
            y = end;
        }
        for (CAnimClip* clip : m_clips) clip->DrawCurrent(m_pOffscreen, &whole);
        return;
    }
    if (!m_rowsLeft.empty() && IntersectRect(&inside, &a, &whole)) GiveRowsTheirBackground(inside.top, inside.bottom);
    // The whole surface is composed rarely (a new scene, a repaint); rows already of a solid
    // background's colour are left, so a fresh surface stays out of memory where nothing draws.
    m_pBackground->DrawArea(m_pOffscreen, a, area == nullptr);
    for (CAnimClip* clip : m_clips) clip->DrawCurrent(m_pOffscreen, &a);
}

void CAnimScene::ComposeAreas(const std::vector<RECT>& areas) {
    if (!m_pOffscreen || !m_pBackground) return;
    if (areas.size() < 2 || ComposesAreaByArea()) {
        for (const RECT& area : areas) Compose(&area);
        return;
    }
    // A scene of many small clips has many areas: each clip's frame is found once, not once an area.
    std::vector<RECT> placed(m_clips.size());
    for (std::size_t k = 0; k < m_clips.size(); ++k) {
        const ClipPlace place = PlaceOf(*m_clips[k]);
        if (place.frame && place.frame->m_pInfo)
            placed[k] = RectAt(place.x, place.y, place.frame->m_pInfo->biWidth, place.frame->m_pInfo->biHeight);
    }
    for (const RECT& area : areas) {
        m_pBackground->DrawArea(m_pOffscreen, area, false);
        for (std::size_t k = 0; k < m_clips.size(); ++k) {
            const RECT& r = placed[k];
            if (!IsRectEmpty(r) && r.left < area.right && area.left < r.right && r.top < area.bottom && area.top < r.bottom)
                m_clips[k]->DrawCurrent(m_pOffscreen, &area);
        }
    }
}

void CAnimScene::ComposeAndPresent(CWnd* owner, const std::vector<RECT>& areas) {
    // Rows left to a picture's background get theirs in a compose and come from it in a present:
    // there each area is presented as soon as it is composed, so that what a present shows
    // does not depend on the areas after it.
    if (ComposesAreaByArea()) {
        for (const RECT& area : areas) {
            Compose(&area);
            Present(owner, &area, nullptr);
        }
        return;
    }
    ComposeAreas(areas);
    for (const RECT& area : areas) Present(owner, &area, nullptr);
}

void CAnimScene::GiveRowsTheirBackground(int top, int bottom) {
    const int rows = static_cast<int>(m_rowsLeft.size());
    top = std::max(top, 0);
    bottom = std::min(bottom, rows);
    for (int y = top; y < bottom;) {
        if (!m_rowsLeft[static_cast<std::size_t>(y)]) {
            ++y;
            continue;
        }
        int end = y + 1;
        while (end < bottom && m_rowsLeft[static_cast<std::size_t>(end)]) ++end;
        if (m_pBackground && m_pOffscreen)
            m_pBackground->DrawArea(m_pOffscreen, RECT{0, y, static_cast<std::int32_t>(m_pOffscreen->m_ddsd.dwWidth), end});
        std::fill(m_rowsLeft.begin() + y, m_rowsLeft.begin() + end, std::uint8_t{0});
        y = end;
    }
    if (std::find(m_rowsLeft.begin(), m_rowsLeft.end(), std::uint8_t{1}) == m_rowsLeft.end()) m_rowsLeft.clear();
}

void CAnimScene::Present(CWnd* owner, const RECT* area, const POINT* origin) {
    if (m_rowsLeft.empty() || !m_pPrimary || !m_pOffscreen || !m_pBackground) {
        CDDrawDevice::Present(owner, area, origin);
        return;
    }
    const RECT full{0, 0, m_cxSurface, m_cySurface};
    RECT r = full;
    POINT shift{0, 0};
    if (area) {
        IntersectRect(&r, area, &full);
    } else {
        // The whole picture with its top-left corner at the client point `origin`.
        shift = origin ? *origin : POINT{0, 0};
        if (owner) owner->ClientToScreen(&shift);
    }
    r.bottom = std::min<std::int32_t>(r.bottom, static_cast<std::int32_t>(m_rowsLeft.size()));
    if (IsRectEmpty(r)) return;
    for (int y = r.top; y < r.bottom;) {
        const bool left = !m_rowsLeft.empty() && m_rowsLeft[static_cast<std::size_t>(y)] != 0;
        int end = m_rowsLeft.empty() ? r.bottom : y + 1;
        while (end < r.bottom && (m_rowsLeft[static_cast<std::size_t>(end)] != 0) == left) ++end;
        RECT rows{r.left, y, r.right, end};
        bool shown = left && PresentFromBackground(rows, shift);
        // Without a band the rows get their pixels and go as the others do.
        if (left && !shown) GiveRowsTheirBackground(y, end);
        if (!shown) {
            RECT dest{rows.left + shift.x, rows.top + shift.y, rows.right + shift.x, rows.bottom + shift.y};
            m_pPrimary->BltFrom(&dest, m_pOffscreen, &rows, DDBLT_WAIT, nullptr);
        }
        y = end;
    }
}

bool CAnimScene::PresentFromBackground(const RECT& r, POINT shift) {
    if (!m_pBand) {
        DDSURFACEDESC band = OffscreenPlainDesc(m_cxSurface, kBandRows);
        m_pBand = new (std::nothrow) CSurface();
        if (!m_pBand || !m_pDD2 || m_pBand->Create(m_pDD2, &band) != DD_OK) {
            ReleaseBand();
            return false;
        }
    }
    if (m_pBand->IsLost() && !m_pBand->Restore()) return false;
    for (int y = r.top; y < r.bottom; y += kBandRows) {
        const int n = std::min(kBandRows, r.bottom - y);
        const RECT bandArea{r.left, 0, r.right, n};
        const POINT at{0, -y};
        // The background's rows from y, at the band's top: the pixels a compose would give them.
        m_pBackground->Draw(m_pBand, &bandArea, &at, FALSE, FALSE);
        RECT src = bandArea;
        RECT dest{r.left + shift.x, y + shift.y, r.right + shift.x, y + n + shift.y};
        m_pPrimary->BltFrom(&dest, m_pBand, &src, DDBLT_WAIT, nullptr);
    }
    return true;
}

RECT CAnimScene::Advance() {
    m_bBounced = FALSE;
    RECT result{};
    bool first = true;
    m_moved.clear();
    for (CAnimClip* clip : m_clips) {
        const ClipPlace before = PlaceOf(*clip);
        const RECT r = clip->Advance();
        const ClipPlace after = PlaceOf(*clip);
        if (!(after == before)) {
            // Only where the frame draws: a stencil's frame is mostly pixels it leaves alone.
            AddDrawn(before.frame, before.x, before.y, clip->m_bDrift);
            AddDrawn(after.frame, after.x, after.y, clip->m_bDrift);
        }
        if (first) {
            result = r;
            first = false;
        } else {
            UnionRect(&result, &result, &r);
        }
        if (clip->m_bBounced) m_bBounced = TRUE;
    }
    return result;
}

void CAnimScene::AddDrawn(const CFrameImage* frame, std::int32_t x, std::int32_t y, BOOL stencil) {
    JoinDrawn(m_moved, frame, x, y, stencil);
}

void CAnimScene::AddMoved(RECT r) { JoinArea(m_moved, r); }

void CAnimScene::AddClipAreas(std::vector<RECT>& areas) const {
    for (const CAnimClip* clip : m_clips) {
        const ClipPlace place = PlaceOf(*clip);
        JoinDrawn(areas, place.frame, place.x, place.y, clip->m_bDrift);
    }
}

void CAnimScene::JoinDrawn(std::vector<RECT>& areas, const CFrameImage* frame, std::int32_t x, std::int32_t y,
                           BOOL stencil) {
    if (!frame || !frame->m_pInfo) return;
    const DrawnAreas* drawn = frame->Drawn(stencil);
    if (!drawn) {
        JoinArea(areas, RectAt(x, y, frame->m_pInfo->biWidth, frame->m_pInfo->biHeight));
        return;
    }
    const RECT whole = RectAt(x, y, frame->m_pInfo->biWidth, frame->m_pInfo->biHeight);
    for (int k = 0; k < drawn->count; ++k) {
        const RECT& d = drawn->rects[k];
        // Where the whole frame's rectangle stops at the coordinate range's end, so do its parts.
        RECT r = RectAt(Clamp32(std::int64_t{x} + d.left), Clamp32(std::int64_t{y} + d.top), d.Width(), d.Height());
        IntersectRect(&r, &r, &whole);
        JoinArea(areas, r);
    }
}

void CAnimScene::JoinArea(std::vector<RECT>& areas, RECT r) {
    if (IsRectEmpty(r)) return;
    // Merge while one rectangle costs no more than the two; a merge can make another pay.
    for (std::size_t i = 0; i < areas.size();) {
        if (CheaperJoined(areas[i], r)) {
            UnionRect(&r, &areas[i], &r);
            areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;
        } else {
            ++i;
        }
    }
    areas.push_back(r);
}

std::int64_t CAnimScene::TicksHeld() {
    if (IsFinished()) return 0;
    std::int64_t held = kHeldForever;
    for (const CAnimClip* clip : m_clips) held = std::min(held, clip->TicksHeld());
    return held;
}

BOOL CAnimScene::IsFinished() {
    if (m_clips.empty()) return TRUE;
    return m_clips.back()->m_bFinished;
}

}  // namespace lumi
