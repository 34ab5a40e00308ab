// The application object: reads the command-line switch once and takes one road (configure,
// preview or run), and keeps the settings operations that every part reaches through it.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/app.h"
#include "savers/saver_modes.h"

namespace lumi {

// TRUE when the argument's switch letter (after an optional '/' or '-') equals `letter`,
// compared case-sensitively. Whatever follows the letter is ignored.
BOOL MatchSwitch(const std::string& argument, const char* letter);

struct StoreFailure;
// Where and why a store failed, in the user's words: the file (or key) on one line, the reason
// on the next. Empty when the store could not tell.
std::string DescribeStoreFailure(const StoreFailure& failure);

// Which road start-up takes: pure logic over the arguments and the two mode settings.
struct StartupDecision {
    enum Road { End, Configure, Preview, Run };
    // Why the End road was taken.
    enum Why { Chosen, UnknownSwitch, NoHostWindow, ModeOutOfRange };
    Road road = End;
    Why why = Chosen;
    int mode = 0;              // Run: the saver mode 0..4; ModeOutOfRange: the stored value
    bool modeIsDemo = false;   // ModeOutOfRange: the value is "DemoSaverNum" (else "SaverNum")
    std::int32_t hostHandle = 0;  // Preview: the host's window number
};
// `readDemo` and `readSaver` give the stored values or -1; they are asked only on the run road.
StartupDecision DecideStartup(const std::vector<std::string>& args, const std::function<int()>& readDemo,
                              const std::function<int()>& readSaver);

class CSaverApp : public CWinApp {
public:
    // `savers`: how each mode's window is opened, indexed by mode (the entry point hands them in).
    explicit CSaverApp(std::span<const OpenSaverFn> savers);
    ~CSaverApp() override;
    BOOL InitInstance() override;
    // 1 when the run could not start for want of its data folder, else 0.
    int ExitInstance() override;

    // What start-up decided in this run.
    const StartupDecision& Decision() const { return m_decision; }
    // The data folder the run road wanted and did not find; empty when it was there.
    const std::string& MissingDataFolder() const { return m_missingDataDir; }

    // Settings (read afresh at every call).
    BOOL WriteSaverNum(int mode);
    int ReadSaverNum();
    int ReadDemoSaverNum();
    void ReadAppDir(std::string& dir);
    // The stored `Scale`: nothing when absent or unreadable (see StageForMode for its meaning).
    std::optional<std::int32_t> ReadScale();
    // The folder that data file names are appended to (with its trailing separator); empty
    // when no installation folder is stored.
    void GetDataDir(std::string& dir);

    // A data folder that replaces the settings' one for this run (the preview tool's --data,
    // or the installed demo data when no installation folder is stored). Empty: none.
    void OverrideDataDir(const std::string& dir);

    // The configure road: the selection dialog, storing the choice on OK.
    void RunSelectionDialog();

private:
    std::span<const OpenSaverFn> m_savers;
    std::string m_dataDirOverride;
    StartupDecision m_decision;
    std::string m_missingDataDir;
};

}  // namespace lumi
