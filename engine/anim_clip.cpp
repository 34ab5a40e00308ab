#include "engine/anim_clip.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <new>

#include "platform/core/app.h"
#include "platform/core/file.h"
#include "platform/core/random.h"
#include "platform/core/rect.h"
#include "platform/core/wnd.h"
#include "resources/strings.h"

namespace lumi {

namespace {
constexpr char kLoopEnd[] = "LOOPEND";
constexpr char kLoopOn[] = "loop = 1";
constexpr char kLoopOff[] = "loop = 0";

std::int32_t Clamp32(std::int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// One decimal integer as the run time's "%d" reads it: white space, an optional sign, digits.
bool ReadInt(const std::string& text, std::size_t& at, std::int32_t& out) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    const std::size_t first = at;
    std::int64_t v = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        v = v * 10 + (text[at++] - '0');
        if (v > std::int64_t{INT32_MAX} + 1) return false;
    }
    if (at == first) return false;
    v = negative ? -v : v;
    if (v > INT32_MAX || v < INT32_MIN) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

// A step line: five integers first; whatever follows them is ignored.
bool ParseStepLine(const std::string& line, const POINT* offset, CMotionStep& step) {
    std::int32_t v[5];
    std::size_t at = 0;
    for (std::int32_t& n : v)
        if (!ReadInt(line, at, n)) return false;
    step.m_nFrame = v[0];
    step.m_x = Clamp32(std::int64_t{v[1]} + (offset ? offset->x : 0));
    step.m_y = Clamp32(std::int64_t{v[2]} + (offset ? offset->y : 0));
    step.m_nAux = v[3];
    step.m_nHold = v[4];
    step.m_nTick = 0;
    return true;
}

// The opening line of a LOOP block: a word (at most 127 bytes) and the repeat count.
bool ParseLoopLine(const std::string& line, std::int32_t& count) {
    std::size_t at = 0;
    while (at < line.size() && IsBlank(line[at])) ++at;
    std::size_t word = 0;
    while (at < line.size() && !IsBlank(line[at]) && word < 127) {
        ++at;
        ++word;
    }
    return word > 0 && ReadInt(line, at, count);
}

std::int64_t s_packReadFailAfter = -1;
int s_packsToSkip = 0;
}  // namespace

DriftVelocity& TheDriftVelocity() {
    static DriftVelocity velocity;
    return velocity;
}

void FailNextPackReadsAfter(std::int64_t bytes, int packsToSkip) {
    s_packReadFailAfter = bytes;
    s_packsToSkip = packsToSkip;
}

BOOL ReadNextNonEmptyLine(CStdioFile* file, std::string& line) {
    if (!file->ReadString(line)) return FALSE;
    while (line.empty())
        if (!file->ReadString(line)) return FALSE;
    return TRUE;
}

CAnimClip::CAnimClip() = default;

CAnimClip::~CAnimClip() { Clear(); }

void CAnimClip::Clear() {
    m_frames.clear();
    m_steps.clear();
    m_nSteps = 0;
    m_nCurStep = 0;
    m_posCurStep = -1;
    m_bFinished = FALSE;
}

BOOL CAnimClip::Load(CStdioFile* file, const std::string& dataDir, int depth, const POINT* offset,
                     std::int64_t maxSteps) {
    Clear();
    m_nDepth = depth;
    m_nMaxSteps = std::min(maxSteps, kMaxSteps);
    if (!file) return FALSE;
    std::string line;
    bool ok = ReadNextNonEmptyLine(file, line);
    if (ok) {
        std::string path = dataDir + line;
        ok = ReadFramePack(path);
    }
    if (ok) ok = ReadNextNonEmptyLine(file, line);
    if (ok) {
        if (line == kLoopOn)
            m_bLoop = TRUE;
        else if (line == kLoopOff)
            m_bLoop = FALSE;
        else
            ok = false;
    }
    if (ok) ok = ReadSteps(file, offset);
    if (!ok) {
        Clear();
        return FALSE;
    }
    return TRUE;
}

BOOL CAnimClip::ReadFramePack(std::string& path) {
    if (path.size() >= 2 && path[path.size() - 2] == ',') {
        path.resize(path.size() - 2);
        m_bDrift = TRUE;
    } else {
        m_bDrift = FALSE;
    }

    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary)) return FALSE;
    if (s_packReadFailAfter >= 0 && s_packsToSkip-- <= 0) {
        file.FailReadsAfter(s_packReadFailAfter);
        s_packReadFailAfter = -1;
    }
    auto fail = [&file](const char* message) {
        file.Close();
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    };

    // A read error anywhere in the pack ends the load with the read-failed message; a pack that
    // ends inside its header is read-failed too.
    try {
        char magic[8] = {};
        const UINT got = file.Read(magic, sizeof magic);
        m_strMagic.assign(magic, got);
        if (m_strMagic != std::string(kFramePackMagic, 8)) return fail(LoadText(IDS_WRONG_FILE_TYPE));

        std::int32_t header[4] = {};
        bool whole = true;
        for (std::int32_t& v : header)
            if (file.Read(&v, 4) != 4) whole = false;
        if (!whole) return fail(LoadText(IDS_READ_FAILED));
        m_nFrames = header[0];
        m_nPackInfo = {header[1], header[2], header[3]};

        for (std::int32_t n = 0; n < m_nFrames; ++n) {
            std::unique_ptr<CFrameImage> frame(new (std::nothrow) CFrameImage());
            if (!frame) return fail(LoadText(IDS_NO_MEMORY));
            if (!frame->ReadFromPack(&file, m_nDepth)) return fail(LoadText(IDS_NO_MEMORY));
            m_frames.push_back(std::move(frame));
        }
    } catch (const CFileException&) {
        return fail(LoadText(IDS_READ_FAILED));
    } catch (const std::bad_alloc&) {
        return fail(LoadText(IDS_NO_MEMORY));
    }
    file.Close();
    return TRUE;
}

