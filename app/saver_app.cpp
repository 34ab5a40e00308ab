/*
 * Turns the command line into a start-up decision and carries it out for the application object.
 * DecideStartup reads only args[1] (and args[2] for a preview) and asks the two mode readers only
 * for the s switch. InitInstance calls it once, keeps the result in m_decision, clears
 * m_missingDataDir, then opens the selection dialog, the preview child or the mode's saver window.
 * A TRUE return leaves that window in m_pMainWnd; FALSE ends the run, and ExitInstance then gives
 * 1 only when the data folder was missing.
 */
#include "app/saver_app.h"

#include <cstdlib>

#include "app/ui/preview_wnd.h"
#include "app/ui/select_saver_dlg.h"
#include "platform/core/backend.h"
#include "platform/core/file.h"
#include "platform/core/settings_store.h"
#include "platform/core/wnd.h"
#include "resources/strings.h"
#include "savers/saver_stage.h"

namespace lumi {
namespace {

// The host's window number: leading blanks, one sign, digits up to the first non-digit.
std::int32_t ParseHandle(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Digits accumulate in 64 bits and are clamped at 0xFFFFFFFF, so a long digit run cannot
    // overflow; " 12ab" gives 12, and text with no digits gives 0.
    std::int64_t v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = v * 10 + (text[i++] - '0');
        if (v > 0xFFFFFFFFLL) v = 0xFFFFFFFFLL;  // keeps to 32 bits as the conversion does
    }
    // The cast keeps the low 32 bits, so "4294967295" comes back as -1 while "-5" stays -5.
    return static_cast<std::int32_t>(negative ? -v : v);
}
}  // namespace

std::string DescribeStoreFailure(const StoreFailure& failure) {
    std::string reason;
    switch (failure.reason) {
        case StoreFailure::Unknown: break;
        case StoreFailure::NotPermitted: reason = LoadText(IDS_STORE_NOT_PERMITTED); break;
        case StoreFailure::ReadOnly: reason = LoadText(IDS_STORE_READ_ONLY); break;
        case StoreFailure::NoSpace: reason = LoadText(IDS_STORE_NO_SPACE); break;
        case StoreFailure::TooLarge: reason = LoadText(IDS_FILE_TOO_LARGE); break;
        case StoreFailure::Other: reason = FormatText(IDS_STORE_OTHER, {failure.detail}); break;
    }
    std::string text = failure.where;
    // The newline goes in only when both the place and the reason exist; Unknown leaves just the
    // place, which may itself be empty.
    if (!reason.empty()) text += (text.empty() ? "" : "\n") + reason;
    return text;
}

BOOL MatchSwitch(const std::string& argument, const char* letter) {
    std::string first = argument.substr(0, 1);
    std::string switchLetter = first;
    // A lone "/" or "-" leaves an empty letter that matches none of c, p or s; without a prefix
    // the first character is the letter, so "s", "-s" and "/sfoo" all match "s".
    if (first == "/" || first == "-") switchLetter = argument.size() > 1 ? argument.substr(1, 1) : std::string();
    return switchLetter == letter ? TRUE : FALSE;
}

CSaverApp::CSaverApp(std::span<const OpenSaverFn> savers) : m_savers(savers) {}

CSaverApp::~CSaverApp() = default;

