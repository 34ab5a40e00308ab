// What every fuzz target stands on: a data folder in memory-backed temporary storage, a
// simulated screen of a chosen depth with an owner window, and the process-wide state put back
// before each input, so inputs do not depend on each other.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/pixels.h"
#include "platform/core/wnd.h"
#include "platform/headless/headless_backend.h"

namespace lumi::fuzz {

// The data folder of this process (with its trailing '/'): made at the first call, removed at exit.
const std::string& DataFolder();
// Writes bytes as a file of the data folder; returns its full path.
std::string WriteDataFile(const std::string& name, const std::uint8_t* data, std::size_t size);
std::string WriteDataFile(const std::string& name, const std::string& text);

// Drift velocity, random generator, the files told as too long, the installed backend's fault
// plan, and the saver window's cursor record back to their start.
void ResetProcessState();

// A simulated screen and a visible window covering it, made once and kept for the process:
// making a screen for every input would cost more than most inputs' reading.
class Stage {
public:
    explicit Stage(PixelFormat format, int width = 320, int height = 240);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // Before each input: makes this screen the process's, forgets what earlier inputs showed
    // and puts back the process-wide state.
    void Enter();

    HeadlessBackend backend;
    CWnd window;
};

}  // namespace lumi::fuzz
