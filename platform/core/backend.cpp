/*
 * Holds the process's one backend. ThePlatform aborts with a message when none is installed, while
 * InstalledPlatform returns null.
 */
#include "platform/core/backend.h"

#include <cstdio>
#include <cstdlib>

namespace lumi {
namespace {
Backend* s_backend = nullptr;
}

Backend& ThePlatform() {
    if (!s_backend) {
        std::fputs("lumidrea: no platform backend installed\n", stderr);
        std::abort();
    }
    return *s_backend;
}

// The default ignores the reason.
void Backend::EndRun(int code, const std::string&) {
    ExitProcess(code);
    std::abort();  // ExitProcess never comes back
}

void SetPlatform(Backend* backend) { s_backend = backend; }

Backend* InstalledPlatform() { return s_backend; }

}  // namespace lumi