StartupDecision DecideStartup(const std::vector<std::string>& args, const std::function<int()>& readDemo,
                              const std::function<int()>& readSaver) {
    StartupDecision d;
    // No switch at all opens the configuration, just as /c does.
    if (args.size() <= 1) {
        d.road = StartupDecision::Configure;
        return d;
    }
    const std::string& arg = args[1];
    if (MatchSwitch(arg, "c")) {
        d.road = StartupDecision::Configure;
    } else if (MatchSwitch(arg, "p")) {
        // The preview needs a host window: without its number there is nothing to show in.
        if (args.size() >= 3) d.hostHandle = ParseHandle(args[2]);
        // A handle of 0, from a missing third argument or text with no digits such as "abc",
        // counts as no host window.
        if (d.hostHandle != 0) d.road = StartupDecision::Preview;
        else d.why = StartupDecision::NoHostWindow;
    } else if (MatchSwitch(arg, "s")) {
        int mode = readDemo();
        // A stored DemoSaverNum of 0 or more wins; otherwise SaverNum is used, and a missing or
        // negative one falls back to mode 0, so mode is never negative here.
        d.modeIsDemo = mode >= 0;
        if (mode < 0) {
            mode = readSaver();
            if (mode < 0) mode = 0;
        }
        // The value is kept even when out of range so the End message can name it: DemoSaverNum 7
        // gives ModeOutOfRange with mode 7 and modeIsDemo true.
        d.mode = mode;
        // A demonstration value of 0 or more is never replaced, even out of range.
        if (static_cast<unsigned>(mode) <= 4) d.road = StartupDecision::Run;
        else d.why = StartupDecision::ModeOutOfRange;
    } else {
        // Any other first argument, such as "/x" or "help", ends the run with this reason.
        d.why = StartupDecision::UnknownSwitch;
    }
    return d;
}

BOOL CSaverApp::InitInstance() {
    m_decision = DecideStartup(m_args, [this] { return ReadDemoSaverNum(); }, [this] { return ReadSaverNum(); });
    m_missingDataDir.clear();
    const StartupDecision& d = m_decision;
    switch (d.road) {
        case StartupDecision::Configure:
            // The configure road returns FALSE after the modal dialog closes, so the run ends
            // there.
            RunSelectionDialog();
            return FALSE;
        case StartupDecision::Preview: {
            // The number is widened through uint32, so a negative parse result becomes a high
            // window number instead of being sign-extended.
            CWnd* preview = CreatePreviewWindow(static_cast<HWND>(static_cast<std::uint32_t>(d.hostHandle)));
            if (!preview) return FALSE;
            m_pMainWnd = preview;
            return TRUE;
        }
        case StartupDecision::Run: {
            // DecideStartup bounds the mode only to 0..4; a shorter saver table still ends the run
            // here instead of indexing past its end.
            if (static_cast<std::size_t>(d.mode) >= m_savers.size()) return FALSE;
            std::string dataDir;
            GetDataDir(dataDir);
            // Without its data a saver would show nothing, or one message per file it misses.
            if (!FolderExists(dataDir)) {
                m_missingDataDir = dataDir;
                AfxMessageBox(TextWithFile(IDS_DATA_FOLDER_MISSING, dataDir));
                return FALSE;
            }
            // The saver draws on its stage; the backend shows it on the physical screen.
            Backend& platform = ThePlatform();
            // The stage is set before the saver window is opened; it is sized from the mode, the
            // stored Scale and the physical screen, with black margins.
            platform.SetStage(StageForMode(d.mode, ReadScale(), platform.PhysicalScreenSize()));
            platform.SetStageMargin(Rgb{0, 0, 0});
            CWnd* saver = m_savers[static_cast<std::size_t>(d.mode)](dataDir);
            // A null window from the mode's opener ends the run without a message.
            if (!saver) return FALSE;
            m_pMainWnd = saver;
            return TRUE;
        }
        case StartupDecision::End: break;
    }
    return FALSE;
}

// Only a missing data folder gives 1; every other way the run ends gives 0.
int CSaverApp::ExitInstance() { return m_missingDataDir.empty() ? 0 : 1; }

void CSaverApp::RunSelectionDialog() {
    CSelectSaverDlg dlg(nullptr);
    // A missing or negative SaverNum preselects the first radio button.
    dlg.m_nSaver = ReadSaverNum();
    if (dlg.m_nSaver < 0) dlg.m_nSaver = 0;
    // OK stores the choice; a write that fails is told and the dialog stays open.
    dlg.m_store = [this](int mode, std::string& why) {
        if (WriteSaverNum(mode)) return true;
        // The failure is read from the store right after the failed write, so it describes that
        // write.
        why = DescribeStoreFailure(ThePlatform().Settings().LastWriteFailure());
        return false;
    };
    dlg.DoModal();
}

}  // namespace lumi
