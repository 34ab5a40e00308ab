#include "app/run_program.h"

#include <cstdio>

#include "app/saver_app.h"
#include "platform/core/settings_store.h"
#include "platform/headless/headless_backend.h"

namespace lumi {

// Until a desktop backend is built in, the program runs on the simulated screen for ten
// simulated seconds and reports what it would have shown.
int RunLumidrea(const std::vector<std::string>& args) {
    HeadlessBackend backend;
    IniSettingsStore settings(IniSettingsStore::DefaultPath());
    backend.UseSettings(&settings);
    backend.RunUntil(10'000);
    backend.answerMessage = [](const HeadlessBackend::MessageRecord& m) {
        std::fprintf(stderr, "[%s] %s\n", m.caption.c_str(), m.text.c_str());
        return 1;
    };
    std::fprintf(stderr, "lumidrea: no display backend in this build; running on the simulated screen\n");
    CSaverApp app;
    return backend.RunProgram([&] { return app.Run(args); });
}

}  // namespace lumi
