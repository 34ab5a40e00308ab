/*
 * Checks conf.lst against the keys the wandering saver reads, section by section, and collects the
 * scene files those keys name. The file is opened first only to learn whether it exists and how
 * long it is, then loaded as an IniFile whose parsed lines carry section, key, value and line
 * number. For each rule in kSections, one pass over the lines keeps the first header and the first
 * line of each valid key and warns on the rest. A second pass over keys 0 to keys - 1 reports the
 * missing ones and turns each value into a scene file name, which goes into the caller's `scenes`.
 */
#include "tools/check/conf_check.h"

#include <cctype>
#include <map>

#include "platform/core/file.h"
#include "platform/core/ini_file.h"
#include "savers/wander_conf.h"

namespace lumi::check {
namespace {
constexpr char kConf[] = "conf.lst";

// One section the saver reads: its name, matched without regard to case, and how many numbered
// keys it reads.
struct SectionRule {
    const char* name;
    int keys;  // the saver reads the keys 0 to keys - 1
};
constexpr SectionRule kSections[] = {{"CONFIG", 46}, {"MOVE", 8}};

// Compares after tolower, one byte at a time, so [config] and [Config] both match "CONFIG";
// strings of different lengths never match.
bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// True when the value begins with a digit after leading blanks and at most one sign: " 42x" and
// "-3" pass, while "x1" and "" do not.
bool StartsWithNumber(const std::string& value) {
    std::size_t i = 0;
    while (i < value.size() && std::isspace(static_cast<unsigned char>(value[i]))) ++i;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) ++i;
    return i < value.size() && std::isdigit(static_cast<unsigned char>(value[i]));
}
}  // namespace

void CheckConfList(const std::string& dataDir, Findings& out, std::set<std::string>& scenes) {
    CFile probe;
    // The file is opened only to test that it exists and to take its length; IniFile::Load below
    // reads it again by path.
    if (!probe.Open(dataDir + kConf)) {
        out.Error(kConf, 0, "missing: the wandering saver reads it to choose its scenes (without it, it plays 00.cfg and 01.cfg)");
        return;
    }
    const std::uint64_t length = probe.GetLength();
    probe.Close();
    if (length > kMaxTextFileBytes) {
        out.Error(kConf, 0, "the file is longer than " + std::to_string(kMaxTextFileBytes) + " bytes; the saver does not read it");
        return;
    }
    const IniFile conf = IniFile::Load(dataDir + kConf);
    const std::vector<IniFile::ParsedLine> lines = conf.ParsedLines();

    for (const SectionRule& rule : kSections) {
        const IniFile::ParsedLine* header = nullptr;
        std::map<int, const IniFile::ParsedLine*> firstOfKey;
        for (const IniFile::ParsedLine& l : lines) {
            if (!EqualNoCase(l.section, rule.name)) continue;
            if (l.isHeader) {
                // Only the first header counts; its line number is where an error about missing
                // keys is reported.
                if (!header) header = &l;
                continue;
            }
            bool numeric = !l.key.empty();
            for (char c : l.key) numeric = numeric && std::isdigit(static_cast<unsigned char>(c));
            // Keys of four characters or more are never parsed, so stoi cannot overflow: "0007"
            // stays -1, while "007" parses to 7.
            const int key = numeric && l.key.size() < 4 ? std::stoi(l.key) : -1;
            // The round trip through to_string rejects leading zeros: "007" parses to 7, but "7"
            // != "007", so the line is warned about and skipped.
            if (key < 0 || key >= rule.keys || std::to_string(key) != l.key) {
                out.Warn(kConf, l.number, std::string("the saver never reads the key \"") + l.key + "\" of [" + rule.name +
                                              "]: it reads the keys 0 to " + std::to_string(rule.keys - 1));
                continue;
            }
            // A repeated key is reported against the first line the map already holds; the later
            // line never replaces it.
            if (firstOfKey.count(key)) {
                out.Warn(kConf, l.number, "the key " + l.key + " appears again in [" + rule.name + "]; the first one (line " +
                                              std::to_string(firstOfKey[key]->number) + ") is the one read");
                continue;
            }
            firstOfKey[key] = &l;
        }
        // Without a header, one error stands for the whole section rather than one error for each
        // missing key.
        if (!header) {
            out.Error(kConf, 0, std::string("the section [") + rule.name + "] is missing");
            continue;
        }
        std::string missing;
        for (int key = 0; key < rule.keys; ++key) {
            auto found = firstOfKey.find(key);
            if (found == firstOfKey.end()) {
                // Builds a list such as "3, 7, 12"; the comma test below then chooses between
                // "key" and "keys".
                missing += (missing.empty() ? "" : ", ") + std::to_string(key);
                continue;
            }
            const IniFile::ParsedLine& l = *found->second;
            // The number comes from the same reader the saver uses, looked up by section and key
            // rather than taken from l.value; the value must both start with a digit and give a
            // number of 1 or more.
            const int number = WanderSceneNumber(conf, rule.name, key);
            if (!StartsWithNumber(l.value) || number <= 0) {
                out.Error(kConf, l.number, "\"" + l.value + "\" is not a scene number (1 or more): the saver plays 01.cfg instead");
                continue;
            }
            // Only keys that pass add a file, and `scenes` is a set, so a scene named by several
            // keys appears once.
            scenes.insert(WanderSceneFileName(number));
        }
        if (!missing.empty())
            out.Error(kConf, header->number, std::string("[") + rule.name + "] lacks the key" +
                                                 (missing.find(',') != std::string::npos ? "s " : " ") + missing +
                                                 ": the saver then plays 01.cfg instead");
    }
}

}  // namespace lumi::check
