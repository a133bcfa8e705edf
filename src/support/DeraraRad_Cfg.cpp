/*
 * Reads logging settings for DeraraRad_Cfg_T from one section of a configuration file, and each
 * key present overrides what the program already set. read_config opens the section through
 * DeraraRad_Cfg_Heap_Reg and hands each key to a small reader: integers clamped into int range,
 * levels and styles given as numbers or words, and word lists for include and exclude. The
 * constructor and level() keep the console level equal to the file level, and the file can set its
 * own console_level.
 */
#include "DeraraRad_Cfg.h"

#include <climits>
#include <iterator>

#include "DeraraRad_Cfg_Heap_Reg.h"
#include "DeraraRad_Util.h"

using namespace LUMO_DERARARAD;

namespace {

// Words get_maped_token matches against a level value; a return of zero or more counts as a match.
const DeraraRad_Token kLevelWords[] = {
    {"low,warning", lgl_low},     {"normal,medium,info", lgl_normal},
    {"detail,debug", lgl_detail}, {"all,full", lgl_all},
    {"none", lgl_none},
};

const DeraraRad_Token kStyleWords[] = {
    {"short,simple", lgs_short},
    {"long,normal", lgs_long},
    {"all,full", lgs_all},
    {"none", lgs_none},
};

// Saturates instead of truncating: 5000000000 becomes INT_MAX and -5000000000 becomes INT_MIN.
int clampInt(long long v) {
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
}

// A non-zero number, else a level word, else a plain zero. Anything else leaves `mask` alone.
bool readLevel(const DeraraRad_Cfg_Heap_Reg& reg, const char* key, int& mask) {
    std::string text;
    if (!reg.get_string(key, text)) {
        return false;
    }
    long long number = 0;
    bool isNumber = DeraraRad_Cfg_Heap_Reg::parse_number(text, number);
    // Examples: "8" sets 8; a level word sets its constant; "0" sets 0; text that is neither
    // returns false with mask untouched.
    if (isNumber && number != 0) {
        mask = clampInt(number);
        return true;
    }
    if (get_maped_token(mask, text.c_str(), kLevelWords, std::size(kLevelWords)) >= 0) {
        return true;
    }
    if (isNumber) {
        mask = 0;
        return true;
    }
    return false;
}

bool readStyle(const DeraraRad_Cfg_Heap_Reg& reg, int& style) {
    std::string text;
    if (!reg.get_string("style", text)) {
        return false;
    }
    long long number = 0;
    bool isNumber = DeraraRad_Cfg_Heap_Reg::parse_number(text, number);
    // Unlike readLevel, any number, zero included, is stored before the word lookup is tried.
    if (isNumber) {
        style = clampInt(number);
    }
    return get_maped_token(style, text.c_str(), kStyleWords, std::size(kStyleWords)) >= 0 ||
           isNumber;
}

bool readInt(const DeraraRad_Cfg_Heap_Reg& reg, const char* key, int& value) {
    long long number = 0;
    if (!reg.get_number(key, number)) {
        return false;
    }
    value = clampInt(number);
    return true;
}

void readWords(const DeraraRad_Cfg_Heap_Reg& reg, const char* key,
               std::vector<std::string>& words) {
    std::string text;
    if (reg.get_string(key, text)) {
        split_str(text, words, ";,", true, true, false);
    }
}

}  // namespace

DeraraRad_Cfg_T::DeraraRad_Cfg_T(const std::string& file_name, const std::string& title, int mode)
    : file_name_(file_name), title_(title), mode_(mode) {
    // Binary output modes start with no style.
    if (mode == lgm_binary || mode == lgm_binary_ow) {
        style_ = lgs_none;
    }
    console_level_ = level_;
}

// Zero and negative counts are ignored, for maxcount from the file as well.
void DeraraRad_Cfg_T::max_count(int count) {
    if (count > 0) {
        max_count_ = count;
    }
}

void DeraraRad_Cfg_T::level(int mask) {
    level_ = mask;
    console_level_ = mask;
}

int DeraraRad_Cfg_T::read_config(const char* section, const char* cfg_file) {
    // A null or empty argument keeps the section or file from an earlier call.
    if (section && *section) {
        section_ = section;
    }
    if (cfg_file && *cfg_file) {
        cfg_file_ = cfg_file;
    }
    DeraraRad_Cfg_Heap_Reg reg(cfg_file_, section_);
    int value = 0;
    long long number = 0;
    std::string text;

    readInt(reg, "output", output_);
    readInt(reg, "subjects", filter_);
    // Values below DERARARAD_MAXMSGLEN, negatives included, are raised to it.
    if (reg.get_number("maxsize", number)) {
        max_size_ = number < static_cast<long long>(DERARARAD_MAXMSGLEN)
                        ? DERARARAD_MAXMSGLEN
                        : static_cast<size_t>(number);
    }
    // A key the file does not have leaves what the program set.
    if (readInt(reg, "overwrite", value)) {
        overwrite_ = value != 0;
    }
    if (readInt(reg, "flush", value)) {
        flush_always_ = value != 0;
    }
    if (readInt(reg, "maxcount", value)) {
        max_count(value);
    }
    // A mode or charset outside its range is ignored and the previous value kept.
    if (readInt(reg, "mode", value) && value >= lgm_text && value <= lgm_binary_ow) {
        mode_ = value;
    }
    if (readInt(reg, "head", value)) {
        has_head_ = value != 0;
    }
    if (reg.get_string("locale", text)) {
        locale_ = text;
    }
    if (readInt(reg, "charset", value) && value >= lgc_auto && value <= lgc_wchar) {
        charset_ = static_cast<DERARARAD_CHARSET>(value);
    }
    // console_level follows level only when the file sets level but not console_level; if neither
    // is present both keep their values.
    bool hasLevel = readLevel(reg, "level", level_);
    if (!readLevel(reg, "console_level", console_level_) && hasLevel) {
        console_level_ = level_;
    }
    readStyle(reg, style_);
    if (reg.get_string("title", text)) {
        title_ = text;
    }
    if (reg.get_string("file", text)) {
        file_name_ = text;
    }
    readWords(reg, "include", includes_);
    readWords(reg, "exclude", excludes_);
    // Returns the reader's status, whatever the individual keys did.
    cfg_mtime_ = file_mtime(cfg_file_);
    return reg.status();
}
