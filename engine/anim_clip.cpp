#include "engine/anim_clip.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <new>

#include "platform/core/app.h"
#include "platform/core/file.h"
#include "platform/core/file_messages.h"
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

enum class NumberRead { Ok, Missing, OutOfRange };

// One decimal integer as the run time's "%d" reads it: white space, an optional sign, digits.
NumberRead ReadInt(const std::string& text, std::size_t& at, std::int32_t& out) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    const std::size_t first = at;
    std::int64_t v = 0;
    bool tooLarge = false;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        v = v * 10 + (text[at++] - '0');
        if (v > std::int64_t{INT32_MAX} + 1) {
            tooLarge = true;
            v = std::int64_t{INT32_MAX} + 1;
        }
    }
    if (at == first) return NumberRead::Missing;
    v = negative ? -v : v;
    if (tooLarge || v > INT32_MAX || v < INT32_MIN) return NumberRead::OutOfRange;
    out = static_cast<std::int32_t>(v);
    return NumberRead::Ok;
}

// A step line: five integers first; whatever follows them is ignored. On false, `why` says
// what is wrong with the line.
bool ParseStepLine(const std::string& line, const POINT* offset, CMotionStep& step, std::string& why) {
    static const char* const kNames[5] = {"frame", "x", "y", "fourth", "hold"};
    std::int32_t v[5];
    std::size_t at = 0;
    for (int i = 0; i < 5; ++i) {
        const NumberRead r = ReadInt(line, at, v[i]);
        if (r == NumberRead::OutOfRange) {
            why = std::string("the ") + kNames[i] + " number is out of range (-2147483648 to 2147483647)";
            return false;
        }
        if (r == NumberRead::Missing) {
            why = "a step line needs five numbers (frame x y value hold), this one has " + std::to_string(i);
            return false;
        }
    }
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
    return word > 0 && ReadInt(line, at, count) == NumberRead::Ok;
}
}  // namespace

DriftVelocity& TheDriftVelocity() {
    static DriftVelocity velocity;
    return velocity;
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
    m_frames.reset();
    m_steps.clear();
    m_nSteps = 0;
    m_nCurStep = 0;
    m_posCurStep = -1;
    m_bFinished = FALSE;
}

BOOL CAnimClip::Stop(const CStdioFile* file, std::string why) {
    if (m_pReport) {
        m_pReport->line = file ? file->GetLineNumber() : 0;
        m_pReport->why = std::move(why);
    }
    return FALSE;
}

void CAnimClip::NoteStep(const CStdioFile* file) {
    if (m_pReport) m_pReport->stepLines.push_back(file->GetLineNumber());
}