BOOL CAnimClip::ReadSteps(CStdioFile* file, const POINT* offset) {
    m_steps.clear();
    m_nSteps = 0;
    m_nCurStep = 0;
    m_posCurStep = -1;
    std::string line;
    while (true) {
        const BOOL got = file->ReadString(line);
        if (line.compare(0, 4, "LOOP") == 0) {
            if (!ReadLoopBlock(file, line, offset)) return FALSE;
            continue;
        }
        if (!got || line.empty()) break;
        CMotionStep step;
        // A line that does not begin with five integers fails the clip.
        if (!ParseStepLine(line, offset, step)) return FALSE;
        if (m_nSteps >= m_nMaxSteps) return FALSE;
        m_steps.push_back(step);
        ++m_nSteps;
    }
    if (!m_steps.empty()) m_posCurStep = m_nCurStep;
    return TRUE;
}

BOOL CAnimClip::ReadLoopBlock(CStdioFile* file, const std::string& openingLine, const POINT* offset) {
    // A LOOP line without a count (a stray "LOOPEND" among them) fails the clip.
    std::int32_t count = 0;
    if (!ParseLoopLine(openingLine, count)) return FALSE;

    std::vector<CMotionStep> block;
    std::string line;
    while (true) {
        if (!file->ReadString(line) || line.empty()) return FALSE;
        if (line == kLoopEnd) break;
        CMotionStep step;
        if (!ParseStepLine(line, offset, step)) return FALSE;
        block.push_back(step);
    }
    if (count <= 0 || block.empty()) return TRUE;
    const std::int64_t added = std::int64_t{count} * static_cast<std::int64_t>(block.size());
    if (m_nSteps + added > m_nMaxSteps) return FALSE;
    m_steps.reserve(static_cast<std::size_t>(m_nSteps + added));
    for (std::int32_t n = 0; n < count; ++n) m_steps.insert(m_steps.end(), block.begin(), block.end());
    m_nSteps += static_cast<std::int32_t>(added);
    return TRUE;
}

// ---------------------------------------------------------------- playback

const CMotionStep* CAnimClip::GetCurrentStep() const {
    if (m_posCurStep < 0 || m_posCurStep >= static_cast<std::int32_t>(m_steps.size())) return nullptr;
    return &m_steps[static_cast<std::size_t>(m_posCurStep)];
}

