/*
 * Finds and loads the GTK dialog module on first need, starts it with a host that carries the
 * cancel check, the text loader and the X error handler, and forwards dialogs and message boxes to
 * it. Loading is tried once. When it fails, dialogs answer IDCANCEL and message boxes answer their
 * first button.
 */
#include "platform/desktop/gtk_ui.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

#include "platform/core/file.h"
#include "platform/desktop/x11_connection.h"

namespace lumi {
namespace {

// The module's entry, or null (with the reason on stderr) when no candidate loads. The module
// stays loaded for the life of the process: GTK cannot be unloaded.
StartDialogToolkitFn LoadToolkit() {
    std::string why = "not found";
    for (const std::string& path : DialogToolkitCandidates(ExecutableFolder())) {
        std::error_code ec;
        // Missing files are skipped without changing the reason reported.
        if (!std::filesystem::exists(path, ec)) continue;
        // RTLD_NOW makes a library missing under the module fail here rather than at a later call;
        // RTLD_LOCAL keeps GTK's symbols from the global namespace.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            why = dlerror();
            continue;
        }
        if (auto start = reinterpret_cast<StartDialogToolkitFn>(dlsym(module, kStartDialogToolkit))) return start;
        why = path + ": no " + kStartDialogToolkit;
        dlclose(module);
    }
    std::fprintf(stderr, "lumidrea: cannot load the dialog module %s: %s\n", kDialogToolkitModule, why.c_str());
    return nullptr;
}

}  // namespace

std::vector<std::string> DialogToolkitCandidates(const std::string& programFolder) {
    // With no folder, there are no candidates, and loading reports "not found".
    if (programFolder.empty()) return {};
    const std::filesystem::path folder(programFolder);
    return {(folder / "lib" / "lumidrea" / "modules" / kDialogToolkitModule).string(),
            (folder.parent_path() / "lib" / "lumidrea" / "modules" / kDialogToolkitModule).string()};
}

GtkUi::GtkUi(std::function<bool()> cancelRequested) {
    m_host.cancelRequested = std::move(cancelRequested);
    m_host.loadText = &LoadText;
    m_host.toolkitDisplayOpened = &X11Connection::ReinstallErrorHandler;
}

GtkUi::~GtkUi() = default;

bool GtkUi::Available() {
    // A failure is remembered as -1, so later calls neither reload nor retry.
    if (m_state == 0) {
        StartDialogToolkitFn start = LoadToolkit();
        m_toolkit.reset(start ? start(&m_host) : nullptr);
        m_state = m_toolkit ? 1 : -1;
    }
    return m_state == 1;
}

int GtkUi::RunDialog(const DialogTemplate& dlg, std::map<int, bool>& radios) {
    if (!Available()) return IDCANCEL;
    return m_toolkit->RunDialog(dlg, radios);
}

int GtkUi::MessageBox(const std::string& text, const std::string& caption, UINT type, unsigned long aboveXWindow) {
    if (!Available()) return DefaultAnswer(type);
    return m_toolkit->MessageBox(text, caption, type, aboveXWindow);
}

}  // namespace lumi
