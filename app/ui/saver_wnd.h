// The base of the full-screen saver windows: a topmost borderless window over the whole
// screen with an invisible cursor, ended by the first key, button or real mouse movement.
#pragma once
#include <string>
#include <utility>

#include "platform/core/window_manager.h"
#include "platform/core/wnd.h"

namespace lumi {

class CSaverWnd : public CWnd {
public:
    CSaverWnd() = default;
    // `dataDir`: the folder (with its trailing separator) that the saver's file names follow.
    explicit CSaverWnd(std::string dataDir) : m_strDataDir(std::move(dataDir)) {}
    ~CSaverWnd() override = default;

    const std::string& DataDir() const { return m_strDataDir; }
    // A data file's full path: the data folder followed directly by the name.
    std::string DataFilePath(const std::string& fileName) const { return m_strDataDir + fileName; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

    // The window class and creation shared by every saver (creation variants white, black, none).
    static WndClass SaverClass(Background variant);
    BOOL CreateSaverWindow(Background variant);

    // The process-wide movement test (tests reset it between runs of a process they simulate).
    static void ResetMovementTest();

private:
    void MovementTest();
    void NudgeCursor();
    void RequestClose();

    std::string m_strDataDir;
};

}  // namespace lumi
