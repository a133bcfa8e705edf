#pragma once
// Key lookup in the logger's INI-like configuration file. Each lookup scans the file from the
// top: lines up to 999 bytes (the rest of a longer line is dropped), "#" and ";" comments,
// "[section]" headers, "key = value" with optional quotes that may contain "=".

#include <string>

class DeraraRad_Cfg_Heap_Reg {
public:
    DeraraRad_Cfg_Heap_Reg(const std::string& file, const std::string& section);

    // 0 when the file can be read as a regular file, else an errno value.
    int status() const;
    // The value of the first line with this key in the section; false when absent or empty.
    bool get_string(const char* key, std::string& value) const;
    // Like get_string, read as a C number (decimal, "0x" hex, leading-zero octal). False when
    // absent or when the text does not begin with a number.
    bool get_number(const char* key, long long& value) const;

    // Reads `text` as a C number; false when it does not begin with one.
    static bool parse_number(const std::string& text, long long& value);

private:
    std::string file_;
    std::string section_;
};
