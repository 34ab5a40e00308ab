/*
 * Keeps every generated file as bytes in a map keyed by name. Packs and scenes are encoded when
 * they are added, and WriteTo later copies the whole map to a folder.
 */
#include "tools/demo_data/data_set.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace lumi::demo {

void DataSet::AddBytes(const std::string& name, std::vector<std::uint8_t> bytes) {
    // Two makers claiming one name would silently lose a file.
    if (Has(name)) throw std::logic_error("demo data file made twice: " + name);
    m_files.emplace(name, std::move(bytes));
}

void DataSet::AddPack(const std::string& name, const std::vector<PackFrame>& frames) {
    AddBytes(name, BuildFramePack(frames));
}

void DataSet::AddScene(const std::string& name, const MotionConfigPlan& scene) { AddText(name, BuildMotionConfig(scene)); }

void DataSet::AddText(const std::string& name, const std::string& text) {
    // The text's bytes are stored as they are, with no terminator added.
    AddBytes(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

bool DataSet::WriteTo(const std::string& folder, std::string& error) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error code is ignored on purpose; the is_directory check that follows decides success,
    // so a folder that already exists passes.
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder)) {
        error = "cannot make the folder " + folder;
        return false;
    }
    // The map writes files in name order and stops at the first failure, so files written before
    // it stay on disk.
    for (const auto& [name, bytes] : m_files) {
        const fs::path path = fs::path(folder) / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the stream, so a failed final write shows up in the stream state checked
        // next.
        out.close();
        if (!out) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

}  // namespace lumi::demo
