// The files of the demo data folder, built in memory by the scene makers and then written out.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/pack_writer.h"

namespace lumi::demo {

class DataSet {
public:
    bool Has(const std::string& name) const { return m_files.count(name) != 0; }
    void AddPack(const std::string& name, const std::vector<PackFrame>& frames);
    void AddScene(const std::string& name, const MotionConfigPlan& scene);
    void AddText(const std::string& name, const std::string& text);
    void AddBytes(const std::string& name, std::vector<std::uint8_t> bytes);
    const std::map<std::string, std::vector<std::uint8_t>>& Files() const { return m_files; }

    // Writes every file into `folder` (made if missing). False with a reason on failure.
    bool WriteTo(const std::string& folder, std::string& error) const;

private:
    std::map<std::string, std::vector<std::uint8_t>> m_files;
};

}  // namespace lumi::demo
