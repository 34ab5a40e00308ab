/*
 * Checks one motion config file by reading it through the engine's own CAnimClip loader, clip
 * after clip, and turns each stop or oddity into a finding. CheckScene checks the header line and
 * the preamble, then loads clips against a shared step budget until the loader reports end of file
 * or fails. The load report filled for each clip gives the line numbers its findings point at.
 * Each loaded clip goes to CheckClip for its steps and frames, and each pack of a clip that does
 * not drift goes once to CheckKeyColours. Regular expressions only guess why a load stopped, to
 * add a hint to the loader's own reason.
 */
#include "tools/check/scene_check.h"

#include <regex>
#include <set>

#include "engine/anim_clip.h"
#include "engine/anim_scene.h"
#include "platform/core/file.h"
#include "tools/demo_data/quantize.h"

namespace lumi::check {
namespace {

// Matches five or more integers separated by whitespace at the start of the line, such as "3 10 -4
// +2 1"; this is how a step line taken for a pack line is spotted.
bool LooksLikeStepLine(const std::string& text) {
    static const std::regex step(R"(^\s*[-+]?\d+(\s+[-+]?\d+){4})");
    return std::regex_search(text, step);
}

// Matches a line that ends in ".dat", in any case, optionally followed by a comma and one
// character, as in "clip.DAT" or "clip.dat,1".
bool LooksLikePackLine(const std::string& text) {
    static const std::regex pack(R"(\.dat(,.)?$)", std::regex::icase);
    return std::regex_search(text, pack);
}

// At the front, any run of blanks and UTF-8 byte order mark bytes is dropped, since
// find_first_not_of treats them as a set; at the end only blanks are dropped.
std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Pixels that a display cannot tell from the frame's key (its top-left pixel's colour) are left
// out with the key: on every display when the colour is the key's, on 16-bit ones when it is close.
void CheckKeyColours(const std::string& pack, const CAnimClip& clip, Findings& out) {
    // Frames are numbered from 1; frames with no header or no palette are skipped.
    for (int n = 1; n <= clip.GetFrameCount(); ++n) {
        const CFrameImage* f = clip.FindFrame(n);
        if (!f || !f->m_pInfo || !f->m_pColors) continue;
        const DWORD colours = f->GetColorCount();
        // The key is the top-left pixel's palette index; if that index lies outside the palette
        // there is no colour to compare, and the frame is skipped.
        const std::uint8_t keyIndex = *f->GetPixelAddress(0, 0);
        if (keyIndex >= colours) continue;
        const RGBQUAD k = f->m_pColors[keyIndex];
        const demo::Rgb8 key{k.rgbRed, k.rgbGreen, k.rgbBlue};
        std::int64_t same = 0, close = 0;
        for (int y = 0; y < f->m_pInfo->biHeight; ++y)
            for (int x = 0; x < f->m_pInfo->biWidth; ++x) {
                const std::uint8_t i = *f->GetPixelAddress(x, y);
                // Pixels with the key's own index are not counted; only pixels with other indices
                // whose colour equals the key's, or matches it on 16 bits, are counted.
                if (i == keyIndex || i >= colours) continue;
                const RGBQUAD c = f->m_pColors[i];
                const demo::Rgb8 colour{c.rgbRed, c.rgbGreen, c.rgbBlue};
                if (colour.r == key.r && colour.g == key.g && colour.b == key.b)
                    ++same;
                else if (demo::SameOn16Bit(colour, key))
                    ++close;
            }
        if (same)
            out.Warn(pack, 0, "frame " + std::to_string(n) + ": " + std::to_string(same) +
                                  " pixels have the key colour (the top-left pixel's) under another index and are not drawn");
        if (close)
            out.Warn(pack, 0, "frame " + std::to_string(n) + ": " + std::to_string(close) +
                                  " pixels have colours a 16-bit display cannot tell from the key (the top-left pixel's) "
                                  "and are not drawn there");
    }
}

// What a clip that loaded holds that the savers would play wrongly or not at all.
void CheckClip(const std::string& name, const CAnimClip& clip, const ClipLoadReport& report, const std::string& pack,
               Findings& out) {
    // With no steps there is nothing else to check; the finding points at the loop line.
    if (clip.m_steps.empty()) {
        out.Warn(name, report.loopLine,
                 "the clip has no steps and shows nothing (an empty line right after the loop line ends the clip)");
        return;
    }
    // A drifting clip's frames are stencils that wander over the screen: those may be larger.
    for (int n = 1; !clip.m_bDrift && n <= clip.GetFrameCount(); ++n) {
        const CFrameImage* f = clip.FindFrame(n);
        if (f && f->m_pInfo && (f->m_pInfo->biWidth > kStageWidth || f->m_pInfo->biHeight > kStageHeight))
            out.Warn(name, report.packLine,
                     "frame " + std::to_string(n) + " of \"" + pack + "\" is " + std::to_string(f->m_pInfo->biWidth) +
                         " x " + std::to_string(f->m_pInfo->biHeight) + ", larger than the " + std::to_string(kStageWidth) +
                         " x " + std::to_string(kStageHeight) + " screen");
    }
    std::set<int> badFrame, badHold;
    for (std::size_t i = 0; i < clip.m_steps.size(); ++i) {
        const CMotionStep& s = clip.m_steps[i];
        const int line = i < report.stepLines.size() ? report.stepLines[i] : 0;
        // badFrame and badHold hold line numbers, so each line is reported at most once for each
        // kind of problem even when several steps carry the same number.
        if ((s.m_nFrame < 1 || s.m_nFrame > clip.GetFrameCount()) && badFrame.insert(line).second)
            out.Error(name, line,
                      "frame " + std::to_string(s.m_nFrame) + " is not in \"" + pack + "\", which holds " +
                          std::to_string(clip.GetFrameCount()) + " frame" + (clip.GetFrameCount() == 1 ? "" : "s") +
                          " (numbered from 1): the step shows nothing");
        if (s.m_nHold <= 0 && badHold.insert(line).second)
            out.Warn(name, line, "a hold of " + std::to_string(s.m_nHold) + " lasts one tick, as a hold of 1 does");
    }
    // Needs at least two steps, since one step cannot move; drifting clips are left out here as in
    // the size check.
    if (clip.m_steps.size() >= 2 && !clip.m_bDrift) {
        const CMotionStep& first = clip.m_steps.front();
        bool still = true;
        // The clip counts as still only if every step has the first step's frame and position;
        // holds are not compared.
        for (const CMotionStep& s : clip.m_steps)
            if (s.m_nFrame != first.m_nFrame || s.m_x != first.m_x || s.m_y != first.m_y) still = false;
        if (still)
            out.Warn(name, report.packLine,
                     "the clip never moves nor changes frame over its " + std::to_string(clip.m_steps.size()) + " steps");
    }
}

}  // namespace

