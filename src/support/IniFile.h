#pragma once
// An INI file in memory: typed lookups, changes, and a save that keeps comment and blank lines
// where they stood. Errors come back as return codes, with a readable message in the object.

#include <memory>
#include <string>
#include <vector>

namespace inifile {

// Return codes of IniFile.
enum {
    RET_OK = 0,
    ERR_UNMATCHED_BRACKETS = 2,  // a header line without "]"
    ERR_SECTION_EMPTY = 3,       // "[]"
    ERR_SECTION_ALREADY_EXISTS = 4,
    ERR_PARSE_KEY_VALUE_FAILED = 5,  // a key line without "="
    ERR_OPEN_FILE_FAILED = 6,
    ERR_NO_ENOUGH_MEMORY = 7,
    ERR_NOT_FOUND_KEY = 8,
    ERR_NOT_FOUND_SECTION = 9,
};

struct IniItem {
    std::string key;
    std::string value;
    // Comment and blank lines above the key, each ending in a line feed.
    std::string comment;
    // Text after the delimiter on the key's own line, without the delimiter.
    std::string rightComment;
};

struct IniSection {
    using IniItem_it = std::vector<IniItem>::iterator;
    IniItem_it begin() { return items.begin(); }
    IniItem_it end() { return items.end(); }

    std::string name;  // empty for the unnamed section at the top of the file
    std::string comment;
    std::string rightComment;
    std::vector<IniItem> items;
};

class IniFile {
public:
    IniFile() = default;
    ~IniFile() { release(); }
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    int Load(const std::string& path);
    // Takes `text` as the content of a file, as Load would, but reads and logs nothing: the
    // caller has the code and GetErrMsg(). Save has no path until SaveAs gives one.
    int LoadText(const std::string& text);
    int Save();
    int SaveAs(const std::string& path);

    int GetStringValue(const std::string& section, const std::string& key, std::string* value);
    int GetIntValue(const std::string& section, const std::string& key, int* value);
    int GetDoubleValue(const std::string& section, const std::string& key, double* value);
    int GetBoolValue(const std::string& section, const std::string& key, bool* value);

    void GetStringValueOrDefault(const std::string& section, const std::string& key,
                                 std::string* value, const std::string& defaultValue);
    void GetIntValueOrDefault(const std::string& section, const std::string& key, int* value,
                              int defaultValue);
    void GetDoubleValueOrDefault(const std::string& section, const std::string& key, double* value,
                                 double defaultValue);
    void GetBoolValueOrDefault(const std::string& section, const std::string& key, bool* value,
                               bool defaultValue);

    int GetValues(const std::string& section, const std::string& key,
                  std::vector<std::string>* values);
    int GetValues(const std::string& section, const std::string& key,
                  std::vector<std::string>* values, std::vector<std::string>* comments);

    // With an empty key: the section's own comments.
    int GetComment(const std::string& section, const std::string& key, std::string* comment);
    int GetRightComment(const std::string& section, const std::string& key, std::string* comment);

    // Appends every section name, the unnamed one included; returns the vector's size.
    int GetSections(std::vector<std::string>* sections);
    int GetSectionNum();
    bool HasSection(const std::string& section);
    bool HasKey(const std::string& section, const std::string& key);

    int SetStringValue(const std::string& section, const std::string& key,
                       const std::string& value);
    int SetIntValue(const std::string& section, const std::string& key, int value);
    int SetDoubleValue(const std::string& section, const std::string& key, double value);
    int SetBoolValue(const std::string& section, const std::string& key, bool value);

    // Stored as given: a comment carries its own delimiters and line feeds.
    int SetComment(const std::string& section, const std::string& key, const std::string& comment);
    int SetRightComment(const std::string& section, const std::string& key,
                        const std::string& rightComment);

    void SetCommentDelimiter(const std::string& delimiter) { commentDelimiter = delimiter; }
    void DeleteSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);

    const std::string& GetErrMsg() { return errMsg; }

    // Dumps the content to standard output, for debugging.
    void print();

private:
    IniSection* getSection(const std::string& section);
    // The section's own comment field (empty key) or that of its first item with `key`; null,
    // with the code in `rc` and the message stored, when either is missing.
    std::string* commentField(const std::string& section, const std::string& key,
                              std::string IniSection::*sectionField,
                              std::string IniItem::*itemField, const char* noSectionMsg, int* rc);
    int getValue(const std::string& section, const std::string& key, std::string* value,
                 std::string* comment);
    int getValues(const std::string& section, const std::string& key,
                  std::vector<std::string>* values, std::vector<std::string>* comments);
    int setValue(const std::string& section, const std::string& key, const std::string& value,
                 const std::string& comment);
    int parseText(const std::string& text);
    int addSection(const std::string& name, const std::string& comment,
                   const std::string& rightComment, bool atFront);
    void release();

    static void trim(std::string& str);
    static bool split(const std::string& str, const std::string& sep, std::string* left,
                      std::string* right);
    static bool parse(const std::string& content, std::string* key, std::string* value);
    bool IsCommentLine(const std::string& str) const;
    static bool StringCmpIgnoreCase(const std::string& str1, const std::string& str2);
    static bool StartWith(const std::string& str, const std::string& prefix);

    std::vector<std::unique_ptr<IniSection>> sections_vt;
    std::string iniFilePath;
    std::string commentDelimiter = "#";
    std::string errMsg;
};

}  // namespace inifile
