#include "platform/desktop/x11_connection.h"

// Last: Xlib's internal header defines macros (min, max) that C++ headers must not meet.
#include <X11/Xlibint.h>

namespace lumi {

bool RequestsUnsent(_XDisplay* display) { return display->bufptr != display->buffer; }

void SendUnsent(_XDisplay* display) {
    if (RequestsUnsent(display)) XFlush(display);
}

}  // namespace lumi
