// What lumidrea-check found: problems and warnings, each at a file and line of the data folder,
// written compiler style (file:line: message) or as JSON for other tools.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace lumi::check {

enum class Severity { Error, Warning };

struct Finding {
    std::string file;  // relative to the data folder
    int line = 0;      // counting from 1; 0 for the file as a whole
    Severity severity = Severity::Error;
    std::string message;
};

class Findings {
public:
    void Error(const std::string& file, int line, std::string message);
    void Warn(const std::string& file, int line, std::string message);
    const std::vector<Finding>& All() const { return m_all; }
    bool HasErrors() const;
    bool HasAny() const { return !m_all.empty(); }

private:
    std::vector<Finding> m_all;
};

// "DIR/file:line: error: message", one a line; a line of 0 is left out.
void WriteText(std::ostream& out, const std::string& dataDir, const std::vector<Finding>& findings);
// {"folder": ..., "clean": ..., "findings": [{"file", "line", "severity", "message"}, ...]}
void WriteJson(std::ostream& out, const std::string& dataDir, const std::vector<Finding>& findings);

}  // namespace lumi::check