BOOL CAnimClip::Load(CStdioFile* file, const std::string& dataDir, int depth, const POINT* offset,
                     std::int64_t maxSteps) {
    Clear();
    m_nDepth = depth;
    m_nMaxSteps = std::min(maxSteps, kMaxSteps);
    if (m_pReport) *m_pReport = ClipLoadReport{};
    if (!file) return FALSE;
    std::string line;
    // No pack line: the file's clips are all read.
    if (!ReadNextNonEmptyLine(file, line)) {
        if (m_pReport) m_pReport->endOfFile = true;
        return FALSE;
    }
    std::string path = dataDir + line;
    if (m_pReport) m_pReport->packLine = file->GetLineNumber();
    // The pack tells its own failures.
    if (!ReadFramePack(path)) {
        if (m_pReport && m_pReport->why.empty()) Stop(file, "the frame pack \"" + path + "\" cannot be opened");
        if (m_pReport) m_pReport->line = m_pReport->packLine;
        Clear();
        return FALSE;
    }
    bool ok = true;
    if (!ReadNextNonEmptyLine(file, line)) ok = Stop(file, "the file ends where the loop line (\"loop = 0\" or \"loop = 1\") is due");
    if (ok) {
        if (m_pReport) m_pReport->loopLine = file->GetLineNumber();
        if (line == kLoopOn)
            m_bLoop = TRUE;
        else if (line == kLoopOff)
            m_bLoop = FALSE;
        else
            ok = Stop(file, "the loop line must be exactly \"loop = 0\" or \"loop = 1\", not \"" + line + "\"");
    }
    if (ok) ok = ReadSteps(file, offset);
    if (!ok) {
        // A section cut short or malformed: the motion config file is damaged.
        Clear();
        ShowFileMessage(IDS_READ_FAILED, file->GetFilePath());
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
    if (m_pReport) m_pReport->packPath = path;
    if (const FramePackShelf::Pack* shelved = m_pShelf ? m_pShelf->Find(path, m_nDepth) : nullptr) {
        m_strMagic = shelved->magic;
        m_nFrames = shelved->frames;
        m_nPackInfo = shelved->info;
        m_frames = shelved->list;
        return TRUE;
    }

    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary)) {
        // Told once per run: missing, or there and not readable.
        ShowFileMessage(FileIsMissing(path) ? IDS_FILE_MISSING : IDS_READ_FAILED, path);
        return FALSE;
    }
    auto fail = [this, &file, &path](TextId message, const std::string& why) {
        file.Close();
        ShowFileMessage(message, path);
        if (m_pReport) m_pReport->why = why;
        return FALSE;
    };

    // A read error anywhere in the pack ends the load with the read-failed message; a pack that
    // ends inside its header is read-failed too.
    try {
        m_frames = std::make_shared<FrameList>();
        char magic[8] = {};
        const UINT got = file.Read(magic, sizeof magic);
        m_strMagic.assign(magic, got);
        if (m_strMagic != std::string(kFramePackMagic, 8))
            return fail(IDS_WRONG_FILE_TYPE, "\"" + path + "\" is not a frame pack (it does not begin with \"SANIMEV1\")");

        std::int32_t header[4] = {};
        bool whole = true;
        for (std::int32_t& v : header)
            if (file.Read(&v, 4) != 4) whole = false;
        if (!whole) return fail(IDS_READ_FAILED, "the frame pack \"" + path + "\" ends inside its header");
        m_nFrames = header[0];
        m_nPackInfo = {header[1], header[2], header[3]};

        for (std::int32_t n = 0; n < m_nFrames; ++n) {
            std::unique_ptr<CFrameImage> frame(new (std::nothrow) CFrameImage());
            if (!frame) return fail(IDS_NO_MEMORY, "there is not enough memory");
            std::string why;
            // A record cut short or malformed is a damaged file; only a failed allocation is a
            // lack of memory.
            if (!frame->ReadFromPack(&file, m_nDepth, m_pReport ? &why : nullptr))
                return fail(frame->OutOfMemory() ? IDS_NO_MEMORY : IDS_READ_FAILED,
                            "frame " + std::to_string(n + 1) + " of " + std::to_string(m_nFrames) +
                                " in the frame pack \"" + path + "\": " + why);
            m_frames->push_back(std::move(frame));
        }
    } catch (const CFileException&) {
        return fail(IDS_READ_FAILED, "the frame pack \"" + path + "\" could not be read");
    } catch (const std::bad_alloc&) {
        return fail(IDS_NO_MEMORY, "there is not enough memory");
    }
    file.Close();
    if (m_pShelf) {
        try {
            m_pShelf->Keep(path, m_nDepth, FramePackShelf::Pack{m_strMagic, m_nFrames, m_nPackInfo, m_frames});
        } catch (const std::bad_alloc&) {
            // Not shelved: a later clip of the pack reads it again.
        }
    }
    return TRUE;
}

const FramePackShelf::Pack* FramePackShelf::Find(const std::string& path, int depth) const {
    const auto it = m_packs.find({path, depth});
    return it == m_packs.end() ? nullptr : &it->second;
}

void FramePackShelf::Keep(const std::string& path, int depth, Pack pack) { m_packs[{path, depth}] = std::move(pack); }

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
        std::string why;
        if (!ParseStepLine(line, offset, step, why)) return Stop(file, why);
        if (m_nSteps >= m_nMaxSteps) return Stop(file, "more than " + std::to_string(m_nMaxSteps) + " steps");
        m_steps.push_back(step);
        ++m_nSteps;
        NoteStep(file);
    }
    if (!m_steps.empty()) m_posCurStep = m_nCurStep;
    return TRUE;
}

