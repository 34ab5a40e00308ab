// Runs the built tools as their users do: a separate process, its exit status and its output.
#pragma once
#include <string>
#include <vector>

namespace lumi::tooltest {

struct ToolRun {
    int status = -1;  // exit status, or -1 when the process did not exit normally
    std::string out, err;
};

ToolRun RunTool(const std::string& program, const std::vector<std::string>& args);
ToolRun RunRender(const std::vector<std::string>& args);

// A fresh empty folder under the system's temporary folder, removed when this goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string ReadFileText(const std::string& path);

}  // namespace lumi::tooltest
