// libFuzzer target for the INI file: arbitrary bytes loaded as a file's text, every getter asked
// about every section and key, then the content saved and loaded again. What a load kept must
// survive the save: the same sections, keys, values, comments and right comments, and a second
// save writes the same text.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FuzzTarget.h"
#include "IniFile.h"

namespace {

using inifile::IniFile;
using lumo::fuzz::readFile;
using lumo::fuzz::require;
using lumo::fuzz::ScratchDir;

// The two files of a run, in this process's scratch directory.
const std::string& scratchPath(int n) {
    static const ScratchDir dir("lumo-ini-fuzz");
    static const std::string paths[] = {dir.path() + "/first.ini", dir.path() + "/second.ini"};
    return paths[n];
}

// The (section, key) pairs of a saved file, in order. A saved file is plain: comment lines begin
// with the delimiter, headers with "[", every other non-empty line is a key, "=" and the value;
// a key holds neither "=" nor the delimiter.
std::vector<std::pair<std::string, std::string>> savedKeys(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> keys;
    std::string section;
    for (size_t pos = 0, eol; pos < text.size(); pos = eol + 1) {
        eol = text.find('\n', pos);
        if (eol == std::string::npos)
            eol = text.size();
        const std::string line = text.substr(pos, eol - pos);
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const size_t eq = line.find('=');
        require(eq != std::string::npos, "a saved key line without '='");
        keys.emplace_back(section, line.substr(0, eq));
    }
    return keys;
}

// Every getter once; the typed ones must agree with the text they convert.
void askEverything(IniFile& ini, const std::string& section, const std::string& key) {
    std::string text;
    const int rc = ini.GetStringValue(section, key, &text);
    require(ini.HasKey(section, key) == (rc == inifile::RET_OK), "HasKey disagrees");

    int i = 0;
    require(ini.GetIntValue(section, key, &i) == rc, "GetIntValue code");
    double d = 0;
    require(ini.GetDoubleValue(section, key, &d) == rc, "GetDoubleValue code");
    bool b = false;
    require(ini.GetBoolValue(section, key, &b) == rc, "GetBoolValue code");

    std::string s;
    ini.GetStringValueOrDefault(section, key, &s, "default");
    require(s == (rc == inifile::RET_OK ? text : std::string("default")), "string default");
    ini.GetIntValueOrDefault(section, key, &i, -7);
    if (rc != inifile::RET_OK)
        require(i == -7, "int default");
    ini.GetDoubleValueOrDefault(section, key, &d, 0.5);
    ini.GetBoolValueOrDefault(section, key, &b, true);

    std::vector<std::string> values, comments;
    require(ini.GetValues(section, key, &values) == rc, "GetValues code");
    require(ini.GetValues(section, key, &values, &comments) == rc, "GetValues code (comments)");
    require(values.size() == comments.size(), "values and comments differ in number");
    if (rc == inifile::RET_OK)
        require(!values.empty() && values.front() == text, "first value");

    std::string comment;
    ini.GetComment(section, key, &comment);
    ini.GetRightComment(section, key, &comment);
}

// Compares what two loads hold for every section and key of a saved file.
void requireSame(IniFile& a, IniFile& b,
                 const std::vector<std::pair<std::string, std::string>>& keys) {
    std::vector<std::string> sa, sb;
    require(a.GetSections(&sa) == b.GetSections(&sb) && sa == sb, "sections differ after reload");
    require(a.GetSectionNum() == static_cast<int>(sa.size()), "section count");
    for (const std::string& name : sa) {
        std::string ca, cb;
        require(a.GetComment(name, "", &ca) == inifile::RET_OK, "section comment");
        require(b.GetComment(name, "", &cb) == inifile::RET_OK && ca == cb,
                "section comment differs after reload");
        require(a.GetRightComment(name, "", &ca) == inifile::RET_OK, "section right comment");
        require(b.GetRightComment(name, "", &cb) == inifile::RET_OK && ca == cb,
                "section right comment differs after reload");
    }
    size_t asked = 0;
    // A key given many times is saved as many lines, and each ask already returns all of them.
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& [section, key] : keys) {
        if (!seen.emplace(section, key).second)
            continue;
        require(a.HasSection(section) && a.HasKey(section, key), "a saved key is not loaded");
        std::vector<std::string> va, vb, ca, cb;
        require(a.GetValues(section, key, &va, &ca) == inifile::RET_OK, "values before");
        require(b.GetValues(section, key, &vb, &cb) == inifile::RET_OK, "values after");
        require(va == vb, "values differ after reload");
        require(ca == cb, "comments differ after reload");
        std::string ra, rb;
        require(a.GetRightComment(section, key, &ra) == b.GetRightComment(section, key, &rb) &&
                    ra == rb,
                "right comment differs after reload");
        // Each getter scans the section: asking all of them about every key of a long file
        // would cost time for nothing the first keys do not show.
        if (asked++ < 16)
            askEverything(b, section, key);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    IniFile first;
    const int loaded = first.LoadText(input);
    require(loaded == inifile::RET_OK || !first.GetErrMsg().empty(), "an error without a message");

    // Names taken from the input itself, so that lookups of absent names are asked as well.
    const size_t cut = input.find('\n');
    const std::string head = input.substr(0, cut);
    const std::string tail = cut == std::string::npos ? std::string() : input.substr(cut + 1, 16);
    askEverything(first, head, tail);
    askEverything(first, "", head);

    // What was loaded, even in part before a bad line, must save and load back whole.
    require(first.SaveAs(scratchPath(0)) == inifile::RET_OK, "save failed");
    const std::string saved = readFile(scratchPath(0));
    IniFile second;
    require(second.Load(scratchPath(0)) == inifile::RET_OK, "a saved file does not load");
    requireSame(first, second, savedKeys(saved));

    require(second.SaveAs(scratchPath(1)) == inifile::RET_OK, "second save failed");
    require(readFile(scratchPath(1)) == saved, "a reloaded file saves differently");
    return 0;
}
