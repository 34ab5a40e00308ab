/*
 * Runs every check over a data folder and turns the results into the tool's report and exit
 * status. CheckDataFolder maps each scene file to the saver that plays it: first the fixed list
 * from SaverScenes, then the scenes that conf.lst leads to. It checks those scenes, then every
 * other .cfg file in the folder, then the tile pictures. All the checks add to one Findings and
 * share `packsSeen`, so a pack used by several scenes is looked at once. RunCheck parses the
 * arguments and installs a headless backend before checking, then writes text or JSON.
 */
#include "tools/check/data_check.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>

#include "platform/core/file.h"
#include "platform/headless/headless_backend.h"
#include "tools/check/conf_check.h"
#include "tools/check/picture_check.h"
#include "tools/check/scene_check.h"
#include "tools/render/data_location.h"

namespace lumi::check {
namespace fs = std::filesystem;

// Builds bara1.cfg to bara4.cfg, yubi1.cfg to yubi12.cfg and review.cfg: seventeen names in all.
std::vector<NeededScene> SaverScenes() {
    std::vector<NeededScene> out;
    for (int i = 1; i <= 4; ++i) out.push_back({"bara" + std::to_string(i) + ".cfg", "the rose saver"});
    for (int i = 1; i <= 12; ++i) out.push_back({"yubi" + std::to_string(i) + ".cfg", "the finger saver"});
    out.push_back({"review.cfg", "the revue saver"});
    return out;
}

std::vector<Finding> CheckDataFolder(const std::string& folder) {
    Findings found;
    std::string dataDir = folder;
    // Adds '/' unless a separator already ends the path, because the checks join names by plain
    // concatenation; an empty folder stays empty.
    if (!dataDir.empty() && dataDir.back() != '/' && dataDir.back() != '\\') dataDir += '/';
    std::error_code ec;
    // Passing ec means a failure does not throw; a path that cannot be tested counts as no folder.
    if (!fs::is_directory(NativePath(folder), ec)) {
        found.Error("", 0, "no such folder");
        return found.All();
    }

    std::map<std::string, std::string> scenes;  // name -> who plays it
    for (const NeededScene& s : SaverScenes()) scenes[s.name] = s.saver;
    std::set<std::string> wander;
    CheckConfList(dataDir, found, wander);
    // emplace leaves existing entries alone, so for a scene that both a fixed saver and conf.lst
    // name, the fixed saver is the one named.
    for (const std::string& name : wander) scenes.emplace(name, "the wandering saver (conf.lst)");

    std::set<std::string> checked, packsSeen;
    // The map is walked in name order, so scenes are checked in sorted order whatever order the
    // savers list them in.
    for (const auto& [name, saver] : scenes) {
        checked.insert(name);
        // CheckScene returns false only when it cannot open the file, and only then is the scene
        // reported missing, with the saver taken from the map.
        if (!CheckScene(dataDir, name, found, packsSeen)) found.Error(name, 0, "missing: " + saver + " plays it");
    }
    // Scenes no saver names are checked too: an author's scene waiting to be installed.
    std::vector<std::string> others;
    // Built with ec, so a folder that cannot be listed gives no extra scenes instead of throwing.
    for (const auto& entry : fs::directory_iterator(NativePath(folder), ec)) {
        const std::string name = entry.path().filename().string();
        // The ".cfg" match is case-sensitive and needs at least one character before it; names
        // already checked are skipped.
        if (entry.is_regular_file(ec) && name.size() > 4 && name.substr(name.size() - 4) == ".cfg" && !checked.count(name))
            others.push_back(name);
    }
    // Sorted so the findings come out in the same order whatever order the directory listing
    // returns.
    std::sort(others.begin(), others.end());
    for (const std::string& name : others) CheckScene(dataDir, name, found, packsSeen);

    CheckTilePictures(dataDir, found);
    return found.All();
}

namespace {
const char kUsage[] =
    "usage: lumidrea-check [--json] [DATA_DIR]\n"
    "Reads every file the savers read from DATA_DIR (default: the installed data folder) and\n"
    "reports each problem as file:line: message. Exit status 0 when there are no errors, 1 when\n"
    "there are, 2 for a bad command line.\n";
}

// Any argument that starts with '-' and is not a known option is refused, but a lone "-" is taken
// as the folder; --help returns 0 at once, wherever it appears.
int RunCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool json = false;
    std::string folder;
    for (const std::string& a : args) {
        if (a == "--json") {
            json = true;
        } else if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        } else if (a.size() > 1 && a[0] == '-') {
            err << "lumidrea-check: unknown option " << a << "\n" << kUsage;
            return 2;
        } else if (folder.empty()) {
            folder = a;
        } else {
            err << "lumidrea-check: one data folder at most\n" << kUsage;
            return 2;
        }
    }
    if (folder.empty()) folder = render::DefaultDataDir();

    // The loaders tell their user through message boxes; here the findings say it instead.
    HeadlessBackend backend;
    // Must be installed before CheckDataFolder runs, because the loaders show their messages
    // through the installed backend.
    backend.Install();
    const std::vector<Finding> findings = CheckDataFolder(folder);
    if (json)
        WriteJson(out, folder, findings);
    else
        WriteText(out, folder, findings);
    const bool errors = std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == Severity::Error; });
    if (!json) {
        // The error count is the total minus the warnings, since a finding has only these two
        // severities; the summary goes to err when there are errors.
        const auto warnings = std::count_if(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == Severity::Warning; });
        (errors ? err : out) << folder << ": " << (findings.size() - static_cast<std::size_t>(warnings)) << " error(s), " << warnings
                             << " warning(s)\n";
    }
    return errors ? 1 : 0;
}

}  // namespace lumi::check
