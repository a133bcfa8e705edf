/*
 * Describes the DeraraRad logger's settings in two layers. DeraraRad_Cfg is an abstract read-only
 * view that the rest of the logger queries. DeraraRad_Cfg_T stores the values with their defaults,
 * adds setters, and also keeps state the view lacks: include and exclude lists, the INI section,
 * the configuration file's modification time, encrypt and synch_time. read_config overwrites only
 * the settings whose keys the file contains, so the defaults below apply otherwise.
 */
#pragma once
// Configuration of the DeraraRad logger: defaults, setters and the configuration-file reader.

#include <ctime>
#include <string>
#include <vector>

#include "DeraraRad_Defs.h"

class DeraraRad_Cfg {
public:
    virtual ~DeraraRad_Cfg() = default;
    virtual const std::string& file_name() const = 0;
    virtual const std::string& title() const = 0;
    virtual const std::string& cfg_file() const = 0;
    virtual const std::string& locale() const = 0;
    virtual size_t max_size() const = 0;
    virtual bool overwrite() const = 0;
    virtual int output() const = 0;
    virtual int level() const = 0;
    virtual int style() const = 0;
    virtual int filter() const = 0;
    virtual bool flush_always() const = 0;
    virtual int max_count() const = 0;
    virtual int mode() const = 0;
    virtual bool has_head() const = 0;
    // An opaque pointer that is returned as stored and never dereferenced here.
    virtual const void* module() const = 0;
    virtual int console_level() const = 0;
    virtual LUMO_DERARARAD::DERARARAD_CHARSET charset() const = 0;
    // Both start values default to 0 and change only through their setters.
    virtual time_t start_time() const = 0;
    virtual unsigned start_tick() const = 0;
};

class DeraraRad_Cfg_T : public DeraraRad_Cfg {
public:
    // The default mode 0 is lgm_text, and mode_ is set only here, since no setter exists for it.
    DeraraRad_Cfg_T(const std::string& file_name = "lumo.log",
                    const std::string& title = "Running Information", int mode = 0);

    const std::string& file_name() const override { return file_name_; }
    const std::string& title() const override { return title_; }
    const std::string& cfg_file() const override { return cfg_file_; }
    const std::string& locale() const override { return locale_; }
    size_t max_size() const override { return max_size_; }
    bool overwrite() const override { return overwrite_; }
    int output() const override { return output_; }
    int level() const override { return level_; }
    int style() const override { return style_; }
    int filter() const override { return filter_; }
    bool flush_always() const override { return flush_always_; }
    int max_count() const override { return max_count_; }
    int mode() const override { return mode_; }
    bool has_head() const override { return has_head_; }
    const void* module() const override { return module_; }
    int console_level() const override { return console_level_; }
    LUMO_DERARARAD::DERARARAD_CHARSET charset() const override { return charset_; }
    time_t start_time() const override { return start_time_; }
    unsigned start_tick() const override { return start_tick_; }

    const std::vector<std::string>& includes() const { return includes_; }
    const std::vector<std::string>& excludes() const { return excludes_; }
    const std::string& section() const { return section_; }
    time_t cfg_mtime() const { return cfg_mtime_; }
    int encrypt() const { return encrypt_; }
    bool synch_time() const { return synch_time_; }

    void flush_always(bool on) { flush_always_ = on; }
    void max_count(int count);  // ignored unless positive
    void max_size(size_t size) { max_size_ = size; }
    void level(int mask);  // the console follows
    void output(int mask) { output_ = mask; }
    void style(int mask) { style_ = mask; }
    void file_name(const std::string& name) { file_name_ = name; }
    void title(const std::string& title) { title_ = title; }
    void module(const void* module) { module_ = module; }
    void start_tick(unsigned tick) { start_tick_ = tick; }
    void start_time(time_t time) { start_time_ = time; }
    void encrypt(int value) { encrypt_ = value; }
    void cfg_mtime(time_t time) { cfg_mtime_ = time; }

    // Reads `section` of `cfg_file` (either may be null to keep the current one); a key the
    // file does not have leaves its setting as it was. 0 when the file was read, else an errno
    // value (every key then counts as absent).
    int read_config(const char* section, const char* cfg_file);

private:
    std::string file_name_;
    std::string title_;
    // 10485760 bytes is 10 × 1024 × 1024.
    size_t max_size_ = LUMO_DERARARAD::DERARARAD_MAXSIZE;
    int max_count_ = LUMO_DERARARAD::DERARARAD_MAXCOUNT;
    int output_ = LUMO_DERARARAD::lgo_file;
    // lgl_low (7) is crit | error | warning, so info (8) and every finer level stay off until
    // something raises the mask.
    int level_ = LUMO_DERARARAD::lgl_low;
    // lgs_all (255) sets every decoration bit; lgs_none (256) lies outside it.
    int style_ = LUMO_DERARARAD::lgs_all;
    int filter_ = -1;
    bool overwrite_ = false;
    bool flush_always_ = false;
    bool has_head_ = true;
    bool synch_time_ = false;
    const void* module_ = nullptr;
    std::vector<std::string> includes_;
    std::vector<std::string> excludes_;
    std::string cfg_file_;
    // A null section passed to read_config keeps this value.
    std::string section_ = "derararadger";
    time_t cfg_mtime_ = 0;
    int mode_;
    int encrypt_ = 0;
    std::string locale_ = ".ACP";
    // Starts equal to level_, and level(mask) moves the two together.
    int console_level_ = LUMO_DERARARAD::lgl_low;
    LUMO_DERARARAD::DERARARAD_CHARSET charset_ = LUMO_DERARARAD::lgc_auto;
    time_t start_time_ = 0;
    unsigned start_tick_ = 0;
};
