/*
 * Stores findings in the order they are added and writes them either as compiler-style text or as
 * one JSON object. Error and Warn only append, and nothing sorts or merges, so the report follows
 * the order in which the checks ran. The text form joins the folder to each file name, while the
 * JSON form gives the folder once and each file name as it was stored.
 */
#include "tools/check/findings.h"

#include <algorithm>

#include "tools/render/event_log.h"

namespace lumi::check {

void Findings::Error(const std::string& file, int line, std::string message) {
    m_all.push_back({file, line, Severity::Error, std::move(message)});
}

void Findings::Warn(const std::string& file, int line, std::string message) {
    m_all.push_back({file, line, Severity::Warning, std::move(message)});
}

bool Findings::HasErrors() const {
    return std::any_of(m_all.begin(), m_all.end(), [](const Finding& f) { return f.severity == Severity::Error; });
}

namespace {
const char* SeverityName(Severity s) { return s == Severity::Error ? "error" : "warning"; }

// Joins with '/' unless the folder already ends in a separator; when either part is empty the
// other is used alone: ("data", "") gives "data" and ("", "a.cfg") gives "a.cfg".
std::string InFolder(const std::string& dataDir, const std::string& file) {
    if (dataDir.empty() || file.empty()) return dataDir.empty() ? file : dataDir;
    const char last = dataDir.back();
    return last == '/' || last == '\\' ? dataDir + file : dataDir + "/" + file;
}
}  // namespace

void WriteText(std::ostream& out, const std::string& dataDir, const std::vector<Finding>& findings) {
    for (const Finding& f : findings) {
        out << InFolder(dataDir, f.file);
        if (f.line > 0) out << ':' << f.line;
        out << ": " << SeverityName(f.severity) << ": " << f.message << '\n';
    }
}

void WriteJson(std::ostream& out, const std::string& dataDir, const std::vector<Finding>& findings) {
    // True when there are no errors, even if there are warnings.
    const bool clean = std::none_of(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == Severity::Error; });
    out << "{\"folder\": " << render::JsonString(dataDir) << ", \"clean\": " << (clean ? "true" : "false")
        << ", \"findings\": [";
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding& f = findings[i];
        out << (i ? ",\n  " : "\n  ") << "{\"file\": " << render::JsonString(f.file) << ", \"line\": " << f.line
            << ", \"severity\": \"" << SeverityName(f.severity) << "\", \"message\": " << render::JsonString(f.message) << '}';
    }
    // An empty list closes as "[]" on the same line; otherwise each finding sits on its own
    // indented line and the bracket closes on a new line.
    out << (findings.empty() ? "]}\n" : "\n]}\n");
}

}  // namespace lumi::check