BOOL CAnimClip::ReadLoopBlock(CStdioFile* file, const std::string& openingLine, const POINT* offset) {
    // A LOOP line without a count (a stray "LOOPEND" among them) fails the clip.
    std::int32_t count = 0;
    if (!ParseLoopLine(openingLine, count)) {
        if (openingLine == kLoopEnd) return Stop(file, "\"LOOPEND\" without a LOOP line before it");
        return Stop(file, "a LOOP line needs a repeat count (\"LOOP 3\")");
    }

    std::vector<CMotionStep> block;
    std::vector<int> blockLines;
    std::string line;
    while (true) {
        if (!file->ReadString(line) || line.empty())
            return Stop(file, "\"LOOPEND\" is missing: the LOOP block meets an empty line or the end of the file");
        if (line == kLoopEnd) break;
        CMotionStep step;
        std::string why;
        if (!ParseStepLine(line, offset, step, why)) {
            if (line.compare(0, 4, "LOOP") == 0) return Stop(file, "a LOOP line inside a LOOP block: blocks do not nest");
            return Stop(file, why);
        }
        block.push_back(step);
        if (m_pReport) blockLines.push_back(file->GetLineNumber());
    }
    if (count <= 0 || block.empty()) return TRUE;
    const std::int64_t added = std::int64_t{count} * static_cast<std::int64_t>(block.size());
    if (m_nSteps + added > m_nMaxSteps) return Stop(file, "the LOOP block makes more than " + std::to_string(m_nMaxSteps) + " steps");
    m_steps.reserve(static_cast<std::size_t>(m_nSteps + added));
    for (std::int32_t n = 0; n < count; ++n) {
        m_steps.insert(m_steps.end(), block.begin(), block.end());
        if (m_pReport) m_pReport->stepLines.insert(m_pReport->stepLines.end(), blockLines.begin(), blockLines.end());
    }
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
    if (n < 1 || n > GetFrameCount()) return nullptr;
    return (*m_frames)[static_cast<std::size_t>(n - 1)].get();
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
    if (!m_frames) return TRUE;
    // Frames shared with a clip converted before are left as they are.
    for (auto& f : *m_frames) {
        // At depth 8 the rows are already what is drawn.
        if (f->m_nBitCount == 8) continue;
        // Clips draw their frames only keyed by the top-left pixel: the runs are all that is read,
        // and the converted rows are never held whole. A frame whose runs cannot hold it keeps
        // its rows.
        if (!f->ConvertForKeyedDraw(surface)) all = FALSE;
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

std::int64_t CAnimClip::TicksHeld() const {
    if (m_bDrift) return 0;  // a drifting clip moves every tick
    const CMotionStep* s = GetCurrentStep();
    // Without a step the next Advance marks a clip played out; after that it never changes.
    if (!s) return m_bLoop || m_bFinished ? kHeldForever : 0;
    if (!FindFrame(s->m_nFrame)) return kHeldForever;  // Advance stops before stepping
    // Step() counts the tick first: the step is left by the Advance that makes m_nTick reach m_nHold.
    std::int64_t held = std::max<std::int64_t>(0, std::int64_t{s->m_nHold} - s->m_nTick - 1);
    const std::int64_t steps = std::min<std::int64_t>(m_nSteps, static_cast<std::int64_t>(m_steps.size()));
    std::int64_t at = m_posCurStep;
    for (std::int64_t n = 0; n < steps; ++n) {
        std::int64_t next = at + 1;
        if (next >= steps) {
            // A non-looping clip stays on its last step; reaching it marks the clip played out.
            if (!m_bLoop) return m_bFinished ? kHeldForever : held;
            next = 0;
        }
        const CMotionStep& t = m_steps[static_cast<std::size_t>(next)];
        if (t.m_nFrame != s->m_nFrame || t.m_x != s->m_x || t.m_y != s->m_y) return held;
        held += std::max<std::int32_t>(1, t.m_nHold);  // entered in one tick, kept m_nHold - 1 more
        at = next;
    }
    return kHeldForever;  // every step of the loop shows the same frame in the same place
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
