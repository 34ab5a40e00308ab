// The saver modes as start-up sees them: one way to open each mode's full-screen window.
#pragma once
#include <span>
#include <string>

namespace lumi {

class CWnd;

// Saver mode indexes, as stored in the settings and carried by the dialog's radio buttons.
enum SaverMode : int { kTileSaver = 0, kWanderSaver = 1, kRevueSaver = 2, kRoseSaver = 3, kFingerSaver = 4 };

// Makes a saver's window object on the heap, for the data folder (with its trailing separator),
// and creates its window. Returns the window, which then owns itself, or null when it could not
// be created.
using OpenSaverFn = CWnd* (*)(const std::string& dataDir);

// The five modes, indexed by their mode number.
std::span<const OpenSaverFn> SaverModes();

}  // namespace lumi
