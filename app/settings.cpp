// The five settings operations of the application object over the platform's settings store.
#include "app/saver_app.h"
#include "platform/core/backend.h"
#include "platform/core/settings_store.h"

namespace lumi {
namespace {
#ifdef _WIN32
// The separator appended to folders: "/opt/lumi" becomes "/opt/lumi/", and on Windows "C:\x"
// becomes "C:\x\".
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif
}  // namespace

BOOL CSaverApp::WriteSaverNum(int mode) { return ThePlatform().Settings().WriteInt("SaverNum", mode) ? TRUE : FALSE; }

// An absent value reads as -1, which DecideStartup and the dialog take as not stored.
int CSaverApp::ReadSaverNum() { return ThePlatform().Settings().ReadInt("SaverNum").value_or(-1); }

int CSaverApp::ReadDemoSaverNum() { return ThePlatform().Settings().ReadInt("DemoSaverNum").value_or(-1); }

std::optional<std::int32_t> CSaverApp::ReadScale() { return ThePlatform().Settings().ReadInt("Scale"); }

void CSaverApp::ReadAppDir(std::string& dir) {
    const auto stored = ThePlatform().Settings().ReadString("AppDir");
    if (!stored) {
        dir.clear();
        return;
    }
    dir = *stored;
    // An empty stored text gets the separator too.
    if (dir.empty() || dir.back() != kSeparator) dir += kSeparator;
}

void CSaverApp::OverrideDataDir(const std::string& dir) {
    m_dataDirOverride = dir;
    // An empty override stays empty, which GetDataDir takes as no override.
    if (!m_dataDirOverride.empty() && m_dataDirOverride.back() != kSeparator) m_dataDirOverride += kSeparator;
}

void CSaverApp::GetDataDir(std::string& dir) {
    if (!m_dataDirOverride.empty()) {
        dir = m_dataDirOverride;
        return;
    }
    // A stored AppDir of "/opt/lumi" gives "/opt/lumi/dat/"; with no AppDir the result stays
    // empty.
    ReadAppDir(dir);
    if (!dir.empty()) {
        dir += "dat";
        dir += kSeparator;
    }
}

}  // namespace lumi