CMotionStep* CAnimClip::GetCurrentStep() {
    if (m_posCurStep < 0 || m_posCurStep >= static_cast<std::int32_t>(m_steps.size())) return nullptr;
    return &m_steps[static_cast<std::size_t>(m_posCurStep)];
}

CFrameImage* CAnimClip::FindFrame(int n) const {
    if (n < 1 || n > static_cast<int>(m_frames.size())) return nullptr;
    return m_frames[static_cast<std::size_t>(n - 1)].get();
}

void CAnimClip::DrawCurrent(CSurface* surface, const RECT* area) {
    const CMotionStep* s = GetCurrentStep();
    if (!s) return;
    CFrameImage* f = FindFrame(s->m_nFrame);
    if (!f) return;
    POINT pos{s->m_x, s->m_y};
    f->Draw(surface, area, &pos, TRUE, m_bDrift);
}

BOOL CAnimClip::ConvertFrames(CSurface* surface) {
    BOOL all = TRUE;
    for (auto& f : m_frames) {
        // At depth 8 the rows are already what is drawn.
        if (f->m_nBitCount == 8) continue;
        if (!f->ConvertForDisplay(surface)) all = FALSE;
    }
    return all;
}

CMotionStep* CAnimClip::Step() {
    CMotionStep* s = GetCurrentStep();
    if (!s) return nullptr;
    if (++s->m_nTick < s->m_nHold) return s;
    s->m_nTick = 0;
    ++m_nCurStep;
    if (m_nCurStep >= m_nSteps) {
        if (m_bLoop) {
            m_nCurStep = 0;
        } else {
            m_bFinished = TRUE;
            m_nCurStep = m_nSteps - 1;
        }
    }
    m_posCurStep = m_nCurStep;
    return GetCurrentStep();
}

RECT CAnimClip::FrameRect(const CMotionStep* step) const {
    const CFrameImage* f = step ? FindFrame(step->m_nFrame) : nullptr;
    if (!f || !f->m_pInfo) return RECT{};
    return RectAt(step->m_x, step->m_y, f->m_pInfo->biWidth, f->m_pInfo->biHeight);
}

RECT CAnimClip::Advance() {
    m_bBounced = FALSE;
    CMotionStep* s = GetCurrentStep();
    if (!s) {
        // A clip without steps has nothing to play: a non-looping one counts as played out.
        if (!m_bLoop) m_bFinished = TRUE;
        return RECT{};
    }
    if (!FindFrame(s->m_nFrame)) return RECT{};
    const RECT before = FrameRect(s);
    CMotionStep* s2 = Step();
    if (m_bDrift) Drift(s2);
    const RECT after = FrameRect(s2);
    RECT r;
    UnionRect(&r, &before, &after);
    return r;
}

RECT DriftBox(int width, int height) {
    const int ox = (width - 320) / 2;
    const int oy = (height - 480) / 2;
    return RECT{ox - 360, oy - 480, ox - 120, oy - 120};
}

void CAnimClip::Drift(CMotionStep* step) {
    m_bBounced = FALSE;
    if (!step) return;
    DriftVelocity& drift = TheDriftVelocity();
    if (!drift.chosen) {
        drift.x = Rand() % 50;
        if (Rand() & 1) drift.x = -drift.x;
        drift.y = Rand() % 50;
        if (Rand() & 1) drift.y = -drift.y;
        drift.chosen = TRUE;
    }
    const std::int64_t nx = std::int64_t{step->m_x} + drift.x;
    const std::int64_t ny = std::int64_t{step->m_y} + drift.y;
    const RECT box = DriftBox(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    const bool inside = box.left <= nx && nx < box.right && box.top <= ny && ny < box.bottom;
    if (!inside) {
        if (nx >= box.right) drift.x = -drift.x;
        if (nx < box.left) drift.x = -drift.x;
        if (ny >= box.bottom) drift.y = -drift.y;
        if (ny < box.top) drift.y = -drift.y;
        m_bBounced = TRUE;
    }
    step->m_x = Clamp32(std::int64_t{step->m_x} + drift.x);
    step->m_y = Clamp32(std::int64_t{step->m_y} + drift.y);
}

}  // namespace lumi
