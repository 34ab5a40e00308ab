// conf.lst as the wandering saver reads it: every key it may ask of [CONFIG] and [MOVE], each
// answer turned into the name of the scene file it would load.
#include <cstddef>
#include <cstdint>
#include <string>

#include "savers/wander_conf.h"
#include "savers/wander_saver_wnd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumi;
    const IniFile conf = IniFile::Parse(std::string(reinterpret_cast<const char*>(data), size));
    constexpr int kConfigKeys = 46;
    for (int key = 0; key < kConfigKeys; ++key) WanderSceneFileName(WanderSceneNumber(conf, "CONFIG", key));
    for (int key = 0; key < CWanderSaverWnd::kDirections; ++key)
        WanderSceneFileName(WanderSceneNumber(conf, "MOVE", key));
    return 0;
}
