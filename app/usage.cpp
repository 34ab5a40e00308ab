#include "app/usage.h"

namespace lumi {

std::string ProgramUsage() {
    return "usage: lumidrea [/s | /c | /p WINDOW]\n"
           "       lumidrea --root | -window-id ID [--mode N]   (as an xscreensaver hack)\n"
           "A screen saver with five modes: 0 tile, 1 wandering, 2 revue, 3 rose, 4 finger.\n"
           "\n"
           "  /s                 the chosen saver, full-screen; a key, a button or a move of more\n"
           "                     than 3 pixels ends it\n"
           "  /c                 the selection dialog (also with no argument)\n"
           "  /p WINDOW          an empty preview inside the X11 window with that (decimal) id\n"
           "  --root             as a hack: draw into the root window or the daemon's virtual root\n"
           "  -window-id ID      as a hack: draw into that window (hex or decimal); also taken from\n"
           "                     XSCREENSAVER_WINDOW\n"
           "  --mode N           as a hack: play mode N instead of the chosen one\n"
           "  --help             this text\n"
           "\n"
           "Settings: [Settings] in $LUMIDREA_SETTINGS, else $XDG_CONFIG_HOME/lumidrea/settings.ini,\n"
           "else ~/.config/lumidrea/settings.ini:\n"
           "  SaverNum=N         the chosen mode\n"
           "  DemoSaverNum=N     overrides SaverNum when 0 or more\n"
           "  AppDir=DIR         the installation folder; the data files lie in DIR/dat/\n"
           "  Scale=N            the savers' 640x480 stage shown N times bigger, each pixel an NxN\n"
           "                     block (1 to 8); absent or 0: automatic, the largest N that fits the\n"
           "                     screen (the finger saver by its band), and on a screen or window\n"
           "                     smaller than the stage the stage reduced to fit. The wandering\n"
           "                     saver always plays at 1.\n";
}

}  // namespace lumi
