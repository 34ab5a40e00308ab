// A clip: the frames of one frame pack and the motion script that shows them step by step.
// Loading reads one clip section of a motion config file; playback moves one tick at a time.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/sprite_image.h"
#include "platform/core/types.h"

namespace lumi {

class CStdioFile;
class CSurface;

// One step of a motion script. Clips hold their steps by value, 24 bytes each, side by side:
// a script of a million steps is one block, not a million objects.
class CMotionStep {
public:
    CMotionStep() = default;
    CMotionStep(int frame, int x, int y, int aux, int hold) : m_nFrame(frame), m_x(x), m_y(y), m_nAux(aux), m_nHold(hold) {}

    std::int32_t m_nFrame = 0;  // counting the clip's frames from 1
    std::int32_t m_x = 0;       // left edge on the offscreen surface, placement offset included
    std::int32_t m_y = 0;
    std::int32_t m_nAux = 0;    // stored and copied, never read by playback
    std::int32_t m_nHold = 0;   // ticks the step stays current
    std::int32_t m_nTick = 0;   // ticks counted while current
};

// The drift velocity: one for the whole process, chosen at random by the first drifting clip
// that moves and reversed by bounces, shared by every drifting clip after that.
struct DriftVelocity {
    BOOL chosen = FALSE;
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Back to unchosen, as in a new process.
    void Reset() { *this = DriftVelocity{}; }
};
DriftVelocity& TheDriftVelocity();

// TicksHeld of a clip or scene that nothing will change again.
inline constexpr std::int64_t kHeldForever = INT64_MAX;

// The magic that opens every frame pack.
inline constexpr char kFramePackMagic[] = "SANIMEV1";

// A clip holds at most this many steps, and so does a scene over all its clips: a LOOP block or
// a step line that would pass the bound fails the clip (and the scene's clip list ends there).
inline constexpr std::int64_t kMaxSteps = std::int64_t{1} << 20;

// Where and why loading a clip section stopped, for tools that explain a data folder to its
// author: the savers load without one. Lines count from 1 in the motion config file.
struct ClipLoadReport {
    bool endOfFile = false;      // no line left where the pack line was due: the list's normal end
    int line = 0;                // the line the load stopped at, 0 when it loaded
    std::string why;             // empty when the section loaded
    int packLine = 0;            // the pack line, once read
    std::string packPath;        // the frame pack's path without its drift marker
    int loopLine = 0;            // the loop line, once read
    std::vector<int> stepLines;  // for each step of the clip, the line it was read from
};

// The frames of one frame pack: as read, and once converted, as drawn.
using FrameList = std::vector<std::unique_ptr<CFrameImage>>;

// Frame packs read during one load of a motion config file, by path: clips that show the same
// pack share its frames, read and converted once. A pack is shelved only when wholly read.
class FramePackShelf {
public:
    struct Pack {
        std::string magic;
        std::int32_t frames = 0;
        std::array<std::int32_t, 3> info{};
        std::shared_ptr<FrameList> list;
    };
    const Pack* Find(const std::string& path, int depth) const;
    // Throws std::bad_alloc.
    void Keep(const std::string& path, int depth, Pack pack);

private:
    std::map<std::pair<std::string, int>, Pack> m_packs;
};

class CAnimClip {
public:
    CAnimClip();
    virtual ~CAnimClip();
    CAnimClip(const CAnimClip&) = delete;
    CAnimClip& operator=(const CAnimClip&) = delete;

    // --- loading
    // Reads one clip section; its frame pack's name is appended to `dataDir`. offset null: no
    // placement offset. FALSE leaves the clip empty, also when the section holds more than
    // maxSteps steps.
    BOOL Load(CStdioFile* file, const std::string& dataDir, int depth, const POINT* offset,
              std::int64_t maxSteps = kMaxSteps);
    // Cuts the drift marker off path (setting m_bDrift) and reads the pack into the frames.
    BOOL ReadFramePack(std::string& path);
    BOOL ReadSteps(CStdioFile* file, const POINT* offset);
    BOOL ReadLoopBlock(CStdioFile* file, const std::string& openingLine, const POINT* offset);
    void Clear();
    // While set, loads fill it in (not owned).
    void SetLoadReport(ClipLoadReport* report) { m_pReport = report; }
    // While set, a pack already on the shelf is not read again, and a pack read is shelved (not owned).
    void UsePackShelf(FramePackShelf* shelf) { m_pShelf = shelf; }

    // --- playback
    CMotionStep* GetCurrentStep();
    const CMotionStep* GetCurrentStep() const;
    CFrameImage* FindFrame(int n) const;  // counting from 1
    void DrawCurrent(CSurface* surface, const RECT* area);
    // Prepares every frame for the display. FALSE when a frame could not be converted.
    BOOL ConvertFrames(CSurface* surface);
    CMotionStep* Step();
    RECT Advance();
    void Drift(CMotionStep* step);
    BOOL IsFinished() const { return m_bFinished; }
    // How many of the next Advances leave the clip as it is now to the eye and to its player:
    // the same frame in the same place, no bounce, no change of the finished flag. Steps that
    // follow the current one with the same frame in the same place count too. kHeldForever when
    // nothing will ever change (a played-out clip, a clip whose frame is missing).
    std::int64_t TicksHeld() const;

    int GetFrameCount() const { return m_frames ? static_cast<int>(m_frames->size()) : 0; }
    // The frames, shared with the clips of the same pack in a scene (null before a load).
    FrameList* Frames() const { return m_frames.get(); }

    BOOL m_bLoop = FALSE;
    BOOL m_bFinished = FALSE;
    std::string m_strMagic;
    std::int32_t m_nFrames = 0;
    std::array<std::int32_t, 3> m_nPackInfo{};
    std::int32_t m_nSteps = 0;
    std::int32_t m_nCurStep = 0;
    std::vector<CMotionStep> m_steps;
    std::int32_t m_posCurStep = -1;  // index into m_steps; -1: no current step
    std::int32_t m_nDepth = 8;
    BOOL m_bDrift = FALSE;
    BOOL m_bBounced = FALSE;

private:
    std::shared_ptr<FrameList> m_frames;  // shared with the clips of the same pack in a scene
    std::int64_t m_nMaxSteps = kMaxSteps;  // the bound of the load under way
    ClipLoadReport* m_pReport = nullptr;
    FramePackShelf* m_pShelf = nullptr;
    // Notes where and why the load stopped; returns FALSE.
    BOOL Stop(const CStdioFile* file, std::string why);
    void NoteStep(const CStdioFile* file);
    RECT FrameRect(const CMotionStep* step) const;
};

// The drift box for a screen of width x height pixels.
RECT DriftBox(int width, int height);

// Reads lines until one is not empty; FALSE at the end of the file.
BOOL ReadNextNonEmptyLine(CStdioFile* file, std::string& line);

}  // namespace lumi