bool CheckScene(const std::string& dataDir, const std::string& name, Findings& out, std::set<std::string>& packsSeen) {
    CStdioFile file;
    // The only path that returns false, and it reports nothing, so the caller decides whether a
    // missing file is an error.
    if (!file.Open(dataDir + name, CFile::modeRead | CFile::typeText)) return false;
    if (file.GetLength() > kMaxTextFileBytes) {
        out.Error(name, 0, "the file is longer than " + std::to_string(kMaxTextFileBytes) + " bytes; the savers do not read it");
        return true;
    }
    try {
        std::string line;
        file.ReadString(line);
        // The header is compared exactly; trimming is used only to add the hint when blanks or
        // other bytes are the only difference.
        if (line != kMotionConfigHeader) {
            std::string why = std::string("the first line must be exactly \"") + kMotionConfigHeader + "\"";
            if (Trimmed(line) == kMotionConfigHeader) why += " (this one has blanks or other bytes around it)";
            out.Error(name, 1, why + "; the scene shows nothing");
            return true;
        }
        // This reads the preamble line, which is skipped; if there is none, the file ends right
        // after the header.
        if (!ReadNextNonEmptyLine(&file, line)) {
            out.Warn(name, 0, "the scene has no clips");
            return true;
        }
        if (LooksLikePackLine(line))
            out.Warn(name, file.GetLineNumber(),
                     "the line after the header is read as the preamble and skipped, but this looks like a pack "
                     "line; put a line of text (the scene's title) before it");

        // One budget of kMaxSteps for the whole scene: each clip's steps are subtracted, and the
        // rest is passed to the next Load.
        std::int64_t stepsLeft = kMaxSteps;
        int clips = 0;
        bool failed = false;
        while (true) {
            CAnimClip clip;
            ClipLoadReport report;
            clip.SetLoadReport(&report);
            if (!clip.Load(&file, dataDir, 8, nullptr, stepsLeft)) {
                // End of file is how the clip list normally ends, so it is not counted as a
                // failure.
                if (report.endOfFile) break;
                failed = true;
                // Names in the folder, as the author wrote them.
                std::string why = report.why;
                // Removes every copy of the folder path from the reason: "data/x.dat not found"
                // becomes "x.dat not found".
                for (std::size_t at; !dataDir.empty() && (at = why.find(dataDir)) != std::string::npos;)
                    why.erase(at, dataDir.size());
                // The pack path without the folder prefix; taking the min keeps substr from
                // throwing on a path shorter than the folder.
                const std::string packText = report.packPath.substr(std::min(dataDir.size(), report.packPath.size()));
                // If the failure is on the pack line and that text looks like a step line, the
                // probable cause is an empty line among the steps.
                if (report.line == report.packLine && LooksLikeStepLine(packText))
                    why += " (an empty line among the steps ended the clip before, and this step line was taken "
                           "for the next clip's pack line)";
                out.Error(name, report.line, why + "; the scene's clips end here");
                break;
            }
            ++clips;
            stepsLeft -= clip.m_nSteps;
            const std::string pack = report.packPath.substr(std::min(dataDir.size(), report.packPath.size()));
            CheckClip(name, clip, report, pack, out);
            // A stencil (a drifting clip) paints with its key colour: nothing to check there.
            if (!clip.m_bDrift && packsSeen.insert(pack).second) CheckKeyColours(pack, clip, out);
        }
        if (clips == 0 && !failed) out.Warn(name, 0, "the scene has no clips");
    } catch (const CFileException&) {
        out.Error(name, file.GetLineNumber(), "the file could not be read");
    }
    return true;
}

}  // namespace lumi::check
